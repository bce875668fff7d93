// CoordsToKVX <ASCII File> [KVX File]: converts triangle corner coordinates to a KVX model.
#include <iostream>
#include <string>
#include <vector>

#include "Converter.h"
#include "Platform.h"
#include "ResText.h"

int main(int argc, char** argv) {
  platform::RememberProgramArgument(argc > 0 ? argv[0] : nullptr);
  InitResourceModule();
  std::vector<std::string> Args(argv + 1, argv + argc);
  const int Status = RunCoordsToKVX(Args, std::cout);
  std::cout.flush();
  DoneResourceModule();
  return Status;
}
