// An output file written in its target's folder and put in place of the target only once
// complete and on disk, so a failed or interrupted run leaves an existing file untouched
// and nothing of its own behind.
//
// Where the filesystem allows it the file has no name while it is written (Linux
// O_TMPFILE): even SIGKILL then leaves nothing. It gets a short name of its own only for
// the moment between linking it into the folder and renaming it over the target, with
// SIGINT, SIGTERM and SIGHUP held back meanwhile. Elsewhere it is written under a short
// temporary name that a handler for those signals removes. Either way the temporary name
// does not depend on the target's, so a target name at the length limit works.
//
// The target is the file a symbolic link leads to (a dangling link's target is created),
// so the link stays a link; a replaced file keeps its mode and, where permitted, its owner
// and group. A folder, device, pipe or socket is never replaced.
#pragma once

#include <sys/stat.h>

#include <memory>
#include <string>

#include "Streams.h"

class TSafeOutputFile {
 public:
  // Raises EFCreateError naming Target unless it can be replaced: what it names (through
  // symbolic links) is absent or a regular file, and not the file Input describes. Creates
  // nothing, so it can run before the long work that produces the contents.
  static void Check(const std::string& Target, const struct stat* Input = nullptr);

  // Checks as above and creates the file to write; EFCreateError names Target on failure.
  explicit TSafeOutputFile(const std::string& Target, const struct stat* Input = nullptr);
  // Without a successful Commit the file vanishes and the target stays as it was.
  ~TSafeOutputFile();
  TSafeOutputFile(const TSafeOutputFile&) = delete;
  TSafeOutputFile& operator=(const TSafeOutputFile&) = delete;

  // Unbuffered: writes go straight to the file (wrap it in a TBufferedWriteStream). A
  // failed write raises EWriteError naming the target and the system's reason.
  TStream& Stream();
  // Syncs, closes and puts the file in place of the target; each step's failure raises
  // (naming the target and the reason) and leaves the target untouched.
  void Commit();

  // Test seam: when set, asked before each step ("tmpfile", "write", "fsync", "close",
  // "link", "rename"); a nonzero answer makes the step fail with that errno ("tmpfile"
  // failing with EOPNOTSUPP takes the named-file way).
  static int (*FaultHook)(const char* Step);

 private:
  void CreateNamed(const std::string& Folder);
  void LinkIntoFolder();
  // Closes and removes the file unless it was put in place.
  void Discard();

  std::string FTarget;    // as given: what messages name
  std::string FPath;      // the file replaced: Target with symbolic links followed
  std::string FTempName;  // the temporary file's name while it has one
  int FFd = -1;
  std::unique_ptr<TStream> FStream;
};
