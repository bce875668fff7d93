// The tool set's command line for existing models: "kvx <command> [options] [arguments]".
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace kvxcli {

// One subcommand: its name, a line for the program's help, and its run. A run gets the
// arguments after the command's name and returns the exit status: 0 done, 1 an error
// (a file that cannot be read or written, a bad option), other values as the command
// documents them.
struct TCommand {
  const char* Name;
  const char* Summary;
  int (*Run)(const std::vector<std::string>& Args, std::ostream& Out, std::ostream& Err);
};

// Args are the command-line arguments without the program name.
int RunKvx(const std::vector<std::string>& Args, std::ostream& Out, std::ostream& Err);

// True when Args ask for a command's help ("--help" or "-h" before any "--").
bool AsksForHelp(const std::vector<std::string>& Args);

// The commands, each in a file of its own.
int RunContours(const std::vector<std::string>& Args, std::ostream& Out, std::ostream& Err);

}  // namespace kvxcli
