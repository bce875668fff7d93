// kvx check: every check of an existing model, one line per finding and a summary.
#include "CheckCommand.h"

#include <sys/stat.h>

#include <new>

#include "KVXModelCheck.h"
#include "SafeFile.h"

namespace kvxcli {

namespace {
void PrintCheckUsage(std::ostream& Out) {
  Out << "Usage: kvx check [--report FILE.csv] [--] MODEL.kvx\n"
         "Runs every check on the model and prints one line per finding and a summary.\n"
         "Exit status: 0 clean, 2 findings, 1 the model or report cannot be read or written.\n"
         "  --report FILE.csv  also writes the findings as CSV (kind, triangle, vertex,\n"
         "                     easting, northing, detail)\n";
}
}  // namespace

int RunCheck(const std::vector<std::string>& Args, std::ostream& Out, std::ostream& Err) {
  if (AsksForHelp(Args)) {
    PrintCheckUsage(Out);
    return 0;
  }
  std::string ModelName, ReportName;
  bool HasModel = false, Names = false;
  for (size_t i = 0; i < Args.size(); ++i) {
    const std::string& A = Args[i];
    if (!Names && A == "--") {
      Names = true;
    } else if (!Names && A == "--report") {
      if (i + 1 == Args.size()) {
        Err << "kvx check: --report needs a file name\n";
        return 1;
      }
      ReportName = Args[++i];
    } else if (!Names && A.rfind("--report=", 0) == 0) {
      ReportName = A.substr(9);
    } else if (!Names && A.size() > 1 && A[0] == '-') {
      Err << "kvx check: unknown option " << A << "\n";
      PrintCheckUsage(Err);
      return 1;
    } else if (HasModel) {
      Err << "kvx check: one model at a time (" << A << ")\n";
      return 1;
    } else {
      ModelName = A;
      HasModel = true;
    }
  }
  if (!HasModel) {
    PrintCheckUsage(Err);
    return 1;
  }
  try {
    struct stat ModelFile {};
    const bool Known = ::stat(ModelName.c_str(), &ModelFile) == 0;
    // Before the work: a report that could not replace its target (the model itself, a
    // folder or a device) is refused at once.
    if (!ReportName.empty()) TSafeOutputFile::Check(ReportName, Known ? &ModelFile : nullptr);
    TKelvaneTINModel Model;
    Model.LoadFromFile(ModelName);
    std::vector<TModelFinding> Findings;
    CheckKVXModel(Model, Findings);
    for (const TModelFinding& F : Findings) Out << FindingLine(F) << '\n';
    Out << FindingsSummaryText(Findings) << '\n';
    if (!ReportName.empty()) {
      const std::string Csv = FindingsCsv(Findings);
      TSafeOutputFile Report(ReportName, Known ? &ModelFile : nullptr);
      Report.Stream().WriteBuffer(Csv.data(), Csv.size());
      Report.Commit();
    }
    return Findings.empty() ? 0 : 2;
  } catch (const std::bad_alloc&) {
    Err << "kvx check: " << ModelName << ": Out of memory\n";
  } catch (const std::exception& E) {
    Err << "kvx check: " << ModelName << ": " << E.what() << '\n';
  }
  return 1;
}

}  // namespace kvxcli
