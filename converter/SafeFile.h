// An output file written beside its target under a temporary name and renamed over the
// target only once complete, so a failed run leaves an existing file untouched. The
// system starts writing the data to disk while the rest is still being written, so the
// sync before the rename has little left to wait for.
#pragma once

#include <cstdio>
#include <string>

#include "Streams.h"

class TSafeOutputFile {
 public:
  // Creates the temporary file; EFCreateError names the target on failure.
  explicit TSafeOutputFile(const std::string& Target);
  // Removes the temporary file unless Commit succeeded.
  ~TSafeOutputFile();
  TSafeOutputFile(const TSafeOutputFile&) = delete;
  TSafeOutputFile& operator=(const TSafeOutputFile&) = delete;

  TStream& Stream();
  // Flushes, syncs and renames over the target.
  void Commit();

 private:
  std::string FTarget;
  std::string FTempName;
  TFileStream* FStream = nullptr;
  TStream* FWriteback = nullptr;
  bool FCommitted = false;
};
