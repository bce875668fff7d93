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
// else a plain "--Name". NeedsValue, when given, is what a missing value is reported as
// (after "kvx COMMAND: "); else "option --Name needs a value".
struct TOptionRule {
  const char* Name;
  bool TakesValue;
  const char* NeedsValue = nullptr;
};

struct TParsedArgs {
  std::map<std::string, std::string> Options;  // by name without dashes; "" when valueless
  std::vector<std::string> Operands;           // in order; everything after "--" is one
};

// Options may stand anywhere before "--"; a lone "-" is an operand. An unknown option or
// a missing value is reported on Err as "kvx COMMAND: ..." and gives false; UsageOnUnknown,
// when given, follows an unknown option's report.
bool ParseArgs(const char* Command, const std::vector<std::string>& Args,
               std::initializer_list<TOptionRule> Rules, TParsedArgs& Parsed, std::ostream& Err,
               const char* UsageOnUnknown = nullptr);

// How a load failure names the file: once (a reason that names it already goes without
// the prefix), or always as a "FILE: " prefix.
enum class TFileNaming { Once, Always };

// Loads FileName into Model; on failure writes "kvx COMMAND: FILE: reason" to Err and
// returns false.
bool LoadModel(const char* Command, const std::string& FileName, TKelvaneTINModel& Model,
               std::ostream& Err, TFileNaming Naming = TFileNaming::Once);

}  // namespace kvxcli
