// The converter's run: arguments in, messages out, exit status back.
#pragma once

#include <ostream>
#include <string>
#include <vector>

// Args are the command-line arguments without the program name.
int RunCoordsToKVX(const std::vector<std::string>& Args, std::ostream& Out);

// The output name: the second argument when given, else the first, with the extension
// of its final path component replaced by ".kvx" (or ".kvx" appended).
std::string OutputFileName(const std::vector<std::string>& Args);
