#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>

#include "KVXModel.h"

using namespace conv;

namespace {

// A model whose index covers the given plan box.
struct TFixture {
  TKelvaneTINModel M;
  explicit TFixture(int Expected = 100, double MinX = 0, double MinY = 0, double MaxX = 100,
                    double MaxY = 100) {
    M.Vertices.SetUpIndex(Expected, 0.001, MaxY, MaxX, MinY, MinX);
  }
  int V(double X, double Y, double Z = 0) { return M.Vertices.AddVertex(X, Y, Z); }
  void Finish() {
    M.BuildNeighbours();
    M.BuildEdges();
    M.BuildStartPoints();
  }
  std::vector<std::uint8_t> Save() {
    TMemoryStream S;
    M.SaveToStream(S);
    return S.Bytes();
  }
  const TKVXTriangle& T(int N) { return *M.Triangles.TriangleByNumber(N); }
};

template <class T>
T At(const std::vector<std::uint8_t>& B, size_t Offset) {
  T V;
  std::memcpy(&V, B.data() + Offset, sizeof V);
  return V;
}

}  // namespace

TEST(ConverterModel, CoincidenceIsABoxTestIncludingElevation) {
  struct Case {
    double DX, DY, DZ;
    bool Merged;
  } Cases[] = {
      {0.0005, 0, 0, true},
      {0.002, 0, 0, false},
      {0, 0.0009, 0, true},
      {0, -0.0011, 0, false},
      {0, 0, 0.01, false},
      {0, 0, -0.0011, false},
      {-0.0009, 0.0009, -0.0009, true},
  };
  for (const Case& C : Cases) {
    TFixture F(10, 500000, 4000000, 500100, 4000100);
    const int A = F.V(500012.345, 4000045.678, 101.5);
    const int B = F.V(500012.345 + C.DX, 4000045.678 + C.DY, 101.5 + C.DZ);
    EXPECT_EQ(A == B, C.Merged) << C.DX << " " << C.DY << " " << C.DZ;
    EXPECT_EQ(F.M.Vertices.Count(), C.Merged ? 1 : 2);
  }
}

TEST(ConverterModel, MergesWithTheLowestNumberedCoincidentVertexWhateverTheOrder) {
  // Vertices 1 and 2 are 0.0015 apart (two vertices); a third position within 0.001 of
  // both merges with vertex 1, and one within reach of vertex 2 only merges with 2.
  TFixture F;
  EXPECT_EQ(F.V(10.0000, 20, 5), 1);
  EXPECT_EQ(F.V(10.0015, 20, 5), 2);
  EXPECT_EQ(F.V(10.0008, 20, 5), 1);
  EXPECT_EQ(F.V(10.0024, 20, 5), 2);
  // The first vertex keeps its coordinates.
  EXPECT_EQ(F.M.Vertices.VertexByNumber(1)->X, 10.0);

  // Positions that straddle cell borders anywhere on the plane still find their vertex:
  // jittered copies of random points always merge back, however they are spread.
  TFixture G(4000, 500000, 4000000, 501000, 4001000);
  std::mt19937 Rng(3);
  std::uniform_real_distribution<double> Pos(0, 1000), Jit(-0.00045, 0.00045);
  std::vector<std::array<double, 3>> P;
  for (int i = 0; i < 1000; ++i) {
    P.push_back({500000 + Pos(Rng), 4000000 + Pos(Rng), 100 + Pos(Rng) / 10});
    ASSERT_EQ(G.V(P[i][0], P[i][1], P[i][2]), i + 1);
  }
  for (int i = 0; i < 1000; ++i) {
    P.push_back({P[i][0] + Jit(Rng), P[i][1] + Jit(Rng), P[i][2] + Jit(Rng)});
    ASSERT_EQ(G.V(P[1000 + i][0], P[1000 + i][1], P[1000 + i][2]), i + 1);
  }

  // Adding them all at once (fetching ahead, as the converter does) gives the numbers
  // one at a time gives, also where a copy follows its first position closely.
  std::vector<TPosition> Batch;
  for (int i = 0; i < 1000; ++i) {
    Batch.push_back({P[i][1], P[i][0], P[i][2]});
    Batch.push_back({P[1000 + i][1], P[1000 + i][0], P[1000 + i][2]});
  }
  for (const auto& Q : P) Batch.push_back({Q[1], Q[0], Q[2]});
  TFixture One(4000, 500000, 4000000, 501000, 4001000), All(4000, 500000, 4000000, 501000, 4001000);
  std::vector<std::int32_t> Expected, Numbers(Batch.size());
  for (const TPosition& Q : Batch) Expected.push_back(One.V(Q.X, Q.Y, Q.Z));
  All.M.Vertices.AddVertices(Batch.data(), Batch.size(), Numbers.data());
  EXPECT_EQ(Numbers, Expected);
  EXPECT_EQ(All.M.Vertices.Count(), 1000);
}

