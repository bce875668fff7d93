// kvx contours MODEL.kvx OUT.geojson [--interval I] [--base B]
#include <sys/stat.h>

#include <charconv>
#include <cmath>
#include <exception>
#include <new>
#include <string>
#include <system_error>
#include <vector>

#include "ContoursGeoJson.h"
#include "KvxProgram.h"
#include "SafeFile.h"
#include "TINModel.h"

namespace kvxcli {

namespace {

const char ContoursUsage[] =
    "Usage: kvx contours MODEL.kvx OUT.geojson [--interval I] [--base B]\n"
    "\n"
    "Writes the model's contour lines as GeoJSON LineStrings with an \"elevation\"\n"
    "property. Levels are B + n * I; without --interval, a round interval giving 12 to\n"
    "30 levels over the model's height range; --base defaults to 0.\n";

bool ParseNumber(const std::string& Text, double& Value) {
  const char* End = Text.data() + Text.size();
  const auto R = std::from_chars(Text.data(), End, Value);
  return R.ec == std::errc() && R.ptr == End && std::isfinite(Value);
}

}  // namespace

int RunContours(const std::vector<std::string>& Args, std::ostream& Out, std::ostream& Err) {
  if (AsksForHelp(Args)) {
    Out << ContoursUsage;
    return 0;
  }
  std::vector<std::string> Files;
  TContourOptions Options;
  bool OptionsEnded = false;
  for (size_t i = 0; i < Args.size(); ++i) {
    const std::string& A = Args[i];
    if (OptionsEnded || A.empty() || A[0] != '-' || A == "-") {
      Files.push_back(A);
      continue;
    }
    if (A == "--") {
      OptionsEnded = true;
      continue;
    }
    if (A == "--interval" || A == "--base") {
      double V = 0;
      if (i + 1 >= Args.size() || !ParseNumber(Args[i + 1], V) || (A == "--interval" && !(V > 0))) {
        Err << "kvx contours: " << A << " needs a "
            << (A == "--interval" ? "positive number" : "number")
            << (i + 1 < Args.size() ? ", not " + Args[i + 1] : std::string()) << "\n";
        return 1;
      }
      (A == "--interval" ? Options.Interval : Options.Base) = V;
      ++i;
      continue;
    }
    Err << "kvx contours: unknown option " << A << "\n" << ContoursUsage;
    return 1;
  }
  if (Files.size() != 2) {
    Err << "kvx contours: needs a model and an output file\n" << ContoursUsage;
    return 1;
  }
  std::string Context;  // names the model while it is read: its errors do not
  try {
    struct stat Input {};
    const bool HaveInput = ::stat(Files[0].c_str(), &Input) == 0;
    // Before the long work: an output that cannot be replaced is refused at once.
    TSafeOutputFile::Check(Files[1], HaveInput ? &Input : nullptr);
    TKelvaneTINModel Model;
    Context = Files[0] + ": ";
    Model.LoadFromFile(Files[0]);
    Context.clear();
    const TContourSet Set = TraceContours(Model, Options);
    TSafeOutputFile Output(Files[1], HaveInput ? &Input : nullptr);
    TBufferedWriteStream Buffered(Output.Stream());
    WriteContoursGeoJson(Set, Buffered);
    Buffered.Flush();
    Output.Commit();
    Out << Set.Lines.size() << " contour lines at interval " << Set.Interval << " written to "
        << Files[1] << "\n";
    return 0;
  } catch (const std::bad_alloc&) {
    Err << "kvx contours: out of memory\n";
  } catch (const std::exception& E) {
    Err << "kvx contours: " << Context << E.what() << "\n";
  }
  return 1;
}

}  // namespace kvxcli
