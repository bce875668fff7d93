/*
 * Splits a subcommand's arguments into options and operands, and loads a model with exceptions
 * turned into one message on the error stream. Both functions write the report themselves and
 * return false, so the caller only has to choose its exit status.
 */
#include "CliModel.h"

#include <exception>
#include <new>

namespace kvxcli {

bool ParseArgs(const char* Command, const std::vector<std::string>& Args,
               std::initializer_list<TOptionRule> Rules, TParsedArgs& Parsed, std::ostream& Err,
               const char* UsageOnUnknown) {
  bool OptionsEnded = false;
  for (size_t i = 0; i < Args.size(); ++i) {
    const std::string& A = Args[i];
    // The size test makes an empty argument an operand as well as a lone "-".
    if (OptionsEnded || A.size() < 2 || A[0] != '-') {
      Parsed.Operands.push_back(A);
      continue;
    }
    if (A == "--") {
      OptionsEnded = true;
      continue;
    }
    // For "--interval=2.5" Eq is 10, which gives the name "--interval" and the value "2.5";
    // without "=", Eq is npos and substr keeps the whole argument.
    const size_t Eq = A.find('=');
    const std::string Name = A.substr(0, Eq);
    const TOptionRule* Rule = nullptr;
    for (const TOptionRule& R : Rules)
      if (Name == std::string("--") + R.Name) Rule = &R;
    if (!Rule || (!Rule->TakesValue && Eq != std::string::npos)) {
      Err << "kvx " << Command << ": unknown option " << A << "\n";
      if (UsageOnUnknown) Err << UsageOnUnknown;
      return false;
    }
    std::string Value;
    if (Rule->TakesValue) {
      if (Eq != std::string::npos) {
        Value = A.substr(Eq + 1);
      } else if (i + 1 < Args.size()) {
        // The next argument is taken whatever it looks like, so "--base -5" gives "-5" and does
        // not read it as an option. The increment keeps the loop from visiting it again.
        Value = Args[++i];
      } else {
        Err << "kvx " << Command << ": ";
        if (Rule->NeedsValue)
          Err << Rule->NeedsValue << "\n";
        else
          Err << "option " << Name << " needs a value\n";
        return false;
      }
    }
    // A repeated option overwrites the earlier value: the last one wins.
    Parsed.Options[Rule->Name] = Value;
  }
  return true;
}

bool LoadModel(const char* Command, const std::string& FileName, TKelvaneTINModel& Model,
               std::ostream& Err, TFileNaming Naming) {
  std::string Message;
  try {
    Model.LoadFromFile(FileName);
    return true;
  } catch (const std::bad_alloc&) {
    Message = "Out of memory";
  } catch (const std::exception& E) {
    Message = E.what();
  }
  // File errors name the file already; the loader's format errors do not.
  Err << "kvx " << Command << ": ";
  if (Naming == TFileNaming::Always || Message.find(FileName) == std::string::npos)
    Err << FileName << ": ";
  Err << Message << "\n";
  return false;
}

}  // namespace kvxcli
