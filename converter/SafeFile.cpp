#include "SafeFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace {
// Passes everything on to the file, asking the system to start writing each further
// 8 MB to disk as soon as it has been handed over.
class TWritebackStream : public TStream {
 public:
  TWritebackStream(TStream& Target, int Fd) : FTarget(Target), FFd(Fd) {}
  const char* ClassName() const override { return "TWritebackStream"; }
  size_t Read(void* Buffer, size_t Count) override { return FTarget.Read(Buffer, Count); }
  void Write(const void* Buffer, size_t Count) override {
    FTarget.Write(Buffer, Count);
    FWritten += static_cast<std::int64_t>(Count);
    if (FWritten - FStarted >= Step) {
      // Only a hint: what is still in the stream's own buffer is synced at the end.
      ::sync_file_range(FFd, FStarted, FWritten - FStarted, SYNC_FILE_RANGE_WRITE);
      FStarted = FWritten;
    }
  }
  std::int64_t Seek(std::int64_t Offset, TSeekOrigin Origin) override {
    return FTarget.Seek(Offset, Origin);
  }
  std::int64_t Size() override { return FTarget.Size(); }

 private:
  static constexpr std::int64_t Step = std::int64_t{8} << 20;
  TStream& FTarget;
  int FFd;
  std::int64_t FWritten = 0, FStarted = 0;
};
}  // namespace

TStream& TSafeOutputFile::Stream() { return *FWriteback; }

TSafeOutputFile::TSafeOutputFile(const std::string& Target) : FTarget(Target) {
  std::vector<char> Name(Target.begin(), Target.end());
  const char Suffix[] = ".tmp-XXXXXX";
  Name.insert(Name.end(), Suffix, Suffix + sizeof Suffix);
  const int Fd = ::mkstemp(Name.data());
  if (Fd < 0) {
    const int Err = errno;
    throw EFCreateError("Cannot create file \"" + Target + "\". " + std::strerror(Err));
  }
  FTempName = Name.data();
  // mkstemp makes the file private; give it the mode a newly created file would have.
  const mode_t Mask = ::umask(0);
  ::umask(Mask);
  ::fchmod(Fd, 0666 & ~Mask);
  std::FILE* F = ::fdopen(Fd, "w+b");
  if (F == nullptr) {
    const int Err = errno;
    ::close(Fd);
    ::unlink(FTempName.c_str());
    throw EFCreateError("Cannot create file \"" + Target + "\". " + std::strerror(Err));
  }
  try {
    FStream = new TFileStream(F, Target);
    FWriteback = new TWritebackStream(*FStream, Fd);
  } catch (...) {
    if (FStream)
      delete FStream;
    else
      std::fclose(F);
    ::unlink(FTempName.c_str());
    throw;
  }
}

TSafeOutputFile::~TSafeOutputFile() {
  delete FWriteback;
  delete FStream;
  if (!FCommitted) ::unlink(FTempName.c_str());
}

void TSafeOutputFile::Commit() {
  FStream->Close();
  // The data must be on disk before the rename makes it the target.
  const int Fd = ::open(FTempName.c_str(), O_RDONLY);
  if (Fd >= 0) {
    ::fsync(Fd);
    ::close(Fd);
  }
  if (::rename(FTempName.c_str(), FTarget.c_str()) != 0) {
    const int Err = errno;
    throw EFCreateError("Cannot create file \"" + FTarget + "\". " + std::strerror(Err));
  }
  FCommitted = true;
}
