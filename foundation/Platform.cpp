/*
 * Implements each system service for Linux or in a portable form, chosen at compile time; the
 * portable set fails, does nothing or falls back on stdio and lseek. File syncing and the handling
 * of the program's path are common to both. The path remembered from argv[0] sits in one string
 * without a lock: ProgramFile returns it when /proc gives no answer, and in the portable form
 * every time, so RememberProgramArgument has to run before that.
 */
#include "Platform.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <new>

#include "Utils.h"

#if defined(__linux__) && !defined(KVX_PORTABLE)
#define KVX_LINUX 1
#include <sys/mman.h>
#endif
#if defined(__unix__) || defined(__APPLE__)
#include <fcntl.h>
#include <unistd.h>
#endif

namespace platform {

namespace {
std::string& ProgramArgument() {
  static std::string Path;
  return Path;
}
}  // namespace

#ifdef KVX_LINUX

bool HasMemoryMapping() { return true; }

void* MapAligned(size_t Bytes, size_t Alignment) {
  // Map one alignment more and trim both ends, so that all of the range can be backed by
  // huge pages.
  void* P = ::mmap(nullptr, Bytes + Alignment, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                   -1, 0);
  if (P == MAP_FAILED) throw std::bad_alloc();
  const auto Base = reinterpret_cast<std::uintptr_t>(P);
  // Rounds up to a multiple of Alignment; the mask works only for a power of two. With a 2 MB
  // alignment and Base at 5 MB, Aligned is 6 MB: 1 MB is unmapped in front and the remaining 1 MB
  // behind.
  const std::uintptr_t Aligned = (Base + Alignment - 1) & ~std::uintptr_t{Alignment - 1};
  if (Aligned > Base) ::munmap(P, Aligned - Base);
  const std::uintptr_t Tail = Aligned + Bytes;
  if (Base + Bytes + Alignment > Tail)
    ::munmap(reinterpret_cast<void*>(Tail), Base + Bytes + Alignment - Tail);
#ifdef MADV_HUGEPAGE
  ::madvise(reinterpret_cast<void*>(Aligned), Bytes, MADV_HUGEPAGE);
#endif
  return reinterpret_cast<void*>(Aligned);
}

void Unmap(void* P, size_t Bytes) noexcept { ::munmap(P, Bytes); }

void PopulateForWrite(void* P, size_t Bytes) noexcept {
#ifdef MADV_POPULATE_WRITE
  // madvise rejects a start that is not page-aligned, so it is rounded down: address 5000 becomes
  // 4096.
  const auto Start = reinterpret_cast<std::uintptr_t>(P) & ~std::uintptr_t{4095};
  const auto End = reinterpret_cast<std::uintptr_t>(P) + Bytes;
  if (Bytes != 0) ::madvise(reinterpret_cast<void*>(Start), End - Start, MADV_POPULATE_WRITE);
#else
  (void)P;
  (void)Bytes;
#endif
}

void StartWriteBack(int Fd, std::int64_t Offset, std::int64_t Bytes) noexcept {
  ::sync_file_range(Fd, Offset, Bytes, SYNC_FILE_RANGE_WRITE);
}

int OpenUnnamedFile(const std::string& Folder) {
#ifdef O_TMPFILE
  // The umask applies as for any new file.
  return ::open(Folder.empty() ? "." : Folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
#else
  (void)Folder;
  errno = EOPNOTSUPP;
  return -1;
#endif
}

int NameUnnamedFile(int Fd, const std::string& Path) {
  // Following the /proc link makes linkat name the open file itself and not the symbolic link.
  const std::string Proc = "/proc/self/fd/" + std::to_string(Fd);
  if (::linkat(AT_FDCWD, Proc.c_str(), AT_FDCWD, Path.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
  // Kept at once because the access call below can overwrite errno. ENOENT may also mean that the
  // folder of Path is missing, so the second way is tried only when /proc is really absent.
  int Err = errno;
  // Without /proc, the descriptor itself (which needs more privilege).
  if (Err == ENOENT && ::access("/proc/self/fd", F_OK) != 0)
    Err = ::linkat(Fd, "", AT_FDCWD, Path.c_str(), AT_EMPTY_PATH) == 0 ? 0 : errno;
  return Err;
}

std::int64_t ReadAt(int Fd, void* Buffer, size_t Count, std::int64_t Offset) noexcept {
  for (;;) {
    const ssize_t N = ::pread(Fd, Buffer, Count, static_cast<off_t>(Offset));
    if (N >= 0 || errno != EINTR) return N;
  }
}

size_t ReadFile(void* Buffer, size_t Count, std::FILE* F) noexcept {
  return ::fread_unlocked(Buffer, 1, Count, F);
}

size_t WriteFile(const void* Buffer, size_t Count, std::FILE* F) noexcept {
  return ::fwrite_unlocked(Buffer, 1, Count, F);
}

std::string ProgramFile() {
  std::error_code Err;
  const std::filesystem::path P = std::filesystem::read_symlink("/proc/self/exe", Err);
  return Err ? ProgramArgument() : P.string();
}

#else  // the portable forms

bool HasMemoryMapping() { return false; }
void* MapAligned(size_t, size_t) { throw std::bad_alloc(); }
void Unmap(void*, size_t) noexcept {}
void PopulateForWrite(void*, size_t) noexcept {}
void StartWriteBack(int, std::int64_t, std::int64_t) noexcept {}

int OpenUnnamedFile(const std::string&) {
  errno = EOPNOTSUPP;
  return -1;
}

int NameUnnamedFile(int, const std::string&) { return EOPNOTSUPP; }

std::int64_t ReadAt(int Fd, void* Buffer, size_t Count, std::int64_t Offset) noexcept {
  // One shared file position: readers take turns, and it is put back afterwards, as a
  // positioned read would leave it, for whoever owns the descriptor.
  static std::mutex Turn;
  std::lock_guard<std::mutex> Hold(Turn);
  const off_t Was = ::lseek(Fd, 0, SEEK_CUR);
  // A descriptor that cannot seek, such as a pipe, ends here with -1 and the errno of lseek.
  if (Was < 0 || ::lseek(Fd, static_cast<off_t>(Offset), SEEK_SET) < 0) return -1;
  std::int64_t N;
  do {
    N = ::read(Fd, Buffer, Count);
  } while (N < 0 && errno == EINTR);
  // Putting the position back may change errno, so the read's own error is saved across it.
  const int Err = errno;
  if (::lseek(Fd, Was, SEEK_SET) < 0) return -1;
  errno = Err;
  return N;
}

size_t ReadFile(void* Buffer, size_t Count, std::FILE* F) noexcept {
  return std::fread(Buffer, 1, Count, F);
}

size_t WriteFile(const void* Buffer, size_t Count, std::FILE* F) noexcept {
  return std::fwrite(Buffer, 1, Count, F);
}

std::string ProgramFile() { return ProgramArgument(); }

#endif

int SyncFile(int Fd) noexcept {
  for (;;) {
    const int R = ::fsync(Fd);
    if (R == 0 || errno != EINTR) return R;
  }
}

std::string ProgramFolder() { return FolderOf(ProgramFile()); }

void RememberProgramArgument(const char* Argv0) {
  if (Argv0 == nullptr || *Argv0 == 0) return;
  namespace fs = std::filesystem;
  std::error_code Err;
  fs::path P = Argv0;
  // A bare name was found on the search path.
  if (std::strchr(Argv0, '/') == nullptr) {
    const char* Path = std::getenv("PATH");
    // With PATH "/usr/bin:/bin" the first pass tests /usr/bin, S then moves past the colon, and
    // the pass for /bin ends the loop as no colon follows. If no folder matches, P stays the bare
    // name and is taken relative to the current folder.
    for (const char* S = Path ? Path : ""; *S;) {
      const char* E = std::strchr(S, ':');
      const std::string Dir(S, E ? static_cast<size_t>(E - S) : std::strlen(S));
      if (!Dir.empty() && fs::is_regular_file(fs::path(Dir) / Argv0, Err)) {
        P = fs::path(Dir) / Argv0;
        break;
      }
      if (!E) break;
      S = E + 1;
    }
  }
  P = fs::absolute(P, Err);
  // Normalising works on the text alone: "/a/b/../c" becomes "/a/c" without resolving links. A
  // failure stores an empty path, which ProgramFile passes on as unknown.
  ProgramArgument() = Err ? std::string() : P.lexically_normal().string();
}

}  // namespace platform
