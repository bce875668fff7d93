/*
 * Runs the export subcommand: it settles the arguments and the output format first, then loads the
 * model and hands it to ExportModel. A wrong format is therefore reported without the cost of
 * loading a large model. Each failure writes its message to Err and returns 1.
 */
#include "ExportCommand.h"

#include <sys/stat.h>

#include <exception>

#include "CliModel.h"
#include "KvxProgram.h"
#include "ModelExport.h"

namespace kvxcli {

namespace {

void PrintUsage(std::ostream& Out) {
  Out << "Usage: kvx export [--format FORMAT] [--] MODEL.kvx OUT\n"
         "\n"
         "Writes the model in another tool's format. The format comes from OUT's extension\n"
         "or from --format; OUT is replaced only once it is completely written. GeoJSON\n"
         "contours are at the automatic interval, as kvx contours writes them by default.\n"
         "\n"
         "Formats:\n";
  // The padding lines the filters up in one column and needs names of at most 10 characters: the
  // subtraction is unsigned and would wrap for a longer one.
  for (const TExportFormatInfo& F : ExportFormats())
    Out << "  " << F.Name << std::string(10 - std::char_traits<char>::length(F.Name), ' ')
        << F.Filter << '\n';
}

}  // namespace

int RunExport(const std::vector<std::string>& Args, std::ostream& Out, std::ostream& Err) {
  if (AsksForHelp(Args)) {
    PrintUsage(Out);
    return 0;
  }
  TParsedArgs Parsed;
  // The rule has no NeedsValue text, so a missing value is reported with the general "option
  // --format needs a value".
  if (!ParseArgs("export", Args, {{"format", true}}, Parsed, Err)) return 1;
  if (Parsed.Operands.size() != 2) {
    Err << "kvx export: expected a model file and an output file\n";
    PrintUsage(Err);
    return 1;
  }
  const std::string &Input = Parsed.Operands[0], &Output = Parsed.Operands[1];
  const TExportFormatInfo* Format = nullptr;
  // A given --format decides alone; the extension of Output is looked at only without it, so a
  // file name with any extension can be written.
  if (const auto F = Parsed.Options.find("format"); F != Parsed.Options.end()) {
    Format = ExportFormatNamed(F->second);
    if (!Format) {
      Err << "kvx export: unknown format " << F->second << " (known:";
      for (const TExportFormatInfo& K : ExportFormats()) Err << ' ' << K.Name;
      Err << ")\n";
      return 1;
    }
  } else {
    Format = ExportFormatOfFile(Output);
    if (!Format) {
      Err << "kvx export: " << Output
          << ": the extension names no format; give one with --format\n";
      return 1;
    }
  }

  TKelvaneTINModel Model;
  if (!LoadModel("export", Input, Model, Err)) return 1;
  struct stat Source {};
  // The model's file status goes along with the export, or null when stat fails.
  const bool HaveSource = ::stat(Input.c_str(), &Source) == 0;
  try {
    ExportModel(Model, Format->Format, Output, HaveSource ? &Source : nullptr);
  } catch (const std::exception& E) {
    Err << "kvx export: " << E.what() << "\n";
    return 1;
  }
  return 0;
}

}  // namespace kvxcli