TEST(ConverterModel, AddingAfterTheIndexWasGivenBackStillMerges) {
  TFixture F;
  EXPECT_EQ(F.V(10, 20, 5), 1);
  EXPECT_EQ(F.V(30, 40, 6), 2);
  F.M.Vertices.ReleaseIndex();
  EXPECT_EQ(F.V(30.0004, 40, 6), 2);
  EXPECT_EQ(F.V(10, 20.0009, 5), 1);
  EXPECT_EQ(F.V(50, 50, 5), 3);
}

TEST(ConverterModel, AllPositionsOnOnePlanPointStillMerge) {
  TFixture F(9, 7, 7, 7, 7);  // zero extents
  EXPECT_EQ(F.V(7, 7, 1), 1);
  EXPECT_EQ(F.V(7, 7, 1.0005), 1);
  EXPECT_EQ(F.V(7, 7, 2), 2);
  EXPECT_EQ(F.V(7, 7, 2), 2);
}

TEST(ConverterModel, DegenerateTrianglesTakeNoNumber) {
  TFixture F;
  F.M.Triangles.AddTriangle(F.V(0, 0), F.V(1, 0), F.V(0, 1));
  F.M.Triangles.AddTriangle(F.V(5, 5), F.V(5.0004, 5), F.V(6, 5));  // two corners merge
  F.M.Triangles.AddTriangle(F.V(2, 2), F.V(2, 2), F.V(2, 2));
  F.M.Triangles.AddTriangle(F.V(1, 0), F.V(1, 1), F.V(0, 1));
  EXPECT_EQ(F.M.Triangles.Count(), 2);
  EXPECT_EQ(F.T(2).VertexNumber[0], 2);
  EXPECT_EQ(F.M.Vertices.Count(), 7);  // dropped triangles' vertices still count
  EXPECT_THROW(F.M.Triangles.TriangleByNumber(3), EListError);
  try {
    F.M.Vertices.VertexByNumber(0);
    FAIL();
  } catch (const EListError& E) {
    EXPECT_STREQ(E.what(), "List index out of bounds (TKVXVertices)");
  }
}

TEST(ConverterModel, NeighboursEdgesAndStartPoints) {
  TFixture F;
  const int A = F.V(0, 0), B = F.V(10, 0), C = F.V(0, 10), D = F.V(10, 10), E = F.V(20, 0);
  F.M.Triangles.AddTriangle(A, B, C);
  F.M.Triangles.AddTriangle(C, B, D);  // shares B-C, given the other way round
  F.M.Triangles.AddTriangle(B, E, D);
  F.M.Triangles.AddTriangle(D, B, A);  // a third triangle on side B-D... and A-B
  F.Finish();
  EXPECT_EQ(
      (std::array{F.T(1).NeighbourNumber[0], F.T(1).NeighbourNumber[1], F.T(1).NeighbourNumber[2]}),
      (std::array{4, 2, -1}));
  EXPECT_EQ(
      (std::array{F.T(2).NeighbourNumber[0], F.T(2).NeighbourNumber[1], F.T(2).NeighbourNumber[2]}),
      (std::array{1, 3, -1}));
  // Three triangles on B-D: 2 and 3 name each other, 4 names the lowest other one, 2.
  EXPECT_EQ(F.T(3).NeighbourNumber[2], 2);
  EXPECT_EQ(F.T(4).NeighbourNumber[0], 2);
  EXPECT_EQ(F.T(4).NeighbourNumber[1], 1);
  EXPECT_EQ(F.M.Edges.Count(), 4);
  for (int n = 1; n <= 4; ++n) EXPECT_EQ(F.M.Edges.EdgeByNumber(n), n);
  ASSERT_EQ(F.M.StartPoints.Count(), 1);  // round(sqrt(4) / 2) = 1
  EXPECT_EQ(F.M.StartPoints.StartPointByNumber(1)->TriangleNumber, 2);
}

