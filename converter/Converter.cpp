#include "Converter.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

#include "ConversionSummary.h"
#include "CoordReader.h"
#include "KVXModel.h"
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

struct TFileCloser {
  void operator()(std::FILE* F) const { std::fclose(F); }
};

// Opens the input and tells what file it is. The text is read twice and by offset: a
// folder, pipe or device cannot be.
std::unique_ptr<std::FILE, TFileCloser> OpenInput(const std::string& Name, struct stat& St) {
  return std::unique_ptr<std::FILE, TFileCloser>(OpenRegularForReading(Name, &St));
}

}  // namespace

std::string OutputFileName(const std::vector<std::string>& Args) {
  std::string Name = Args.size() >= 2 ? Args[1] : Args[0];
  const size_t Slash = Name.rfind('/');
  const size_t Dot = Name.rfind('.');
  if (Dot != std::string::npos && (Slash == std::string::npos || Dot > Slash)) Name.erase(Dot);
  return Name + ".kvx";
}

std::unique_ptr<conv::TKelvaneTINModel> BuildModelFromText(TCoordReader& Reader,
                                                           const std::string& InputName,
                                                           std::ostream& Out,
                                                           std::int64_t PieceLength,
                                                           long long* CornersRead) {
  Reader.ScanForLineMode();
  TTextPasses Passes(Reader, PieceLength);
  auto Model = Passes.Run(Out);
  if (CornersRead) *CornersRead = Passes.CornersRead();
  if (!Model) return nullptr;

  if (Model->Triangles.Count() == 0) {
    Out << "No triangles found in " << InputName << "; nothing written\n";
    return nullptr;
  }
  Model->BuildNeighbours();
  Model->BuildEdges();
  Model->BuildStartPoints();
  return Model;
}

int RunCoordsToKVX(const std::vector<std::string>& AllArgs, std::ostream& Out) {
  TConversionOptions Options;
  const std::vector<std::string> Args = TakeConversionOptions(AllArgs, Options);
  if (Options.Quiet)
    return RunQuietly(Out, [&](std::ostream& O) { return RunCoordsToKVX(Args, O); });
  Out << "ASCII to Kelvane KVX Converter\n";
  if (Args.empty()) {
    for (const char* Line : UsageLines) Out << Line << '\n';
    return 0;
  }
  try {
    const std::string& InputName = Args[0];
    const std::string OutputName = OutputFileName(Args);
    std::unique_ptr<conv::TKelvaneTINModel> Model;
    struct stat InputFile;
    long long CornersRead = 0;
    {
      auto Input = OpenInput(InputName, InputFile);
      // Before the long work: an output that cannot replace (the input itself, a folder
      // or a device) is refused at once.
      TSafeOutputFile::Check(OutputName, &InputFile);
      TCoordReader Reader(Input.get());
      Model = BuildModelFromText(Reader, InputName, Out, -1, &CornersRead);
    }
    if (!Model) return 1;
    TSafeOutputFile Output(OutputName, &InputFile);
    TBufferedWriteStream Buffered(Output.Stream());
    Model->SaveToStream(Buffered);
    Buffered.Flush();
    Output.Commit();
    Out << Model->Header.NumberOfTriangles << " triangles written to " << OutputName << '\n';
    if (Options.Summary) Out << ConversionSummaryText(*Model, CornersRead) << '\n';
    return 0;
  } catch (const std::bad_alloc&) {
    Out << "Out of memory\n";
    return 1;
  } catch (const std::exception& E) {
    Out << E.what() << '\n';
    return 1;
  }
}
