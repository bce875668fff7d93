#include "Converter.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "CoordReader.h"
#include "KVXModel.h"
#include "SafeFile.h"

namespace {

constexpr double CoincidenceTolerance = 0.001;
constexpr size_t BatchSize = 64;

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

std::unique_ptr<std::FILE, TFileCloser> OpenInput(const std::string& Name) {
  std::FILE* F = std::fopen(Name.c_str(), "rb");
  if (F == nullptr) {
    const int Err = errno;
    throw EFOpenError("Cannot open file \"" + Name + "\". " +
                      (Err == ENOENT ? std::string("File not found") : std::strerror(Err)));
  }
  return std::unique_ptr<std::FILE, TFileCloser>(F);
}

// Reads the three numbers of a corner and the rest of its line.
bool ReadCorner(TCoordReader& R, double& Y, double& X, double& Z) {
  const bool Ok = R.ReadNumber(Y) && R.ReadNumber(X) && R.ReadNumber(Z);
  if (Ok) R.SkipLine();
  return Ok;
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
                                                           std::ostream& Out) {
  Reader.ScanForLineMode();

  // First pass: validate every corner line and measure the plan extents.
  double MinY = 1e99, MinX = 1e99, MaxY = -1e99, MaxX = -1e99;
  long long Line = 0, Corners = 0;
  while (!Reader.AtEnd()) {
    ++Line;
    if (Reader.LineIsEmpty()) {
      Reader.SkipLine();
      continue;
    }
    double Y, X, Z;
    if (!ReadCorner(Reader, Y, X, Z)) {
      Out << "Error reading line " << Line << '\n';
      return nullptr;
    }
    if (Y < MinY) MinY = Y;
    if (Y > MaxY) MaxY = Y;
    if (X < MinX) MinX = X;
    if (X > MaxX) MaxX = X;
    ++Corners;
  }

  auto Model = std::make_unique<conv::TKelvaneTINModel>();
  const int Expected = Corners > 0x3FFFFFFF ? 0x3FFFFFFF : static_cast<int>(Corners);
  Model->Vertices.SetUpIndex(Expected, CoincidenceTolerance, MaxY, MaxX, MinY, MinX);

  // Second pass: feed the corners into the model, three to a triangle. Corners go in
  // batches, so that the index can fetch what each will compare with before the batch is
  // merged in order (input order decides everything, as one at a time would).
  Reader.Rewind();
  struct TPending {
    long long Line;  // an empty line's number, or 0 for a corner
    double Y, X, Z;
  };
  std::vector<TPending> Batch;
  Batch.reserve(BatchSize);
  int k = 0;
  int V[3];
  auto Merge = [&]() -> bool {
    conv::TKVXVertices& Vertices = Model->Vertices;
    for (const TPending& P : Batch)
      if (P.Line == 0) Vertices.PrefetchSlot(P.X, P.Y);
    for (const TPending& P : Batch)
      if (P.Line == 0) Vertices.PrefetchCandidate(P.X, P.Y);
    for (const TPending& P : Batch) {
      if (P.Line != 0) {
        if (k != 0) {
          Out << "Expected coordinates at line " << P.Line << '\n';
          return false;
        }
        continue;
      }
      V[k++] = Vertices.AddVertex(P.X, P.Y, P.Z);
      if (k == 3) {
        Model->Triangles.AddTriangle(V[0], V[1], V[2]);
        k = 0;
      }
    }
    Batch.clear();
    return true;
  };
  Line = 0;
  while (!Reader.AtEnd()) {
    ++Line;
    if (Reader.LineIsEmpty()) {
      Batch.push_back({Line, 0, 0, 0});
      Reader.SkipLine();
    } else {
      double Y, X, Z;
      if (!ReadCorner(Reader, Y, X, Z)) {
        // Only when the file changed after the first pass.
        if (!Merge()) return nullptr;
        Out << "Error reading line " << Line << '\n';
        return nullptr;
      }
      Batch.push_back({0, Y, X, Z});
    }
    if (Batch.size() == BatchSize && !Merge()) return nullptr;
  }
  if (!Merge()) return nullptr;

  if (Model->Triangles.Count() == 0) {
    Out << "No triangles found in " << InputName << "; nothing written\n";
    return nullptr;
  }
  Model->BuildNeighbours();
  Model->BuildEdges();
  Model->BuildStartPoints();
  return Model;
}

int RunCoordsToKVX(const std::vector<std::string>& Args, std::ostream& Out) {
  Out << "ASCII to Kelvane KVX Converter\n";
  if (Args.empty()) {
    for (const char* Line : UsageLines) Out << Line << '\n';
    return 0;
  }
  try {
    const std::string& InputName = Args[0];
    std::unique_ptr<conv::TKelvaneTINModel> Model;
    {
      auto Input = OpenInput(InputName);
      TCoordReader Reader(Input.get());
      Model = BuildModelFromText(Reader, InputName, Out);
    }
    if (!Model) return 1;
    const std::string OutputName = OutputFileName(Args);
    TSafeOutputFile Output(OutputName);
    Model->SaveToStream(Output.Stream());
    Output.Commit();
    Out << Model->Header.NumberOfTriangles << " triangles written to " << OutputName << '\n';
    return 0;
  } catch (const std::bad_alloc&) {
    Out << "Out of memory\n";
    return 1;
  } catch (const std::exception& E) {
    Out << E.what() << '\n';
    return 1;
  }
}
