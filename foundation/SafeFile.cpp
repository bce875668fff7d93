#include "SafeFile.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <random>
#include <vector>

#include "Platform.h"
#include "Utils.h"

int (*TSafeOutputFile::FaultHook)(const char* Step) = nullptr;

namespace {

// 0, or the errno the test seam makes Step fail with.
int Injected(const char* Step) {
  return TSafeOutputFile::FaultHook ? TSafeOutputFile::FaultHook(Step) : 0;
}

// Runs a call that returns -1 on failure unless the seam fails it first; 0 or the errno.
template <class TCall>
int Attempt(const char* Step, TCall Call) {
  if (const int Err = Injected(Step)) return Err;
  return Call() < 0 ? errno : 0;
}

[[noreturn]] void CreateFailed(const std::string& Target, const std::string& Reason) {
  throw EFCreateError("Cannot create file \"" + Target + "\". " + Reason);
}
[[noreturn]] void WriteFailed(const std::string& Target, int Err) {
  throw EWriteError("Error writing file \"" + Target + "\". " + std::strerror(Err));
}

// Path with symbolic links in its last component followed, also when the last one leads
// nowhere (writing through a dangling link creates what it points at).
std::string FollowLinks(const std::string& Target) {
  std::string Path = Target;
  for (int Hops = 0;; ++Hops) {
    struct stat L;
    if (::lstat(Path.c_str(), &L) != 0 || !S_ISLNK(L.st_mode)) return Path;
    if (Hops == 40) CreateFailed(Target, std::strerror(ELOOP));
    std::vector<char> Link(static_cast<size_t>(L.st_size) + 1 > PATH_MAX
                               ? static_cast<size_t>(L.st_size) + 1
                               : PATH_MAX);
    const ssize_t n = ::readlink(Path.c_str(), Link.data(), Link.size());
    if (n < 0) CreateFailed(Target, std::strerror(errno));
    const std::string To(Link.data(), static_cast<size_t>(n));
    Path = !To.empty() && To[0] == '/' ? To : FolderOf(Path) + To;
  }
}

// What stands at the target's place now; false when nothing does.
bool Inspect(const std::string& Target, const std::string& Path, const struct stat* Input,
             struct stat& St) {
  if (::stat(Path.c_str(), &St) != 0) {
    if (errno == ENOENT) return false;
    CreateFailed(Target, std::strerror(errno));
  }
  if (S_ISDIR(St.st_mode)) CreateFailed(Target, std::strerror(EISDIR));
  // Replacing a device, pipe or socket by a regular file would break whatever uses it.
  if (!S_ISREG(St.st_mode)) CreateFailed(Target, "Not a regular file");
  if (Input && St.st_dev == Input->st_dev && St.st_ino == Input->st_ino)
    CreateFailed(Target, "It is the input file");
  return true;
}

// Holds back SIGINT, SIGTERM and SIGHUP for a short step that must not be cut in two.
class TSignalsHeld {
 public:
  TSignalsHeld() {
    sigset_t Set;
    sigemptyset(&Set);
    for (int Sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&Set, Sig);
    ::pthread_sigmask(SIG_BLOCK, &Set, &FOld);
  }
  ~TSignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &FOld, nullptr); }
  TSignalsHeld(const TSignalsHeld&) = delete;
  TSignalsHeld& operator=(const TSignalsHeld&) = delete;

 private:
  sigset_t FOld;
};

// The named temporary file a stopping signal removes: one at a time, which is all the
// converter has. The handler only unlinks and dies of the signal as it would have.
std::array<char, PATH_MAX + 32> GDoomedName;
volatile sig_atomic_t GDoomedSet = 0;
constexpr int CleanedSignals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction GPrevious[3];
bool GInstalled[3] = {};

extern "C" void RemoveAndStop(int Sig) {
  if (GDoomedSet) ::unlink(GDoomedName.data());
  // SA_RESETHAND has restored the default action; the raised signal arrives on return.
  ::raise(Sig);
}

