// kvx: the tool set's command line for existing models.
#include <iostream>
#include <string>
#include <vector>

#include "KvxProgram.h"
#include "Platform.h"

int main(int argc, char** argv) {
  platform::RememberProgramArgument(argc > 0 ? argv[0] : nullptr);
  std::vector<std::string> Args(argv + 1, argv + argc);
  const int Status = kvxcli::RunKvx(Args, std::cout, std::cerr);
  std::cout.flush();
  return std::cout ? Status : 1;
}
