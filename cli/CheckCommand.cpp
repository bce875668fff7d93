// kvx check: every check of an existing model, one line per finding and a summary.
#include "CheckCommand.h"

#include <sys/stat.h>

#include <new>

#include "CliModel.h"
#include "KVXModelCheck.h"
#include "SafeFile.h"

namespace kvxcli {

namespace {
const char CheckUsage[] =
    "Usage: kvx check [--report FILE.csv] [--] MODEL.kvx\n"
    "Runs every check on the model and prints one line per finding and a summary.\n"
    "Exit status: 0 clean, 2 findings, 1 the model or report cannot be read or written.\n"
    "  --report FILE.csv  also writes the findings as CSV (kind, triangle, vertex,\n"
    "                     easting, northing, detail)\n";
}  // namespace

// A bad command line, a failed load and a caught exception all give 1, so 2 can only mean a model
// that was read and has findings. With --report, 0 or 2 is reached only after the report is
// committed.
int RunCheck(const std::vector<std::string>& Args, std::ostream& Out, std::ostream& Err) {
  if (AsksForHelp(Args)) {
    Out << CheckUsage;
    return 0;
  }
  TParsedArgs Parsed;
  if (!ParseArgs("check", Args, {{"report", true, "--report needs a file name"}}, Parsed, Err,
                 CheckUsage))
    return 1;
  if (Parsed.Operands.empty()) {
    Err << CheckUsage;
    return 1;
  }
  if (Parsed.Operands.size() > 1) {
    Err << "kvx check: one model at a time (" << Parsed.Operands[1] << ")\n";
    return 1;
  }
  const std::string& ModelName = Parsed.Operands[0];
  const auto ReportOption = Parsed.Options.find("report");
  const std::string ReportName =
      ReportOption == Parsed.Options.end() ? std::string() : ReportOption->second;
  try {
    struct stat ModelFile {};
    // When stat fails, a null pointer is passed on in place of ModelFile and the unreadable model
    // is left for LoadModel to report. The same stat result serves the early test and the writing
    // below.
    const bool Known = ::stat(ModelName.c_str(), &ModelFile) == 0;
    // Before the work: a report that could not replace its target (the model itself, a
    // folder or a device) is refused at once.
    if (!ReportName.empty()) TSafeOutputFile::Check(ReportName, Known ? &ModelFile : nullptr);
    TKelvaneTINModel Model;
    if (!LoadModel("check", ModelName, Model, Err, TFileNaming::Always)) return 1;
    std::vector<TModelFinding> Findings;
    CheckKVXModel(Model, Findings);
    for (const TModelFinding& F : Findings) Out << FindingLine(F) << '\n';
    Out << FindingsSummaryText(Findings) << '\n';
    // The findings are already on Out by now, so a report that fails here leaves them printed
    // while the status becomes 1. Commit stands last, so an exception during the writing skips it.
    if (!ReportName.empty()) {
      const std::string Csv = FindingsCsv(Findings);
      TSafeOutputFile Report(ReportName, Known ? &ModelFile : nullptr);
      Report.Stream().WriteBuffer(Csv.data(), Csv.size());
      Report.Commit();
    }
    return Findings.empty() ? 0 : 2;
  } catch (const std::bad_alloc&) {
    // bad_alloc derives from std::exception, so it has to be caught first to get its own text.
    Err << "kvx check: " << ModelName << ": Out of memory\n";
  } catch (const std::exception& E) {
    Err << "kvx check: " << ModelName << ": " << E.what() << '\n';
  }
  return 1;
}

}  // namespace kvxcli