TEST(ConverterModel, StartPointsSpreadOverTheNumbering) {
  struct Case {
    int Triangles;
    std::vector<int> Expected;
  } Cases[] = {
      {1, {1}},
      {2, {1}},  // round(0.707) = 1, half = 1: t = 2 - 1
      {100, {10, 30, 50, 70, 90}},
      {9, {2, 7}},  // k = round(1.5) = 2, halves to even; half = 2
  };
  for (const Case& C : Cases) {
    TFixture F(C.Triangles * 3 + 3, 0, 0, 1000, 10);
    for (int t = 0; t < C.Triangles; ++t)
      F.M.Triangles.AddTriangle(F.V(t, 0), F.V(t + 1, 0), F.V(t, 1));
    F.Finish();
    std::vector<int> Got;
    for (int n = 1; n <= F.M.StartPoints.Count(); ++n)
      Got.push_back(F.M.StartPoints.StartPointByNumber(n)->TriangleNumber);
    EXPECT_EQ(Got, C.Expected) << C.Triangles;
  }
  // The start point is the triangle's centroid.
  TFixture F;
  F.M.Triangles.AddTriangle(F.V(0, 0), F.V(3, 0), F.V(0, 6));
  F.Finish();
  EXPECT_DOUBLE_EQ(F.M.StartPoints.StartPointByNumber(1)->X, 1.0);
  EXPECT_DOUBLE_EQ(F.M.StartPoints.StartPointByNumber(1)->Y, 2.0);
}

TEST(ConverterModel, TenThousandTrianglesGiveFiftyStartPoints) {
  TFixture F(40000, 0, 0, 10001, 2);
  for (int t = 0; t < 10000; ++t) F.M.Triangles.AddTriangle(F.V(t, 0), F.V(t + 1, 0), F.V(t, 1));
  F.Finish();
  ASSERT_EQ(F.M.StartPoints.Count(), 50);
  EXPECT_EQ(F.M.StartPoints.StartPointByNumber(1)->TriangleNumber, 100);
  EXPECT_EQ(F.M.StartPoints.StartPointByNumber(2)->TriangleNumber, 300);
  EXPECT_EQ(F.M.StartPoints.StartPointByNumber(50)->TriangleNumber, 9900);
}

