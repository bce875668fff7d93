// What the model subcommands share: their command-line parsing and the loading of the
// model a command line names.
#pragma once

#include <initializer_list>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "TINModel.h"

namespace kvxcli {

// An option a command accepts: "--Name VALUE" or "--Name=VALUE" when it takes a value,
// else a plain "--Name".
struct TOptionRule {
  const char* Name;
  bool TakesValue;
};

struct TParsedArgs {
  std::map<std::string, std::string> Options;  // by name without dashes; "" when valueless
  std::vector<std::string> Operands;           // in order; everything after "--" is one
};

// Options may stand anywhere before "--"; a lone "-" is an operand. An unknown option or
// a missing value is reported on Err as "kvx COMMAND: ..." and gives false.
bool ParseArgs(const char* Command, const std::vector<std::string>& Args,
               std::initializer_list<TOptionRule> Rules, TParsedArgs& Parsed, std::ostream& Err);

// Loads FileName into Model; on failure writes "kvx COMMAND: FILE: reason" to Err (the
// name once: a reason that names the file already goes without it) and returns false.
bool LoadModel(const char* Command, const std::string& FileName, TKelvaneTINModel& Model,
               std::ostream& Err);

}  // namespace kvxcli
