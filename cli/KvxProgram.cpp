/*
 * Picks the subcommand named by the first argument and passes it the remaining ones, returning its
 * exit status. The Commands table drives both the help listing and the dispatch, so an entry added
 * there appears in both. Usage that was asked for goes to Out with status 0; after a mistake it
 * goes to Err with status 1.
 */
#include "KvxProgram.h"

#include <iterator>

#include "CheckCommand.h"
#include "ExportCommand.h"
#include "InfoCommand.h"
#include "KVXVersion.h"

namespace kvxcli {

namespace {

// The subcommands, in the order the help lists them. Each lives in a file of its own.
const TCommand Commands[] = {
    {"info", "Header, counts, extents and areas of a model", RunInfo},
    {"export", "Write a model as LandXML 1.2 or 2DM, or its contours as GeoJSON", RunExport},
    {"check", "Run every check of a model; list findings and a summary", RunCheck},
    {"contours", "Write the contour lines of a model as GeoJSON", RunContours},
};

void PrintUsage(std::ostream& Out) {
  Out << "Usage: kvx <command> [options] [arguments]\n"
         "       kvx <command> --help\n"
         "       kvx --version\n"
         "\n"
         "Commands:\n";
  // The summaries start in one column: "info" gets 12 - 4 = 8 spaces. The subtraction is unsigned,
  // so a name may have at most 12 characters.
  for (const TCommand& C : Commands)
    if (C.Run)
      Out << "  " << C.Name << std::string(12 - std::char_traits<char>::length(C.Name), ' ')
          << C.Summary << '\n';
}

}  // namespace

// The search ends at "--", so a file called "--help" can still be named after it.
bool AsksForHelp(const std::vector<std::string>& Args) {
  for (const std::string& A : Args) {
    if (A == "--") return false;
    if (A == "--help" || A == "-h") return true;
  }
  return false;
}

int RunKvx(const std::vector<std::string>& Args, std::ostream& Out, std::ostream& Err) {
  if (Args.empty()) {
    PrintUsage(Err);
    return 1;
  }
  const std::string& First = Args[0];
  if (First == "--help" || First == "-h" || First == "help") {
    PrintUsage(Out);
    return 0;
  }
  if (First == "--version") {
    Out << "kvx " << KVX_VERSION_TEXT << '\n';
    return 0;
  }
  if (!First.empty() && First[0] == '-') {
    Err << "kvx: unknown option " << First << "\n";
    PrintUsage(Err);
    return 1;
  }
  // An entry with a null Run is skipped here as in the listing, and its name is reported as
  // unknown.
  for (const TCommand& C : Commands)
    if (C.Run && First == C.Name)
      return C.Run(std::vector<std::string>(std::next(Args.begin()), Args.end()), Out, Err);
  Err << "kvx: unknown command " << First << "\n";
  PrintUsage(Err);
  return 1;
}

}  // namespace kvxcli