// Called with the signals held, so the handler never sees a half-written name.
void RemoveOnSignal(const std::string& Name) {
  if (Name.size() >= GDoomedName.size()) return;  // no room: left to chance
  std::memcpy(GDoomedName.data(), Name.c_str(), Name.size() + 1);
  GDoomedSet = 1;
  for (int i = 0; i < 3; ++i) {
    struct sigaction Now;
    ::sigaction(CleanedSignals[i], nullptr, &Now);
    if (Now.sa_handler == SIG_IGN) continue;  // e.g. under nohup: the run goes on
    struct sigaction A {};
    A.sa_handler = RemoveAndStop;
    sigemptyset(&A.sa_mask);
    A.sa_flags = SA_RESETHAND;
    GInstalled[i] = ::sigaction(CleanedSignals[i], &A, &GPrevious[i]) == 0;
  }
}

void ForgetOnSignal() {
  if (!GDoomedSet) return;
  GDoomedSet = 0;
  for (int i = 0; i < 3; ++i)
    if (GInstalled[i]) ::sigaction(CleanedSignals[i], &GPrevious[i], nullptr);
  std::fill(std::begin(GInstalled), std::end(GInstalled), false);
}

// Passes writes straight to the descriptor, asking the system to start writing each
// further 8 MB to disk as soon as it has been handed over, so the final sync has little
// left to wait for.
class TOutputFdStream : public TStream {
 public:
  TOutputFdStream(int Fd, const std::string& Target) : FFd(Fd), FTarget(Target) {}
  const char* ClassName() const override { return "TOutputFdStream"; }
  size_t Read(void* Buffer, size_t Count) override {
    const ssize_t n = ::read(FFd, Buffer, Count);
    return n < 0 ? 0 : static_cast<size_t>(n);
  }
  void Write(const void* Buffer, size_t Count) override {
    if (const int Err = Injected("write")) WriteFailed(FTarget, Err);
    const char* P = static_cast<const char*>(Buffer);
    while (Count > 0) {
      const ssize_t n = ::write(FFd, P, Count);
      if (n < 0) {
        if (errno == EINTR) continue;
        WriteFailed(FTarget, errno);
      }
      P += n;
      Count -= static_cast<size_t>(n);
      FWritten += n;
    }
    if (FWritten - FStarted >= Step) {
      platform::StartWriteBack(FFd, FStarted, FWritten - FStarted);
      FStarted = FWritten;
    }
  }
  std::int64_t Seek(std::int64_t Offset, TSeekOrigin Origin) override {
    const int Whence = Origin == TSeekOrigin::Beginning ? SEEK_SET
                       : Origin == TSeekOrigin::Current ? SEEK_CUR
                                                        : SEEK_END;
    const off_t P = ::lseek(FFd, static_cast<off_t>(Offset), Whence);
    return P < 0 ? static_cast<std::int64_t>(::lseek(FFd, 0, SEEK_CUR)) : P;
  }
  std::int64_t Size() override {
    struct stat St;
    return ::fstat(FFd, &St) == 0 ? static_cast<std::int64_t>(St.st_size) : 0;
  }

 private:
  static constexpr std::int64_t Step = std::int64_t{8} << 20;
  int FFd;
  const std::string& FTarget;
  std::int64_t FWritten = 0, FStarted = 0;
};

// A short name of our own in Folder: ".kvx-" and six random letters or digits.
std::string ShortTempName(const std::string& Folder, std::mt19937& Random) {
  static const char Letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::string Name = Folder + ".kvx-";
  for (int i = 0; i < 6; ++i) Name += Letters[Random() % (sizeof Letters - 1)];
  return Name;
}

}  // namespace

void TSafeOutputFile::Check(const std::string& Target, const struct stat* Input) {
  struct stat St;
  Inspect(Target, FollowLinks(Target), Input, St);
}

