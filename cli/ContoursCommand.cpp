// kvx contours MODEL.kvx OUT.geojson [--interval I] [--base B]
#include <sys/stat.h>

#include <charconv>
#include <cmath>
#include <exception>
#include <new>
#include <string>
#include <system_error>
#include <vector>

#include "CliModel.h"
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

// The whole text must be one finite number. "2.5m" fails because parsing stops before End, empty
// text gives an error code, and "inf" or "nan", which from_chars accepts, is turned away by
// isfinite.
bool ParseNumber(const std::string& Text, double& Value) {
  const char* End = Text.data() + Text.size();
  const auto R = std::from_chars(Text.data(), End, Value);
  return R.ec == std::errc() && R.ptr == End && std::isfinite(Value);
}

}  // namespace

// Both option values and the operand count are settled before any file is touched. An exception
// from the output check, the tracing or the writing ends in the handlers below with status 1.
int RunContours(const std::vector<std::string>& Args, std::ostream& Out, std::ostream& Err) {
  if (AsksForHelp(Args)) {
    Out << ContoursUsage;
    return 0;
  }
  TParsedArgs Parsed;
  if (!ParseArgs("contours", Args,
                 {{"interval", true, "--interval needs a positive number"},
                  {"base", true, "--base needs a number"}},
                 Parsed, Err, ContoursUsage))
    return 1;
  TContourOptions Options;
  // The map is ordered by name, so with two bad values --base is reported before --interval. An
  // option that was not given leaves its field of Options at the default.
  for (const auto& [Name, Text] : Parsed.Options) {
    const bool Interval = Name == "interval";
    double V = 0;
    // Zero is refused for the interval but allowed for the base, which may also be negative.
    if (!ParseNumber(Text, V) || (Interval && !(V > 0))) {
      Err << "kvx contours: --" << Name << " needs a " << (Interval ? "positive number" : "number")
          << ", not " << Text << "\n";
      return 1;
    }
    (Interval ? Options.Interval : Options.Base) = V;
  }
  const std::vector<std::string>& Files = Parsed.Operands;
  if (Files.size() != 2) {
    Err << "kvx contours: needs a model and an output file\n" << ContoursUsage;
    return 1;
  }
  try {
    // Input is only meaningful when stat succeeded; otherwise null is passed on and LoadModel
    // reports the unreadable model.
    struct stat Input {};
    const bool HaveInput = ::stat(Files[0].c_str(), &Input) == 0;
    // Before the long work: an output that cannot be replaced is refused at once.
    TSafeOutputFile::Check(Files[1], HaveInput ? &Input : nullptr);
    TKelvaneTINModel Model;
    if (!LoadModel("contours", Files[0], Model, Err, TFileNaming::Always)) return 1;
    const TContourSet Set = TraceContours(Model, Options);
    // Opened only after the tracing, so a model that fails to load or trace never gets this far.
    TSafeOutputFile Output(Files[1], HaveInput ? &Input : nullptr);
    TBufferedWriteStream Buffered(Output.Stream());
    WriteContoursGeoJson(Set, Buffered);
    // The order matters: bytes still held in the buffer must reach Output's stream before Commit,
    // or the end of the GeoJSON would be missing from the committed file.
    Buffered.Flush();
    Output.Commit();
    Out << Set.Lines.size() << " contour lines at interval " << Set.Interval << " written to "
        << Files[1] << "\n";
    return 0;
  } catch (const std::bad_alloc&) {
    Err << "kvx contours: out of memory\n";
  } catch (const std::exception& E) {
    Err << "kvx contours: " << E.what() << "\n";
  }
  return 1;
}

}  // namespace kvxcli