TEST(ConverterModel, SaveWritesEveryHeaderFieldAndRecord) {
  // Two triangles sharing a side, plus a vertex no triangle uses.
  TFixture F(12, 500000, 4000000, 500020, 4000010);
  const int A = F.V(500000, 4000000, 100.25), B = F.V(500010, 4000000, 101),
            C = F.V(500000, 4000010, 99.5), D = F.V(500010, 4000010, 100);
  F.V(500020, 4000005, 98);
  F.M.Triangles.AddTriangle(A, B, C);
  F.M.Triangles.AddTriangle(B, D, C);
  F.Finish();
  const auto Bytes = F.Save();

  EXPECT_EQ(Bytes[0], 1);
  EXPECT_EQ(Bytes[1], 0);
  EXPECT_EQ(std::memcmp(Bytes.data() + 2, "KVG TIN DTM FILE\0\0\0\0", 20), 0);
  for (int i = 22; i < 54; ++i) EXPECT_EQ(Bytes[i], 0) << i;  // empty name
  EXPECT_EQ(Bytes[54], 1);
  EXPECT_EQ(Bytes[55], 1);
  EXPECT_EQ(Bytes[56], 1);
  EXPECT_EQ(At<double>(Bytes, 57), 4000005.0);  // northing offset: middle of the extents
  EXPECT_EQ(At<double>(Bytes, 65), 500010.0);
  EXPECT_EQ(At<double>(Bytes, 73), 4000000.0);
  EXPECT_EQ(At<double>(Bytes, 81), 500000.0);
  EXPECT_EQ(At<double>(Bytes, 89), 4000010.0);
  EXPECT_EQ(At<double>(Bytes, 97), 500020.0);
  EXPECT_EQ(Bytes[105], 4);  // half extents 10 and 5: 4-byte plan values
  EXPECT_EQ(Bytes[106], 4);
  EXPECT_EQ(Bytes[107], 2);
  EXPECT_EQ(Bytes[108], 2);
  EXPECT_EQ(At<std::int32_t>(Bytes, 109), 149);
  EXPECT_EQ(At<std::int32_t>(Bytes, 113), 5);
  EXPECT_EQ(At<std::int16_t>(Bytes, 117), 12);
  EXPECT_EQ(At<std::int32_t>(Bytes, 119), 149 + 60);
  EXPECT_EQ(At<std::int32_t>(Bytes, 123), 2);
  EXPECT_EQ(At<std::int16_t>(Bytes, 127), 12);
  EXPECT_EQ(At<std::int32_t>(Bytes, 129), 209 + 24);
  EXPECT_EQ(At<std::int32_t>(Bytes, 133), 2);
  EXPECT_EQ(At<std::int16_t>(Bytes, 137), 2);
  EXPECT_EQ(At<std::int32_t>(Bytes, 139), 233 + 4);
  EXPECT_EQ(At<std::int32_t>(Bytes, 143), 1);
  EXPECT_EQ(At<std::int16_t>(Bytes, 147), 10);
  EXPECT_EQ(Bytes.size(), 237u + 10);

  // Vertex 1: northing and easting relative to the offsets, then the elevation.
  EXPECT_EQ(At<float>(Bytes, 149), -5.0f);
  EXPECT_EQ(At<float>(Bytes, 153), -10.0f);
  EXPECT_EQ(At<float>(Bytes, 157), 100.25f);
  // Triangle 2: corners 2, 4, 3; neighbours -1 (FF FF), -1, 1.
  const size_t T2 = 209 + 12;
  EXPECT_EQ(At<std::int16_t>(Bytes, T2), 2);
  EXPECT_EQ(At<std::int16_t>(Bytes, T2 + 2), 4);
  EXPECT_EQ(At<std::int16_t>(Bytes, T2 + 4), 3);
  EXPECT_EQ(Bytes[T2 + 6], 0xFF);
  EXPECT_EQ(Bytes[T2 + 7], 0xFF);
  EXPECT_EQ(At<std::int16_t>(Bytes, T2 + 10), 1);
  // Edges 1 and 2; the start point sits in triangle 1 (T = 2: k = 1, half = 1).
  EXPECT_EQ(At<std::int16_t>(Bytes, 233), 1);
  EXPECT_EQ(At<std::int16_t>(Bytes, 235), 2);
  EXPECT_FLOAT_EQ(At<float>(Bytes, 237), static_cast<float>(4000000 + 10.0 / 3 - 4000005));
  EXPECT_EQ(At<std::int16_t>(Bytes, 245), 1);
}