TSafeOutputFile::TSafeOutputFile(const std::string& Target, const struct stat* Input)
    : FTarget(Target), FPath(FollowLinks(Target)) {
  struct stat St;
  const bool Exists = Inspect(Target, FPath, Input, St);
  const std::string Folder = FolderOf(FPath);
  int Err = Injected("tmpfile");
  if (Err == 0) {
    FFd = platform::OpenUnnamedFile(Folder);
    if (FFd < 0) Err = errno;
  }
  if (Err == EOPNOTSUPP || Err == EISDIR || Err == EINVAL)
    CreateNamed(Folder);  // the filesystem (or an old kernel) has no unnamed files
  else if (Err != 0)
    CreateFailed(Target, std::strerror(Err));

  try {
    if (Exists) {
      // Owner first: changing it may clear set-user and set-group bits that the mode sets.
      // Only root may give a file away; others keep their own ownership, as a copy would.
      if (::fchown(FFd, St.st_uid, St.st_gid) != 0) {
        // Not permitted: ignored.
      }
      if (::fchmod(FFd, St.st_mode & 07777) != 0) CreateFailed(Target, std::strerror(errno));
    }
    FStream = std::make_unique<TOutputFdStream>(FFd, FTarget);
  } catch (...) {
    Discard();
    throw;
  }
}

void TSafeOutputFile::CreateNamed(const std::string& Folder) {
  std::vector<char> Name(Folder.begin(), Folder.end());
  const char Pattern[] = ".kvx-XXXXXX";
  Name.insert(Name.end(), Pattern, Pattern + sizeof Pattern);
  int Err = 0;
  {
    TSignalsHeld Held;  // a stop between creating and recording would leave the file
    FFd = ::mkostemp(Name.data(), O_CLOEXEC);
    if (FFd >= 0) {
      FTempName = Name.data();
      RemoveOnSignal(FTempName);
    } else {
      Err = errno;
    }
  }
  if (FFd < 0) CreateFailed(FTarget, std::strerror(Err));
  // mkostemp makes the file private; give it the mode a newly created file would have.
  const mode_t Mask = ::umask(0);
  ::umask(Mask);
  if (::fchmod(FFd, 0666 & ~Mask) != 0) {
    Err = errno;
    Discard();
    CreateFailed(FTarget, std::strerror(Err));
  }
}

TSafeOutputFile::~TSafeOutputFile() { Discard(); }

void TSafeOutputFile::Discard() {
  FStream.reset();
  if (FFd >= 0) ::close(FFd);
  FFd = -1;
  if (!FTempName.empty()) {
    TSignalsHeld Held;
    ::unlink(FTempName.c_str());
    FTempName.clear();
    ForgetOnSignal();
  }
}

TStream& TSafeOutputFile::Stream() { return *FStream; }

// Gives the unnamed file a short name in its folder. linkat cannot replace, so the name
// must be a fresh one; the rename over the target follows at once.
void TSafeOutputFile::LinkIntoFolder() {
  const std::string Folder = FolderOf(FPath);
  std::mt19937 Random(std::random_device{}());
  for (int Tries = 0; Tries < 100; ++Tries) {
    const std::string Name = ShortTempName(Folder, Random);
    int Err = Injected("link");
    if (Err == 0) Err = platform::NameUnnamedFile(FFd, Name);
    if (Err == EEXIST) continue;
    if (Err != 0) CreateFailed(FTarget, std::strerror(Err));
    FTempName = Name;
    RemoveOnSignal(Name);  // for a failed rename, until the file is removed
    return;
  }
  CreateFailed(FTarget, std::strerror(EEXIST));
}

void TSafeOutputFile::Commit() {
  // The data must be on disk before the rename makes it the target.
  if (const int Err = Attempt("fsync", [&] { return platform::SyncFile(FFd); }))
    WriteFailed(FTarget, Err);
  // From naming the file to its rename a stop would leave the name: hold stops back
  // until it is done (they take effect right after, on a complete target).
  TSignalsHeld Held;
  if (FTempName.empty()) LinkIntoFolder();
  FStream.reset();
  const int Fd = FFd;
  FFd = -1;
  const int CloseErr = ::close(Fd) == 0 ? 0 : errno;
  const int Err = Injected("close");
  if (Err != 0 || CloseErr != 0) WriteFailed(FTarget, Err != 0 ? Err : CloseErr);
  if (const int E = Attempt("rename", [&] { return ::rename(FTempName.c_str(), FPath.c_str()); }))
    CreateFailed(FTarget, std::strerror(E));  // the destructor removes the temporary file
  FTempName.clear();
  ForgetOnSignal();
  // Make the rename itself last; the target is in place already, so this is best effort.
  const std::string Folder = FolderOf(FPath);
  const int Dir = ::open(Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (Dir >= 0) {
    platform::SyncFile(Dir);
    ::close(Dir);
  }
}
