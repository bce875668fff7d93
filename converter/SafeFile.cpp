#include "SafeFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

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
  FStream = new TFileStream(F, Target);
}

TSafeOutputFile::~TSafeOutputFile() {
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
