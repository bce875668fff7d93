/*
 * Carries reads, writes and seeks to memory, to a stdio file or, through a gathering buffer, to
 * another stream. The memory and file streams each work at one current position that reads and
 * writes share. The buffered stream holds back small writes and hands them on before an operation
 * that depends on the target's real state. Failed opens and writes throw, while a read that meets
 * the end returns a smaller count.
 */
#include "Streams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "Platform.h"

namespace {
std::string Reason(int Err) {
  return Err == ENOENT ? std::string("File not found") : std::string(std::strerror(Err));
}
}  // namespace

size_t TMemoryStream::Read(void* Buffer, size_t Count) {
  const auto Size = static_cast<std::int64_t>(DataSize());
  // Seek may leave FPos beyond the data; without this test the subtraction below would go negative
  // and turn into a huge count.
  if (FPos >= Size || Count == 0) return 0;
  size_t n = static_cast<size_t>(Size - FPos);
  if (n > Count) n = Count;
  std::memcpy(Buffer, Data() + FPos, n);
  FPos += static_cast<std::int64_t>(n);
  return n;
}

void TMemoryStream::Write(const void* Buffer, size_t Count) {
  if (FView) throw EWriteError("Stream write error");
  if (Count == 0) return;
  const size_t End = static_cast<size_t>(FPos) + Count;
  // Writing inside the data overwrites without shrinking it; writing past the end grows it first.
  // With 4 bytes held, FPos 10 and Count 2, the size becomes 12.
  if (End > FData.size()) FData.resize(End);
  std::memcpy(FData.data() + FPos, Buffer, Count);
  FPos = static_cast<std::int64_t>(End);
}

std::int64_t TMemoryStream::Seek(std::int64_t Offset, TSeekOrigin Origin) {
  std::int64_t Base = Origin == TSeekOrigin::Beginning ? 0
                      : Origin == TSeekOrigin::Current ? FPos
                                                       : static_cast<std::int64_t>(DataSize());
  std::int64_t P = Base + Offset;
  // Only the start is a limit: a position past the end is kept, and it is the next write that
  // enlarges the data.
  FPos = P < 0 ? 0 : P;
  return FPos;
}

void TBufferedWriteStream::Flush() {
  if (FUsed == 0) return;
  const size_t n = FUsed;
  // Cleared before the write, so if the target throws, these bytes are dropped and a later Flush
  // does not send them a second time.
  FUsed = 0;
  FTarget.WriteBuffer(FBuffer.data(), n);
}

void TBufferedWriteStream::WriteThrough(const void* Buffer, size_t Count) {
  // Earlier bytes must reach the target first, or a large block written directly would overtake
  // them.
  Flush();
  if (Count < FBuffer.size()) {
    std::memcpy(FBuffer.data(), Buffer, Count);
    FUsed = Count;
  } else {
    FTarget.WriteBuffer(Buffer, Count);
  }
}

size_t TBufferedWriteStream::Read(void* Buffer, size_t Count) {
  Flush();
  return FTarget.Read(Buffer, Count);
}

std::int64_t TBufferedWriteStream::Seek(std::int64_t Offset, TSeekOrigin Origin) {
  // Asking where the stream is needs no flush: it is where the gathered bytes end.
  if (Origin == TSeekOrigin::Current && Offset == 0)
    return FTarget.Position() + static_cast<std::int64_t>(FUsed);
  // The gathered bytes belong at the target's present position, so they must be written before it
  // moves.
  Flush();
  return FTarget.Seek(Offset, Origin);
}

std::int64_t TBufferedWriteStream::Size() {
  Flush();
  return FTarget.Size();
}

std::string CannotOpenText(const std::string& FileName, const std::string& Reason, bool Quoted) {
  std::string Text = "Cannot open file " + (Quoted ? "\"" + FileName + "\"" : FileName);
  return Reason.empty() ? Text : Text + ". " + Reason;
}