TEST(ConverterModel, WidthRules) {
  struct Case {
    double PlanExtent, LowZ, HighZ;
    int CoordSize, ValueSize;
  } Cases[] = {
      {1999.9, 0, 999.9998, 4, 4}, {2000, 0, 10, 8, 4},      {10, 0, 999.9999, 4, 8},
      {10, -1000, 10, 4, 8},       {10, -999.9998, 0, 4, 4},
  };
  for (const Case& C : Cases) {
    TFixture F(12, 300000, 200000, 300000 + C.PlanExtent, 200000 + C.PlanExtent);
    F.M.Triangles.AddTriangle(F.V(300000, 200000, C.LowZ),
                              F.V(300000 + C.PlanExtent, 200000, C.HighZ),
                              F.V(300000, 200000 + C.PlanExtent, 0));
    F.Finish();
    const auto Bytes = F.Save();
    EXPECT_EQ(Bytes[105], C.CoordSize) << C.PlanExtent;
    EXPECT_EQ(Bytes[106], C.ValueSize) << C.LowZ << " " << C.HighZ;
    EXPECT_EQ(At<std::int16_t>(Bytes, 117), 2 * C.CoordSize + C.ValueSize);
    if (C.CoordSize == 4) {
      // 4-byte plan values are the binary32 of (true - offset).
      const double Offset = At<double>(Bytes, 65);
      EXPECT_EQ(At<float>(Bytes, 149 + 4), static_cast<float>(300000 - Offset));
    }
  }
}

TEST(ConverterModel, TriangleNumbersWidenAt32768Triangles) {
  TFixture F(32768 * 3 + 10, 0, 0, 300, 300);
  // Many triangles over few vertices: every pair of base points with one of two apexes.
  std::vector<int> Ring;
  for (int i = 0; i < 300; ++i) Ring.push_back(F.V(i, 0));
  const int Apex = F.V(0, 150);
  const int Far = F.V(299, 150);
  int Made = 0;
  for (int a = 0; a < 299 && Made < 32768; ++a)
    for (int b = a + 1; b < 300 && Made < 32768; ++b, ++Made)
      F.M.Triangles.AddTriangle(Ring[a], Ring[b], (Made % 2) ? Apex : Far);
  ASSERT_EQ(F.M.Triangles.Count(), 32768);
  F.M.BuildEdges();
  F.M.BuildStartPoints();
  const auto Bytes = F.Save();
  EXPECT_EQ(Bytes[107], 2);  // 302 vertices
  EXPECT_EQ(Bytes[108], 4);
  EXPECT_EQ(At<std::int16_t>(Bytes, 127), 3 * 2 + 3 * 4);
  EXPECT_EQ(At<std::int16_t>(Bytes, 137), 4);
  EXPECT_EQ(At<std::int16_t>(Bytes, 147), 2 * 4 + 4);
}

TEST(ConverterModel, FarCoordinatesAndPositionsOutsideTheExtentsStillMerge) {
  // Coordinates so large that their rounding exceeds the tolerance, and a position far
  // outside the extents given to the index: both must merge, and quickly.
  TFixture F(9, 1e22, 0, 1e22, 0);
  EXPECT_EQ(F.V(1e22, 0, 0), 1);
  EXPECT_EQ(F.V(1e22, 0, 0), 1);
  EXPECT_EQ(F.V(-5e21, 3e21, 1), 2);
  EXPECT_EQ(F.V(-5e21, 3e21, 1), 2);
  EXPECT_EQ(F.V(1e22, 0, 5), 3);
}

namespace {
// Three passes over a grid of Nodes x Nodes nodes, the later two jittered within the
// tolerance, as a mesh repeats its corners.
void AddGrid(std::vector<TPosition>& P, double E, double N, double Spacing, int Nodes,
             std::mt19937& Rng) {
  std::uniform_real_distribution<double> Jit(-0.0004, 0.0004);
  for (int Pass = 0; Pass < 3; ++Pass)
    for (int i = 0; i < Nodes; ++i)
      for (int j = 0; j < Nodes; ++j) {
        const double J = Pass == 0 ? 0 : 1;
        P.push_back(
            {N + i * Spacing + J * Jit(Rng), E + j * Spacing + J * Jit(Rng), 100 + J * Jit(Rng)});
      }
}

// Merges P one position at a time with the index set up for the first Known positions
// only, as the converter sets it up for its first piece of text.
std::vector<int> MergeAll(TKVXVertices& V, const std::vector<TPosition>& P, size_t Known) {
  double MinX = 1e300, MinY = 1e300, MaxX = -1e300, MaxY = -1e300;
  for (size_t i = 0; i < Known; ++i) {
    MinX = std::min(MinX, P[i].X), MaxX = std::max(MaxX, P[i].X);
    MinY = std::min(MinY, P[i].Y), MaxY = std::max(MaxY, P[i].Y);
  }
  V.SetUpIndex(static_cast<int>(P.size()), 0.001, MaxY, MaxX, MinY, MinX);
  std::vector<int> Numbers;
  for (const TPosition& Q : P) Numbers.push_back(V.AddVertex(Q.X, Q.Y, Q.Z));
  return Numbers;
}
}  // namespace

