#include "KVXModel.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "Parallel.h"
#include "Utils.h"

namespace conv {

// ---- vertices ----

void TKVXVertex::WriteToStream(TStream& Stream, const TKVXFileHeader& H) const {
  WriteReal(Stream, H.VertexCoordinateSize, Y - H.NorthingOffsetValue);
  WriteReal(Stream, H.VertexCoordinateSize, X - H.EastingOffsetValue);
  WriteReal(Stream, H.VertexValueSize, Z);
}

void TKVXVertices::SetUpIndex(int ExpectedCount, double Tolerance, double /*MaxY*/, double /*MaxX*/,
                              double /*MinY*/, double /*MinX*/) {
  FIndex.SetUp(ExpectedCount, Tolerance, Count());
  // Vertices that already exist are indexed again.
  for (int n = 1; n <= Count(); ++n) {
    const TKVXVertex* V = VertexByNumber(n);
    FIndex.Append(V->X, V->Y, V->Z);
  }
}

int TKVXVertices::AddVertex(double X, double Y, double Z) {
  if (!FIndex.IsSetUp()) SetUpIndex(0, FIndex.Tolerance(), 0, 0, 0, 0);
  const int N = FIndex.Add(X, Y, Z);
  ++FPositionsAdded;
  if (N > Count()) Add(new TKVXVertex(X, Y, Z));
  return N;
}

void TKVXVertices::AddVertices(const TPosition* P, size_t N, std::int32_t* Numbers) {
  if (!FIndex.IsSetUp()) SetUpIndex(0, FIndex.Tolerance(), 0, 0, 0, 0);
  FIndex.Add(P, N, Numbers);
  FPositionsAdded += static_cast<long long>(N);
  // The index numbered the new positions on from the last vertex.
  for (size_t i = 0; i < N; ++i)
    if (Numbers[i] > Count()) Add(new TKVXVertex(P[i].X, P[i].Y, P[i].Z));
}

void TKVXVertices::GetExtents(double& MinX, double& MinY, double& MinZ, double& MaxX, double& MaxY,
                              double& MaxZ) const {
  // Coordinates beyond 1e99 count too; with no vertex they read 1e99 and -1e99.
  TExtents E;
  for (int i = 0; i < Count(); ++i) {
    const auto* V = static_cast<const TKVXVertex*>(Items(i));
    E.Add(V->X, V->Y, V->Z);
  }
  E.Finish();
  MinX = E.MinX, MinY = E.MinY, MinZ = E.MinZ;
  MaxX = E.MaxX, MaxY = E.MaxY, MaxZ = E.MaxZ;
}

void TKVXVertices::WriteToStream(TStream& Stream, const TKVXFileHeader& Header) const {
  for (int i = 0; i < Count(); ++i)
    static_cast<const TKVXVertex*>(Items(i))->WriteToStream(Stream, Header);
}

// ---- triangles ----

namespace {
// The sum first, as always; only where it overflows are the thirds summed, kept within
// the corners, whose mean is always finite.
double MeanOfThree(double A, double B, double C) {
  const double Mean = (A + B + C) / 3;
  if (std::isfinite(Mean) || !std::isfinite(A) || !std::isfinite(B) || !std::isfinite(C))
    return Mean;
  return std::clamp(A / 3 + B / 3 + C / 3, std::min({A, B, C}), std::max({A, B, C}));
}

// The middle of two extents; halves are summed only where the sum overflows.
double Middle(double Min, double Max) {
  const double M = (Min + Max) / 2;
  return std::isfinite(M) || !std::isfinite(Min) || !std::isfinite(Max) ? M : Min / 2 + Max / 2;
}
}  // namespace

void TKVXTriangle::GetCentroid(const TKVXVertices& Vertices, double& X, double& Y,
                               double& Z) const {
  const TKVXVertex* A = Vertices.VertexByNumber(VertexNumber[0]);
  const TKVXVertex* B = Vertices.VertexByNumber(VertexNumber[1]);
  const TKVXVertex* C = Vertices.VertexByNumber(VertexNumber[2]);
  X = MeanOfThree(A->X, B->X, C->X);
  Y = MeanOfThree(A->Y, B->Y, C->Y);
  Z = MeanOfThree(A->Z, B->Z, C->Z);
}

void TKVXTriangle::WriteToStream(TStream& Stream, const TKVXFileHeader& H) const {
  for (std::int32_t V : VertexNumber) WriteNumber(Stream, V, H.VertexNumberSize);
  for (std::int32_t N : NeighbourNumber) WriteNumber(Stream, N, H.TriangleNumberSize);
}

void TKVXTriangles::AddTriangle(int V1, int V2, int V3) {
  if (V1 == V2 || V2 == V3 || V1 == V3) return;
  Add(new TKVXTriangle(V1, V2, V3));
}

void TKVXTriangles::WriteToStream(TStream& Stream, const TKVXFileHeader& Header) const {
  for (int i = 0; i < Count(); ++i)
    static_cast<const TKVXTriangle*>(Items(i))->WriteToStream(Stream, Header);
}

void TKVXEdges::WriteToStream(TStream& Stream, const TKVXFileHeader& Header) const {
  for (int n = 1; n <= Count(); ++n)
    WriteNumber(Stream, EdgeByNumber(n), Header.TriangleNumberSize);
}

// ---- start points ----

void TKVXStartPoint::WriteToStream(TStream& Stream, const TKVXFileHeader& H) const {
  WriteReal(Stream, H.VertexCoordinateSize, Y - H.NorthingOffsetValue);
  WriteReal(Stream, H.VertexCoordinateSize, X - H.EastingOffsetValue);
  WriteNumber(Stream, TriangleNumber, H.TriangleNumberSize);
}

void TKVXStartPoints::WriteToStream(TStream& Stream, const TKVXFileHeader& Header) const {
  for (int i = 0; i < Count(); ++i)
    static_cast<const TKVXStartPoint*>(Items(i))->WriteToStream(Stream, Header);
}

// ---- the model ----

TKelvaneTINModel::TKelvaneTINModel() = default;

void TKelvaneTINModel::BuildNeighbours() {
  const int NV = Vertices.Count();
  const int NT = Triangles.Count();
  if (NT == 0) return;
  // Work is spread over the cores in blocks of triangles, or in ranges of vertices for
  // the two passes that write per-vertex data.
  constexpr int Block = 1 << 16;
  const size_t Blocks = static_cast<size_t>((NT + Block - 1) / Block);
  auto ForBlocks = [&](auto&& Body) {
    RunTasks(Blocks, [&](size_t b) {
      const int From = static_cast<int>(b) * Block;
      Body(From, std::min(NT, From + Block));
    });
  };
  // A thread costs more to start than a small model takes to link: one part per block
  // of triangles, up to one per core.
  const int Parts = static_cast<int>(std::min<size_t>(TaskThreads(), Blocks));
  auto ForVertexRanges = [&](auto&& Body) {
    RunTasks(static_cast<size_t>(Parts), [&](size_t p) {
      const auto Lo = static_cast<std::int32_t>(std::int64_t{NV} * static_cast<int>(p) / Parts) + 1;
      const auto Hi =
          static_cast<std::int32_t>(std::int64_t{NV} * (static_cast<int>(p) + 1) / Parts) + 1;
      Body(Lo, Hi);
    });
  };

  // The corners of every triangle, flat: the passes below read them many times.
  const size_t NC = static_cast<size_t>(NT) * 3;
  THugeBuffer<std::int32_t> Corner(NC);
  ForBlocks([&](int From, int To) {
    for (int t = From; t < To; ++t) {
      const std::int32_t* V = static_cast<const TKVXTriangle*>(Triangles.Items(t))->VertexNumber;
      std::copy(V, V + 3, &Corner[static_cast<size_t>(t) * 3]);
    }
  });
  auto Corners = [&](int t) { return &Corner[static_cast<size_t>(t) * 3]; };

  // Per-vertex triangle lists, stored flat: the triangles of vertex v are
  // List[Start[v - 1] .. Start[v] - 1], in ascending triangle order, each with the
  // triangle's two other corners. Input order touches vertices anywhere, so the passes
  // fetch a few triangles ahead. Every thread reads all triangles but writes only for
  // the vertices of its range.
  constexpr int Ahead = 32;
  THugeVector<std::int32_t> Start(static_cast<size_t>(NV) + 1, 0);
  ForVertexRanges([&](std::int32_t Lo, std::int32_t Hi) {
    for (int t = 0; t < NT; ++t) {
      if (t + Ahead < NT)
        for (int k = 0; k < 3; ++k) __builtin_prefetch(&Start[Corners(t + Ahead)[k]]);
      for (int k = 0; k < 3; ++k) {
        const std::int32_t V = Corners(t)[k];
        if (V >= Lo && V < Hi) ++Start[V];
      }
    }
  });
  for (int v = 1; v <= NV; ++v) Start[v] += Start[v - 1];
  struct TUse {
    std::int32_t Triangle, Next, Previous;  // the corners after and before the vertex
  };
  THugeBuffer<TUse> List(NC);  // every entry is written below
  {
    THugeBuffer<std::int32_t> Fill(static_cast<size_t>(NV));
    std::copy(Start.begin(), Start.end() - 1, Fill.data());
    ForVertexRanges([&](std::int32_t Lo, std::int32_t Hi) {
      for (int t = 0; t < NT; ++t) {
        if (t + Ahead < NT)
          for (int k = 0; k < 3; ++k) {
            const std::int32_t A = Corners(t + Ahead)[k];
            if (A >= Lo && A < Hi) __builtin_prefetch(&List[static_cast<size_t>(Fill[A - 1])]);
          }
        const std::int32_t* V = Corners(t);
        for (int k = 0; k < 3; ++k)
          if (V[k] >= Lo && V[k] < Hi)
            List[static_cast<size_t>(Fill[V[k] - 1]++)] =
                TUse{t + 1, V[(k + 1) % 3], V[(k + 2) % 3]};
      }
    });
  }
  // Across side (a, b) of triangle t lies the first triangle other than t in a's list
  // that also uses b. One walk through a's list finds both sides at a; one through b's
  // finds the third.
  ForBlocks([&](int From, int To) {
    for (int t = From; t < To; ++t) {
      // Fetch the list bounds of the corners 32 triangles ahead, the lists 16 ahead.
      if (t + 32 < To)
        for (int k = 0; k < 2; ++k) __builtin_prefetch(&Start[Corners(t + 32)[k] - 1]);
      if (t + 16 < To)
        for (int k = 0; k < 2; ++k) __builtin_prefetch(List.data() + Start[Corners(t + 16)[k] - 1]);
      const std::int32_t* V = Corners(t);
      const std::int32_t A = V[0], B = V[1], C = V[2];
      const std::int32_t Self = t + 1;
      std::int32_t AB = -1, BC = -1, CA = -1;
      for (const TUse *U = List.data() + Start[A - 1], *End = List.data() + Start[A];
           U != End && (AB < 0 || CA < 0); ++U) {
        if (U->Triangle == Self) continue;
        if (AB < 0 && (U->Next == B || U->Previous == B)) AB = U->Triangle;
        if (CA < 0 && (U->Next == C || U->Previous == C)) CA = U->Triangle;
      }
      for (const TUse *U = List.data() + Start[B - 1], *End = List.data() + Start[B]; U != End; ++U)
        if (U->Triangle != Self && (U->Next == C || U->Previous == C)) {
          BC = U->Triangle;
          break;
        }
      std::int32_t* N = static_cast<TKVXTriangle*>(Triangles.Items(t))->NeighbourNumber;
      N[0] = AB;
      N[1] = BC;
      N[2] = CA;
    }
  });
}

void TKelvaneTINModel::BuildEdges() {
  Edges.Clear();
  for (int t = 0; t < Triangles.Count(); ++t)
    if (static_cast<const TKVXTriangle*>(Triangles.Items(t))->HasOpenSide()) Edges.Add(t + 1);
}

void TKelvaneTINModel::BuildStartPoints() {
  StartPoints.FreeAll();
  const int T = Triangles.Count();
  if (T < 1) return;  // nothing to place a start point in
  // Halves round to even, as the default rounding mode does.
  int k = static_cast<int>(std::nearbyint(std::sqrt(static_cast<double>(T)) / 2));
  if (k < 1) k = 1;
  if (k > 50) k = 50;
  const int Half = (T / k) / 2;
  for (int i = 1; i <= k; ++i) {
    const int t = static_cast<int>(static_cast<std::int64_t>(T) * i / k) - Half;
    double X, Y, Z;
    Triangles.TriangleByNumber(t)->GetCentroid(Vertices, X, Y, Z);
    StartPoints.AddObject(new TKVXStartPoint(t, Y, X));
  }
}

void TKelvaneTINModel::FillHeader(TKVXFileHeader& Header) const {
  std::memset(&Header, 0, sizeof Header);
  Header.FileMajorVersion = kvx::MajorVersion;
  Header.FileMinorVersion = kvx::MinorVersion;
  std::memcpy(Header.FileSignature, kvx::Signature, sizeof Header.FileSignature);
  std::strncpy(Header.DTMModelInternalName, ModelName.c_str(), kvx::NameSize - 1);
  Header.CoordinateUnits = Units;
  Header.VertexValueUnits = Units;
  Header.InterpolationMethod = kvx::InterpolationLinear;
  double MinX, MinY, MinZ, MaxX, MaxY, MaxZ;
  Vertices.GetExtents(MinX, MinY, MinZ, MaxX, MaxY, MaxZ);
  Header.MinimumNorthing = MinY;
  Header.MinimumEasting = MinX;
  Header.MaximumNorthing = MaxY;
  Header.MaximumEasting = MaxX;
  Header.EastingOffsetValue = Middle(MinX, MaxX);
  Header.NorthingOffsetValue = Middle(MinY, MaxY);
  const double PlanHalf = std::max(Header.MaximumEasting - Header.EastingOffsetValue,
                                   Header.MaximumNorthing - Header.NorthingOffsetValue);
  Header.VertexCoordinateSize = static_cast<std::uint8_t>(kvx::RealWidthFor(PlanHalf));
  Header.VertexValueSize =
      static_cast<std::uint8_t>(kvx::RealWidthFor(std::max(std::abs(MinZ), std::abs(MaxZ))));
  Header.VertexNumberSize = static_cast<std::uint8_t>(kvx::NumberWidthFor(Vertices.Count()));
  Header.TriangleNumberSize = static_cast<std::uint8_t>(kvx::NumberWidthFor(Triangles.Count()));
  Header.NumberOfVertices = Vertices.Count();
  Header.VertexRecordSize = static_cast<std::int16_t>(
      kvx::VertexRecordBytes(Header.VertexCoordinateSize, Header.VertexValueSize));
  Header.NumberOfTriangles = Triangles.Count();
  Header.TriangleRecordSize = static_cast<std::int16_t>(
      kvx::TriangleRecordBytes(Header.VertexNumberSize, Header.TriangleNumberSize));
  Header.NumberOfEdgeRecords = Edges.Count();
  Header.EdgeRecordSize =
      static_cast<std::int16_t>(kvx::EdgeRecordBytes(Header.TriangleNumberSize));
  Header.NumberOfStartPoints = StartPoints.Count();
  Header.StartPointRecordSize = static_cast<std::int16_t>(
      kvx::StartPointRecordBytes(Header.VertexCoordinateSize, Header.TriangleNumberSize));
}

namespace {
std::int64_t SizeOf(const TKVXFileHeader& H) {
  return kvx::HeaderSize + std::int64_t{H.NumberOfVertices} * H.VertexRecordSize +
         std::int64_t{H.NumberOfTriangles} * H.TriangleRecordSize +
         std::int64_t{H.NumberOfEdgeRecords} * H.EdgeRecordSize +
         std::int64_t{H.NumberOfStartPoints} * H.StartPointRecordSize;
}
}  // namespace

void TKelvaneTINModel::CheckFinite() const {
  auto Require = [](double Value, const char* What, int Number) {
    if (std::isfinite(Value)) return;
    std::string Message = std::string("Coordinates too large: ") + What;
    if (Number > 0) Message += " " + std::to_string(Number);
    throw Exception(Message + " is not finite");
  };
  const TKVXFileHeader& H = Header;
  // The vertices first, so that the message names the cause rather than its effect.
  for (int n = 1; n <= Vertices.Count(); ++n) {
    const TKVXVertex* V = Vertices.VertexByNumber(n);
    Require(V->Y, "the northing of vertex", n);
    Require(V->X, "the easting of vertex", n);
    Require(V->Z, "the elevation of vertex", n);
  }
  Require(H.MinimumNorthing, "the minimum northing", 0);
  Require(H.MinimumEasting, "the minimum easting", 0);
  Require(H.MaximumNorthing, "the maximum northing", 0);
  Require(H.MaximumEasting, "the maximum easting", 0);
  Require(H.NorthingOffsetValue, "the northing offset", 0);
  Require(H.EastingOffsetValue, "the easting offset", 0);
  for (int n = 1; n <= Vertices.Count(); ++n) {
    const TKVXVertex* V = Vertices.VertexByNumber(n);
    Require(V->Y - H.NorthingOffsetValue, "the stored northing of vertex", n);
    Require(V->X - H.EastingOffsetValue, "the stored easting of vertex", n);
  }
  for (int n = 1; n <= StartPoints.Count(); ++n) {
    const TKVXStartPoint* S = StartPoints.StartPointByNumber(n);
    Require(S->Y - H.NorthingOffsetValue, "the stored northing of start point", n);
    Require(S->X - H.EastingOffsetValue, "the stored easting of start point", n);
  }
}

std::int64_t TKelvaneTINModel::FileSize() const {
  TKVXFileHeader H;
  FillHeader(H);
  return SizeOf(H);
}

void TKelvaneTINModel::SaveToStream(TStream& Stream) {
  const std::int64_t P = Stream.Position();
  FillHeader(Header);
  // Offsets are 32-bit: refuse before writing anything rather than write wrapped ones.
  if (P + SizeOf(Header) > std::numeric_limits<std::int32_t>::max())
    throw Exception("The model is too large for a KVX file (over 2 GB)");
  CheckFinite();
  const char Zeros[kvx::HeaderSize] = {};
  Stream.WriteBuffer(Zeros, kvx::HeaderSize);
  Header.StartOffsetOfVertices = static_cast<std::int32_t>(Stream.Position());
  Vertices.WriteToStream(Stream, Header);
  Header.StartOffsetOfTriangles = static_cast<std::int32_t>(Stream.Position());
  Triangles.WriteToStream(Stream, Header);
  Header.StartOffsetOfEdgeList = static_cast<std::int32_t>(Stream.Position());
  Edges.WriteToStream(Stream, Header);
  Header.StartOffsetOfStartPoints = static_cast<std::int32_t>(Stream.Position());
  StartPoints.WriteToStream(Stream, Header);
  const std::int64_t E = Stream.Position();
  Stream.SetPosition(P);
  Stream.WriteBuffer(&Header, kvx::HeaderSize);
  Stream.SetPosition(E);
}

}  // namespace conv