// The caller owns the returned FILE and must close it. Status is filled in only once the file has
// proved to be a regular one.
std::FILE* OpenRegularForReading(const std::string& FileName, struct stat* Status) {
  // O_NONBLOCK keeps the open from waiting on a pipe that has no writer. The type is then checked
  // on the descriptor, so the file tested is the very one that will be read.
  const int Fd = ::open(FileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (Fd < 0) {
    const int Err = errno;
    throw EFOpenError(CannotOpenText(FileName, Reason(Err)));
  }
  struct stat St;
  const bool Known = ::fstat(Fd, &St) == 0;
  // Saved at once because close may overwrite errno.
  const int Err = errno;
  if (!Known || !S_ISREG(St.st_mode)) {
    ::close(Fd);
    const std::string Why = !Known                ? std::strerror(Err)
                            : S_ISDIR(St.st_mode) ? std::strerror(EISDIR)
                                                  : "Not a regular file";
    throw EFNotRegularError(CannotOpenText(FileName, Why), Why);
  }
  if (Status) *Status = St;
  // Reads of a regular file never wait; the flag goes only for tidiness.
  ::fcntl(Fd, F_SETFL, ::fcntl(Fd, F_GETFL) & ~O_NONBLOCK);
  std::FILE* F = ::fdopen(Fd, "rb");
  if (F == nullptr) {
    // A failed fdopen leaves the descriptor open, so it has to be closed here; after success,
    // closing the FILE closes it too.
    const int FdErr = errno;
    ::close(Fd);
    throw EFOpenError(CannotOpenText(FileName, Reason(FdErr)));
  }
  return F;
}

TFileStream::TFileStream(const std::string& FileName, TMode Mode) : FFileName(FileName) {
  if (Mode == fmCreate) {
    // This mode empties an existing file, and also lets the stream read back what it wrote.
    FFile = std::fopen(FileName.c_str(), "w+b");
    if (FFile == nullptr) {
      const int Err = errno;
      throw EFCreateError("Cannot create file \"" + FileName + "\". " + Reason(Err));
    }
  } else {
    FFile = OpenRegularForReading(FileName);
  }
  std::setvbuf(FFile, nullptr, _IOFBF, 1 << 16);
}

int TFileStream::Descriptor() const { return FFile ? fileno(FFile) : -1; }

// Takes over File, which Close or the destructor will close. It must not have been read or written
// yet, since setvbuf has to come before other operations on the stream.
TFileStream::TFileStream(std::FILE* File, const std::string& FileName)
    : FFileName(FileName), FFile(File) {
  std::setvbuf(FFile, nullptr, _IOFBF, 1 << 16);
}

TFileStream::~TFileStream() {
  // A failure to write out the last buffered bytes goes unnoticed here; a writer that must know
  // calls Close first.
  if (FFile) std::fclose(FFile);
}

size_t TFileStream::Read(void* Buffer, size_t Count) {
  if (!FFile) return 0;
  return platform::ReadFile(Buffer, Count, FFile);
}

void TFileStream::Write(const void* Buffer, size_t Count) {
  if (!FFile || platform::WriteFile(Buffer, Count, FFile) != Count)
    throw EWriteError("Stream write error: " + FFileName);
}

std::int64_t TFileStream::Seek(std::int64_t Offset, TSeekOrigin Origin) {
  if (!FFile) return 0;
  int Whence = Origin == TSeekOrigin::Beginning ? SEEK_SET
               : Origin == TSeekOrigin::Current ? SEEK_CUR
                                                : SEEK_END;
  // A seek that fails (before the start) stays put, as a later read will fail short
  // anyway: either way the position is where the file now stands.
  if (!(Origin == TSeekOrigin::Current && Offset == 0))
    fseeko(FFile, static_cast<off_t>(Offset), Whence);
  return static_cast<std::int64_t>(ftello(FFile));
}

// Measures by seeking to the end and back, so the stdio buffer is written out first and pending
// bytes count towards the size.
std::int64_t TFileStream::Size() {
  const std::int64_t Here = Position();
  Seek(0, TSeekOrigin::End);
  const std::int64_t S = Position();
  Seek(Here, TSeekOrigin::Beginning);
  return S;
}

void TFileStream::Close() {
  if (!FFile) return;
  std::FILE* F = FFile;
  // Cleared before anything can fail, so the destructor does not close the file again after a
  // throw and a second Close does nothing.
  FFile = nullptr;
  const bool FlushOk = std::fflush(F) == 0;
  const int Err = errno;
  const bool CloseOk = std::fclose(F) == 0;
  if (!FlushOk || !CloseOk)
    throw EWriteError("Error writing file \"" + FFileName + "\". " + std::strerror(Err));
}

std::vector<std::uint8_t> ReadWholeFile(const std::string& FileName) {
  TFileStream F(FileName, TFileStream::fmOpenRead);
  const std::int64_t Size = F.Size();
  // A negative size, from a position that could not be read, is treated as an empty file.
  std::vector<std::uint8_t> Bytes(static_cast<size_t>(Size < 0 ? 0 : Size));
  if (!Bytes.empty()) F.ReadBuffer(Bytes.data(), Bytes.size());
  return Bytes;
}