TEST(ConverterModel, MergeWorkDoesNotDependOnWhereAreasLie) {
  // Each layout holds two grids of 40 x 40 nodes; the index knows the first grid only.
  struct Case {
    const char* Name;
    double E2, N2, Spacing2;
    bool FarCornerFirst;
  } Cases[] = {
      {"side by side", 500100, 4000000, 2, false},
      {"two areas 1e8 apart", 100500000, 4000000, 2, false},
      {"an area in millimetres after one in metres", 500000000, 4000000000, 2000, false},
      {"a corner near the largest double first", 500100, 4000000, 2, true},
      {"the second area near -1e308", -1.5e308, -1e308, 1e293, false},
  };
  for (const Case& C : Cases) {
    std::mt19937 Rng(5);
    std::vector<TPosition> P;
    if (C.FarCornerFirst) P.push_back({1.5e308, 1.6e308, 0});
    AddGrid(P, 500000, 4000000, 2, 40, Rng);
    const size_t Known = P.size();
    AddGrid(P, C.E2, C.N2, C.Spacing2, 40, Rng);
    TKVXVertices V;
    const std::vector<int> Numbers = MergeAll(V, P, Known);
    // Every repeat merges with its node and with nothing else.
    EXPECT_EQ(V.Count(), 2 * 1600 + (C.FarCornerFirst ? 1 : 0)) << C.Name;
    const size_t First = C.FarCornerFirst ? 1 : 0;
    for (size_t i = 0; i < 4800; ++i) {
      ASSERT_EQ(Numbers[First + i], Numbers[First + i % 1600]) << C.Name << " " << i;
      ASSERT_EQ(Numbers[Known + i], Numbers[Known + i % 1600]) << C.Name << " " << i;
    }
    // A position is compared with about one vertex, wherever the areas lie; a shared
    // cell would make it thousands.
    EXPECT_LE(V.Comparisons(), 2 * P.size()) << C.Name;
  }
}

