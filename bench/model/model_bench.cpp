// The viewer model's speed on one KVX file, each figure a ratio against a measurement
// of the same run:
//   load      LoadFromFile (read, decode, build elements, number, index) against a bare
//             baseline that reads the same bytes and decodes every field into flat arrays
//   index     building the search index against the load
//   find      FindTriangle (index) against FindTriangleLinear, at random plan points
//   health    CheckModel against the load
//   model_bench FILE [REPEATS]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "BenchTiming.h"
#include "HealthRules.h"
#include "KVXFormat.h"
#include "TINModel.h"

namespace {

// The baseline: the same bytes decoded field by field into flat arrays, no checks.
struct TFlatModel {
  std::vector<double> X, Y, Z, StartX, StartY;
  std::vector<std::int32_t> Corners, Neighbours, Edges, StartTriangles;
};

void DecodeFlat(const char* File, TFlatModel& F) {
  const std::vector<std::uint8_t> B = ReadWholeFile(File);
  TKVXFileHeader H;
  std::memcpy(&H, B.data(), sizeof H);
  const int CW = H.VertexCoordinateSize, ZW = H.VertexValueSize;
  const int VW = H.VertexNumberSize, TW = H.TriangleNumberSize;
  const int CB = kvx::RealBytes(CW), VB = kvx::NumberBytes(VW), TB = kvx::NumberBytes(TW);
  const size_t NV = static_cast<size_t>(H.NumberOfVertices);
  const size_t NT = static_cast<size_t>(H.NumberOfTriangles);
  F.X.resize(NV);
  F.Y.resize(NV);
  F.Z.resize(NV);
  const std::uint8_t* P = B.data() + H.StartOffsetOfVertices;
  for (size_t i = 0; i < NV; ++i, P += H.VertexRecordSize) {
    F.Y[i] = kvx::DecodeReal(P, CW) + H.NorthingOffsetValue;
    F.X[i] = kvx::DecodeReal(P + CB, CW) + H.EastingOffsetValue;
    F.Z[i] = kvx::DecodeReal(P + 2 * CB, ZW);
  }
  F.Corners.resize(3 * NT);
  F.Neighbours.resize(3 * NT);
  P = B.data() + H.StartOffsetOfTriangles;
  for (size_t i = 0; i < NT; ++i, P += H.TriangleRecordSize)
    for (int k = 0; k < 3; ++k) {
      F.Corners[3 * i + k] = kvx::DecodeNumber(P + k * VB, VW);
      F.Neighbours[3 * i + k] = kvx::DecodeNumber(P + 3 * VB + k * TB, TW);
    }
  F.Edges.resize(static_cast<size_t>(H.NumberOfEdgeRecords));
  P = B.data() + H.StartOffsetOfEdgeList;
  for (auto& E : F.Edges) {
    E = kvx::DecodeNumber(P, TW);
    P += H.EdgeRecordSize;
  }
  const size_t NS = static_cast<size_t>(H.NumberOfStartPoints);
  F.StartX.resize(NS);
  F.StartY.resize(NS);
  F.StartTriangles.resize(NS);
  P = B.data() + H.StartOffsetOfStartPoints;
  for (size_t i = 0; i < NS; ++i, P += H.StartPointRecordSize) {
    F.StartY[i] = kvx::DecodeReal(P, CW) + H.NorthingOffsetValue;
    F.StartX[i] = kvx::DecodeReal(P + CB, CW) + H.EastingOffsetValue;
    F.StartTriangles[i] = kvx::DecodeNumber(P + 2 * CB, TW);
  }
}

// Counts rows without keeping them.
class TCountRows : public THealthCheckReceiver {
 public:
  void AddProblemRow(const std::string&, const std::string&) override { ++Rows; }
  void AddEntityProblem(THealthEntityKind, int, const std::string&, TTriangle*) override { ++Rows; }
  int Rows = 0;
};
}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: model_bench FILE [REPEATS]\n");
    return 2;
  }
  const char* File = argv[1];
  const int Repeats = argc > 2 ? std::atoi(argv[2]) : 5;

  const double Base = BestSeconds(Repeats, [&] {
    TFlatModel F;
    DecodeFlat(File, F);
  });
  // The viewer reloads one model object: every load after the first also frees the
  // previous elements.
  TKelvaneTINModel M;
  const double First = BestSeconds(1, [&] { M.LoadFromFile(File); });
  const double Load = BestSeconds(Repeats, [&] { M.LoadFromFile(File); });
  const double Index = BestSeconds(Repeats, [&] { M.BuildIndex(); });
  const int NT = M.Triangles().Count();

  double MinX, MinY, MinZ, MaxX, MaxY, MaxZ;
  M.Vertices().GetExtents(MinX, MinY, MinZ, MaxX, MaxY, MaxZ);
  std::mt19937_64 Rng(1);
  std::uniform_real_distribution<double> U(-0.02, 1.02);
  std::vector<std::pair<double, double>> Points(200000);
  for (auto& P : Points) P = {MinX + U(Rng) * (MaxX - MinX), MinY + U(Rng) * (MaxY - MinY)};
  long Found = 0;
  double Z = 0;
  const double FindAll = BestSeconds(Repeats, [&] {
    for (const auto& P : Points) Found += M.FindTriangle(P.first, P.second, Z) != nullptr;
  });
  const double Find = FindAll / static_cast<double>(Points.size());
  const int LinearCount = 20;
  const double LinearAll = BestSeconds(2, [&] {
    for (int i = 0; i < LinearCount; ++i)
      Found += M.FindTriangleLinear(Points[i].first, Points[i].second, Z) != nullptr;
  });
  const double Linear = LinearAll / LinearCount;
  // The two answer alike on every point timed here.
  for (int i = 0; i < LinearCount; ++i) {
    double Z1 = 0, Z2 = 0;
    if (M.FindTriangle(Points[i].first, Points[i].second, Z1) !=
        M.FindTriangleLinear(Points[i].first, Points[i].second, Z2)) {
      std::fprintf(stderr, "index and scan disagree\n");
      return 1;
    }
  }
  int Rows = 0;
  const double Health = BestSeconds(Repeats, [&] {
    TCountRows R;
    Rows = CheckModel(M.Header(), M, R);
  });

  std::printf(
      "%d triangles, %d vertices, %.1f MB file; %d health rows; index %d levels, %d irregular\n",
      NT, M.Vertices().Count(), static_cast<double>(M.Header().StartOffsetOfStartPoints) / 1e6,
      Rows, M.Index().LevelCount(), M.Index().IrregularCount());
  std::printf("%-34s %12s %12s %10s %8s\n", "measure", "value", "against", "ratio", "target");
  std::printf("%-34s %10.1fms %10.1fms %10.2f %8s\n", "load / flat baseline", Load * 1e3,
              Base * 1e3, Load / Base, "<= 3");
  std::printf("%-34s %10.1fms %10.1fms %10.2f %8s\n", "first load / flat baseline", First * 1e3,
              Base * 1e3, First / Base, "");
  std::printf("%-34s %10.1fms %10.1fms %10.2f %8s\n", "index build / load", Index * 1e3, Load * 1e3,
              Index / Load, "<= 0.5");
  std::printf("%-34s %10.0fns %10.0fns %10.0f %8s\n", "linear scan / FindTriangle", Linear * 1e9,
              Find * 1e9, Linear / Find, ">= 1000");
  std::printf("%-34s %10.1fms %10.1fms %10.2f %8s\n", "health check / load", Health * 1e3,
              Load * 1e3, Health / Load, "< 3");
  return Found < 0;
}
