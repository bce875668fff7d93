/*
 * Turns a command line into one conversion: the arguments are parsed into a TCommandLine, which
 * Convert answers with the version, the usage or a written KVX file. Parsing prints nothing; a
 * mistake is stored as text and decides the exit status later. For a conversion the input is
 * opened, the output name checked, the model built and the input closed before the output is
 * written. Standard exceptions thrown along the way end as one message and status 1.
 */
#include "Converter.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

#include "ConversionSummary.h"
#include "Interchange.h"
#include "KVXModel.h"
#include "KVXVersion.h"
#include "SafeFile.h"
#include "TextPasses.h"

namespace {

const char* const UsageLines[] = {
    "Format: CoordsToKVX <ASCII File> [KVX File]",
    "Format of input file is space-separated triangle coordinates:",
    "Y1 X1 Z1",
    "Y2 X2 Z2",
    "Y3 X3 Z3",
    "",
    "Y1 X1 Z1",
    "Y2 X2 Z2",
    "Y3 X3 Z3",
    "",
    "...",
};

const char* const OptionLines[] = {
    "",
    "The input may also be LandXML (a TIN surface) or 2DM (MESH2D, ND and E3T cards),",
    "recognised from its content.",
    "",
    "Options:",
    "  --surface NAME  the LandXML surface to read (default: the first TIN surface)",
    "  -q, --quiet     print nothing on success",
    "  -v, --summary   add a line with what the conversion made of the input",
    "  -h, --help      this text",
    "  --version       the program's version",
    "  --              ends the options: later arguments are file names",
};

// The command line, parsed: options anywhere before "--", file names in order.
struct TCommandLine {
  std::vector<std::string> Files;
  std::string Surface;
  TConversionOptions Conversion;
  bool Help = false, Version = false;
  bool Arguments = false;  // any besides -q and -v: without one, the short usage
  std::string Error;       // the first mistake, if any
};

// An option: its names, whether the next argument (or "=VALUE") is its value, and what
// it sets. Options that only change what a run prints leave a command line "empty".
struct TOptionRule {
  const char* Short;  // or null
  const char* Long;
  bool TakesValue;
  bool OnlyOutput;
  void (*Apply)(TCommandLine& C, const std::string& Value);
  // Required where TakesValue is true, since the parser makes a string of it.
  const char* NeedsValue = nullptr;  // the error when the value is missing
};

// A new option needs a row here and its line in OptionLines; the parser itself knows no names but
// "--".
const TOptionRule OptionRules[] = {
    {"-q", "--quiet", false, true,
     [](TCommandLine& C, const std::string&) { C.Conversion.Quiet = true; }},
    {"-v", "--summary", false, true,
     [](TCommandLine& C, const std::string&) { C.Conversion.Summary = true; }},
    {"-h", "--help", false, false, [](TCommandLine& C, const std::string&) { C.Help = true; }},
    {nullptr, "--version", false, false,
     [](TCommandLine& C, const std::string&) { C.Version = true; }},
    {nullptr, "--surface", true, false,
     [](TCommandLine& C, const std::string& V) { C.Surface = V; },
     "Option --surface needs a surface name"},
};

// Names match whole, so "-qv" is unknown rather than "-q" and "-v". Short is tested first because
// comparing a string with a null pointer is undefined.
const TOptionRule* FindOption(const std::string& Name) {
  for (const TOptionRule& R : OptionRules)
    if (Name == R.Long || (R.Short && Name == R.Short)) return &R;
  return nullptr;
}

TCommandLine ParseCommandLine(const std::vector<std::string>& Args) {
  TCommandLine C;
  // Keeps the first mistake while parsing goes on, so a later --quiet still counts.
  const auto Mistake = [&C](const std::string& Text) {
    if (C.Error.empty()) C.Error = Text;
  };
  bool Options = true;
  for (size_t i = 0; i < Args.size(); ++i) {
    const std::string& A = Args[i];
    if (!Options || A.size() < 2 || A[0] != '-') {
      C.Files.push_back(A);
      C.Arguments = true;
      continue;
    }
    if (A == "--") {
      Options = false;
      C.Arguments = true;
      continue;
    }
    // "--name=VALUE" for options with a value; a valueless one never has "=".
    const size_t Eq = A.find('=');
    // Without "=", Eq is npos and substr gives the whole argument; "--surface=Top" is looked up as
    // "--surface".
    const TOptionRule* Rule = FindOption(A.substr(0, Eq));
    if (Rule && Eq != std::string::npos && !Rule->TakesValue) Rule = nullptr;
    if (!Rule || !Rule->OnlyOutput) C.Arguments = true;
    if (!Rule) {
      Mistake("Unknown option " + A);
    } else if (!Rule->TakesValue) {
      Rule->Apply(C, std::string());
    } else if (Eq != std::string::npos) {
      Rule->Apply(C, A.substr(Eq + 1));
    } else if (i + 1 < Args.size()) {
      // The value is taken whatever it looks like, even "-q" or "--"; advancing i keeps it from
      // being read again as an argument.
      Rule->Apply(C, Args[++i]);
    } else {
      Mistake(Rule->NeedsValue);
    }
  }
  // A bare "-v" leaves Arguments false and so is no mistake: Convert answers it with the short
  // usage and status 0.
  if (C.Error.empty() && !C.Help && !C.Version && C.Files.empty() && C.Arguments)
    C.Error = "No input file named";
  return C;
}

struct TFileCloser {
  void operator()(std::FILE* F) const { std::fclose(F); }
};

// Opens the input and tells what file it is. The text is read twice and by offset: a
// folder, pipe or device cannot be.
std::unique_ptr<std::FILE, TFileCloser> OpenInput(const std::string& Name, struct stat& St) {
  return std::unique_ptr<std::FILE, TFileCloser>(OpenRegularForReading(Name, &St));
}

}  // namespace