TEST(ConverterModel, MergingMatchesALowestNumberedScanAnywhereOnThePlane) {
  // Clusters of positions within a few tolerances, or a few doubles, of each other,
  // around centres from the origin to the largest double, including where doubles grow
  // as wide as cells (about 2.3e14) and where they are far wider.
  const double Max = std::numeric_limits<double>::max();
  const double Centres[] = {0,       -0.0004, 500000, 100500000, -3e12,   2.2649e14, 2.265e14,
                            -2.3e14, 1e15,    1e300,  -1e308,    1.7e308, Max,       -Max};
  std::mt19937 Rng(11);
  std::uniform_int_distribution<int> Pick(0, std::size(Centres) - 1), Steps(-3, 3), Way(0, 2);
  std::uniform_real_distribution<double> Near(-0.0025, 0.0025);
  auto Around = [&](double C) {
    switch (Way(Rng)) {
      case 0:
        return C;
      case 1: {
        const double V = C + Near(Rng);
        return std::isfinite(V) ? V : C;
      }
      default: {
        double V = C;
        for (int s = Steps(Rng); s != 0; s += s > 0 ? -1 : 1)
          V = std::nextafter(V, s > 0 ? Max : -Max);
        return V;
      }
    }
  };
  const double Elevations[] = {0, 0.0006, 0.0012, -1e308};
  std::vector<TPosition> P;
  for (int Cluster = 0; Cluster < 150; ++Cluster) {
    const double CX = Centres[Pick(Rng)], CY = Centres[Pick(Rng)];
    for (int i = 0; i < 20; ++i)
      P.push_back({Around(CY), Around(CX), Elevations[Way(Rng) + (i % 7 == 0 ? 1 : 0)]});
  }
  std::shuffle(P.begin() + 500, P.end(), Rng);

  std::vector<int> Expected;
  std::vector<std::unique_ptr<TKVXVertex>> Scan;
  for (const TPosition& Q : P) {
    int Found = 0;
    for (size_t n = 0; n < Scan.size() && Found == 0; ++n)
      if (Scan[n]->IsCoincident(0.001, Q.X, Q.Y, Q.Z)) Found = static_cast<int>(n) + 1;
    if (Found == 0) {
      Scan.push_back(std::make_unique<TKVXVertex>(Q.X, Q.Y, Q.Z));
      Found = static_cast<int>(Scan.size());
    }
    Expected.push_back(Found);
  }
  ASSERT_GT(Scan.size(), 300u);  // merges and new vertices both
  ASSERT_LT(Scan.size(), 2000u);
  for (size_t Known : {size_t{1}, size_t{500}, P.size()}) {
    TKVXVertices V;
    EXPECT_EQ(MergeAll(V, P, Known), Expected) << Known;
    TKVXVertices Batch;
    MergeAll(Batch, {}, 0);
    std::vector<std::int32_t> Numbers(P.size());
    Batch.AddVertices(P.data(), P.size(), Numbers.data());
    EXPECT_EQ(std::vector<int>(Numbers.begin(), Numbers.end()), Expected) << Known;
  }
}

TEST(ConverterModel, ExtentsAreTheVerticesWhereverTheyLie) {
  TKVXVertices V;
  double MinX, MinY, MinZ, MaxX, MaxY, MaxZ;
  V.GetExtents(MinX, MinY, MinZ, MaxX, MaxY, MaxZ);  // none: the starting values
  EXPECT_EQ(std::vector<double>({MinX, MinY, MinZ, MaxX, MaxY, MaxZ}),
            std::vector<double>({1e99, 1e99, 1e99, -1e99, -1e99, -1e99}));
  V.AddVertex(1.5e308, 1.2e308, -1e300);
  V.AddVertex(1.7e308, 1.1e308, -1e301);
  V.GetExtents(MinX, MinY, MinZ, MaxX, MaxY, MaxZ);
  EXPECT_EQ(std::vector<double>({MinX, MinY, MinZ, MaxX, MaxY, MaxZ}),
            std::vector<double>({1.5e308, 1.1e308, -1e301, 1.7e308, 1.2e308, -1e300}));
}

TEST(ConverterModel, ValuesThatAreNotFiniteAreRefusedBeforeAnythingIsWritten) {
  const double Inf = std::numeric_limits<double>::infinity();
  struct Case {
    double X, Y, Z;
    const char* Message;
  } Cases[] = {
      {0, std::nan(""), 0, "Coordinates too large: the northing of vertex 2 is not finite"},
      {-Inf, 0, 0, "Coordinates too large: the easting of vertex 2 is not finite"},
      {0, 0, Inf, "Coordinates too large: the elevation of vertex 2 is not finite"},
  };
  for (const Case& C : Cases) {
    TFixture F;
    F.M.Triangles.AddTriangle(F.V(1, 1, 1), F.V(C.X, C.Y, C.Z), F.V(2, 1, 1));
    F.Finish();
    TMemoryStream S;
    try {
      F.M.SaveToStream(S);
      ADD_FAILURE() << C.Message;
    } catch (const Exception& E) {
      EXPECT_STREQ(E.what(), C.Message);
    }
    EXPECT_EQ(S.Size(), 0) << C.Message;
  }
}
