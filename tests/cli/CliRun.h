// Runs the kvx command line in process and keeps what it printed.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "KvxProgram.h"

struct TCliRun {
  int Status;
  std::string Out, Err;
};

inline TCliRun RunKvxLine(const std::vector<std::string>& Args) {
  std::ostringstream Out, Err;
  const int Status = kvxcli::RunKvx(Args, Out, Err);
  return {Status, Out.str(), Err.str()};
}