// REQUIRES: at least one name in Args. A given output name loses its extension too: "out.dat"
// becomes "out.kvx".
std::string OutputFileName(const std::vector<std::string>& Args) {
  std::string Name = Args.size() >= 2 ? Args[1] : Args[0];
  const size_t Slash = Name.rfind('/');
  const size_t Dot = Name.rfind('.');
  // A dot counts only in the last path component: "a.b/top" gives "a.b/top.kvx", and "a.b/top.txt"
  // the same.
  if (Dot != std::string::npos && (Slash == std::string::npos || Dot > Slash)) Name.erase(Dot);
  return Name + ".kvx";
}

std::unique_ptr<conv::TKelvaneTINModel> BuildModelFromText(TCoordReader& Reader,
                                                           const std::string& InputName,
                                                           std::ostream& Out,
                                                           std::int64_t PieceLength) {
  Reader.ScanForLineMode();
  auto Model = TTextPasses(Reader, PieceLength).Run(Out);
  if (!Model) return nullptr;
  return FinishModel(std::move(Model), InputName, Out);
}

std::unique_ptr<conv::TKelvaneTINModel> FinishModel(std::unique_ptr<conv::TKelvaneTINModel> Model,
                                                    const std::string& InputName,
                                                    std::ostream& Out) {
  if (Model->Triangles.Count() == 0) {
    Out << "No triangles found in " << InputName << "; nothing written\n";
    return nullptr;
  }
  Model->BuildNeighbours();
  Model->BuildEdges();
  Model->BuildStartPoints();
  return Model;
}

namespace {

int Convert(const TCommandLine& Command, std::ostream& Out) {
  // With a mistake on the line, --version falls through to the error and usage below.
  if (Command.Version && Command.Error.empty()) {
    Out << "CoordsToKVX " << KVX_VERSION_TEXT << '\n';
    return 0;
  }
  Out << "ASCII to Kelvane KVX Converter\n";
  if (!Command.Arguments || Command.Help || !Command.Error.empty()) {
    if (!Command.Error.empty()) Out << Command.Error << '\n';
    for (const char* Line : UsageLines) Out << Line << '\n';
    if (Command.Arguments)
      for (const char* Line : OptionLines) Out << Line << '\n';
    return Command.Error.empty() ? 0 : 1;
  }
  const TConversionOptions& Options = Command.Conversion;
  try {
    // Files has an entry here: the parser turns a line with arguments but no file into an error
    // unless help or version is asked for, and those have returned.
    const std::string& InputName = Command.Files[0];
    const std::string OutputName = OutputFileName(Command.Files);
    std::unique_ptr<conv::TKelvaneTINModel> Model;
    // Declared outside the block because the output file is given it again after the input is
    // closed.
    struct stat InputFile;
    {
      auto Input = OpenInput(InputName, InputFile);
      // Before the long work: an output that cannot replace (the input itself, a folder
      // or a device) is refused at once.
      TSafeOutputFile::Check(OutputName, &InputFile);
      Model = BuildModelFromOpenFile(Input.get(), InputName, Out, Command.Surface);
    }
    if (!Model) return 1;
    TSafeOutputFile Output(OutputName, &InputFile);
    TBufferedWriteStream Buffered(Output.Stream());
    Model->SaveToStream(Buffered);
    // The buffer must be emptied before Commit, or its last bytes would miss the file. An
    // exception before Commit skips it and the success message.
    Buffered.Flush();
    Output.Commit();
    Out << Model->Header.NumberOfTriangles << " triangles written to " << OutputName << '\n';
    if (Options.Summary)
      Out << ConversionSummaryText(*Model, Model->Vertices.PositionsAdded()) << '\n';
    return 0;
  } catch (const std::bad_alloc&) {
    // bad_alloc is a std::exception too, so its handler has to come first to give this text.
    Out << "Out of memory\n";
    return 1;
  } catch (const std::exception& E) {
    Out << E.what() << '\n';
    return 1;
  }
}

}  // namespace

int RunCoordsToKVX(const std::vector<std::string>& Args, std::ostream& Out) {
  const TCommandLine Command = ParseCommandLine(Args);
  // Parsing comes before Convert, so Quiet is known before the first message; a bad command line
  // returns 1 and still shows its error.
  if (Command.Conversion.Quiet)
    return RunQuietly(Out, [&](std::ostream& O) { return Convert(Command, O); });
  return Convert(Command, Out);
}
