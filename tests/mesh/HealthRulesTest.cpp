#include <gtest/gtest.h>

#include <cmath>

#include "HealthRules.h"
#include "MeshFixtures.h"

namespace {
THealthLimits Limits(double MinE, double MinN, double MaxE, double MaxN, double OffE, double OffN) {
  THealthLimits L;
  L.MinEasting = MinE;
  L.MinNorthing = MinN;
  L.MaxEasting = MaxE;
  L.MaxNorthing = MaxN;
  L.EastingOffset = OffE;
  L.NorthingOffset = OffN;
  return L;
}

// The one row CheckTriangle gives for triangle 1 of a mesh, or "" for none.
std::string ProblemOf(const std::vector<TXYZ>& Points,
                      const std::vector<std::array<int, 3>>& Corners,
                      void (*Link)(TTriangles&) = nullptr) {
  TTriangleMesh M;
  FillMesh(M, Points, Corners);
  if (Link) Link(M.Triangles());
  THealthCheckRows R;
  const bool Emitted = CheckTriangle(*M.Triangles().Triangle(0), R);
  EXPECT_EQ(Emitted, !R.Rows.empty());
  if (R.Rows.empty()) return "";
  EXPECT_EQ(R.Rows.size(), 1u);
  EXPECT_EQ(R.Rows[0].Entity, "Triangle 1");
  EXPECT_EQ(R.Rows[0].Link, M.Triangles().Triangle(0));
  return R.Rows[0].Problem;
}
}  // namespace

TEST(HealthRules, TriangleProblemsInTestOrder) {
  using V = std::vector<TXYZ>;
  const V Right = {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}, {10, 10, 0}, {3, 3, 0}};
  struct Case {
    const char* Name;
    V Points;
    std::vector<std::array<int, 3>> Corners;
    void (*Link)(TTriangles&);
    std::string Want;
  };
  const Case Cases[] = {
      {"clean", Right, {{0, 1, 2}}, nullptr, ""},
      // The same vertex twice is reported before coinciding coordinates.
      {"same vertex",
       {{0, 0, 0}, {0, 0, 0}, {5, 0, 0}},
       {{0, 0, 1}},
       nullptr,
       "Duplicate vertex index"},
      {"corners 0.0078125 apart",
       {{0, 0, 0}, {0.0078125, 0, 0}, {0, 5, 0}},
       {{0, 1, 2}},
       nullptr,
       "Duplicate vertex coordinates"},
      {"corners 0.015625 apart",
       {{0, 0, 0}, {0.015625, 0, 0}, {0, 5, 0}},
       {{0, 1, 2}},
       nullptr,
       "Thin triangle"},
      {"collinear",
       {{0, 0, 0}, {10, 0, 0}, {20, 0, 0}},
       {{0, 1, 2}},
       nullptr,
       "Zero-area triangle"},
      // Area and sides are 3-D: a vertical triangle is neither zero-area nor thin.
      {"vertical", {{0, 0, 0}, {10, 0, 0}, {5, 0, 10}}, {{0, 1, 2}}, nullptr, ""},
      {"thin 0.004", {{0, 0, 0}, {100, 0, 0}, {50, 0.4, 0}}, {{0, 1, 2}}, nullptr, "Thin triangle"},
      {"not thin 0.006", {{0, 0, 0}, {100, 0, 0}, {50, 0.6, 0}}, {{0, 1, 2}}, nullptr, ""},
      {"neighbour is itself",
       Right,
       {{0, 1, 2}},
       [](TTriangles& T) {
         T.Triangle(0)->SetNeighbour(2, T.Triangle(0));
         T.Triangle(0)->SetNeighbour(1, T.Triangle(0));
       },
       "Neighbour is itself"},
      {"duplicate neighbours",
       Right,
       {{0, 1, 2}, {1, 3, 2}},
       [](TTriangles& T) {
         T.Triangle(0)->SetNeighbour(2, T.Triangle(1));
         T.Triangle(0)->SetNeighbour(3, T.Triangle(1));
       },
       "Duplicate neighbours"},
      {"proper neighbour",
       Right,
       {{0, 1, 2}, {1, 3, 2}},
       [](TTriangles& T) { T.Triangle(0)->SetNeighbour(2, T.Triangle(1)); },
       ""},
      {"neighbour lacks a corner",
       Right,
       {{0, 1, 2}, {1, 3, 4}},
       [](TTriangles& T) { T.Triangle(0)->SetNeighbour(2, T.Triangle(1)); },
       "Neighbour does not share points"},
      {"folded neighbour",
       Right,
       {{0, 1, 2}, {1, 4, 2}},
       [](TTriangles& T) { T.Triangle(0)->SetNeighbour(2, T.Triangle(1)); },
       "Crossing triangles"},
      // A neighbour that runs the shared side the same way (listed with the other turn):
      // only where its far corner lies decides.
      {"neighbour turned the other way",
       Right,
       {{0, 1, 2}, {1, 2, 3}},
       [](TTriangles& T) { T.Triangle(0)->SetNeighbour(2, T.Triangle(1)); },
       ""},
      {"folded neighbour turned the other way",
       Right,
       {{0, 1, 2}, {1, 2, 4}},
       [](TTriangles& T) { T.Triangle(0)->SetNeighbour(2, T.Triangle(1)); },
       "Crossing triangles"},
      // Thin and crossing: the neighbour tests come first.
      {"thin and folded",
       {{0, 0, 0}, {100, 0, 0}, {50, 0.4, 0}, {50, 0.2, 0}},
       {{0, 1, 2}, {0, 3, 1}},
       [](TTriangles& T) { T.Triangle(0)->SetNeighbour(1, T.Triangle(1)); },
       "Crossing triangles"},
  };
  for (const Case& C : Cases) EXPECT_EQ(ProblemOf(C.Points, C.Corners, C.Link), C.Want) << C.Name;
}

TEST(HealthRules, NeighbourThatDoesNotLinkBackIsFine) {
  TTriangleMesh M;
  FillMesh(M, {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}, {10, 10, 0}}, {{0, 1, 2}, {1, 3, 2}});
  M.Triangles().Triangle(0)->SetNeighbour(2, M.Triangles().Triangle(1));
  THealthCheckRows R;
  EXPECT_EQ(CheckModel(Limits(0, 0, 10, 10, 5, 5), M, R), 0);
}

TEST(HealthRules, CheckModelRowsAndCount) {
  TTriangleMesh M;
  FillGrid(M, 2, 2, 500000, 4000000, 10, false);
  // Limits that leave out the top row of points (y = 4000020) and the easting offset.
  const THealthLimits H = Limits(500000, 4000000, 500020, 4000010, 500020.5, 4000010);
  TTriVertex* V1 = M.Vertices().Vertex(0);
  M.Triangles().Add(new TTriangle(V1, V1, M.Vertices().Vertex(1)));
  M.Triangles().Triangle(8)->Number = 9;
  THealthCheckRows R;
  const int Count = CheckModel(H, M, R);
  ASSERT_EQ(Count, 5);
  ASSERT_EQ(R.Rows.size(), 5u);
  // Header rows first, then points in list order, then triangles; only triangle rows
  // carry a link. The northing offset on its maximum is inside.
  EXPECT_EQ(R.Rows[0].Entity, "EastingOffsetValue");
  EXPECT_EQ(R.Rows[0].Problem, "Outside header limits");
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(R.Rows[i].Entity, "Point " + std::to_string(6 + i));
    EXPECT_EQ(R.Rows[i].Problem, "Coordinates outside header limits");
    EXPECT_EQ(R.Rows[i].Link, nullptr);
  }
  EXPECT_EQ(R.Rows[4].Entity, "Triangle 9");
  EXPECT_EQ(R.Rows[4].Problem, "Duplicate vertex index");
  EXPECT_EQ(R.Rows[4].Link, M.Triangles().Triangle(8));
  EXPECT_EQ(HealthSummaryText(Count), "5 problems found");
  EXPECT_EQ(HealthSummaryText(1), "1 problems found");
  EXPECT_EQ(HealthSummaryText(0), "0 problems found");
}

TEST(HealthRules, HeaderOffsetsOnTheirLimits) {
  TTriangleMesh M;
  FillGrid(M, 1, 1, 0, 0, 1, false);
  struct Case {
    double OffE, OffN;
    std::vector<std::string> Want;
  };
  const Case Cases[] = {
      {0, 1, {}},
      {1, 0, {}},
      {-0.001, 0.5, {"EastingOffsetValue"}},
      {0.5, 1.001, {"NorthingOffsetValue"}},
      {2, -1, {"NorthingOffsetValue", "EastingOffsetValue"}},
  };
  for (const Case& C : Cases) {
    THealthCheckRows R;
    CheckModel(Limits(0, 0, 1, 1, C.OffE, C.OffN), M, R);
    std::vector<std::string> Got;
    for (const auto& Row : R.Rows) {
      Got.push_back(Row.Entity);
      EXPECT_EQ(Row.Link, nullptr);
    }
    EXPECT_EQ(Got, C.Want) << C.OffE << "," << C.OffN;
  }
}

// A file with binary32 plan fields holds a point as its offset plus a binary32 difference:
// the converter's limits are the input doubles, and a point on a limit may read back up
// to half a binary32 step beyond it. That rounding is allowed; a step more is not.
TEST(HealthRules, PointsComparedAsBinary32FilesStoreThem) {
  const double OffE = 500010, OffN = 4000010;
  auto Read = [](double Offset, double V) {
    return Offset + static_cast<double>(static_cast<float>(V - Offset));
  };
  auto StepOut = [](double Offset, double V) {
    const float F = static_cast<float>(V - Offset);
    return Offset + static_cast<double>(std::nextafter(F, F < 0 ? -1e30F : 1e30F));
  };
  THealthLimits L = Limits(499999.7, 3999999.7, 500020.3, 4000020.3, OffE, OffN);
  // The converter's maximum reads back beyond itself: the case this allowance is for.
  ASSERT_GT(Read(OffE, 500020.3), 500020.3);
  ASSERT_LT(Read(OffN, 3999999.7), 3999999.7);
  struct Case {
    const char* Name;
    double X, Y;
    bool Binary32Outside, Binary64Outside;
  };
  const Case Cases[] = {
      {"maximum easting as stored", Read(OffE, 500020.3), 4000000, false, true},
      {"minimum northing as stored", 500000, Read(OffN, 3999999.7), false, true},
      {"both corners as stored", Read(OffE, 499999.7), Read(OffN, 4000020.3), false, true},
      {"on the limits", 500020.3, 3999999.7, false, false},
      {"a binary32 step beyond the maximum", StepOut(OffE, 500020.3), 4000000, true, true},
      {"a binary32 step below the minimum", 500000, StepOut(OffN, 3999999.7), true, true},
      {"well outside", 500030, 4000000, true, true},
      {"not a number", std::nan(""), 4000000, false, false},
  };
  for (const Case& C : Cases) {
    L.PlanAsBinary32 = true;
    EXPECT_EQ(OutsideLimits(L, C.X, C.Y), C.Binary32Outside) << C.Name;
    L.PlanAsBinary32 = false;
    EXPECT_EQ(OutsideLimits(L, C.X, C.Y), C.Binary64Outside) << C.Name;
  }
  // A hostile header's limits beyond binary32's range: infinities, no undefined cast.
  L = Limits(-1e300, -1e300, 1e300, 1e300, 0, 0);
  L.PlanAsBinary32 = true;
  EXPECT_FALSE(OutsideLimits(L, 1e30, -1e30));
  L = Limits(-1, -1, 1, 1, 0, 0);
  L.PlanAsBinary32 = true;
  EXPECT_TRUE(OutsideLimits(L, 1e300, 0));
  EXPECT_TRUE(OutsideLimits(L, 0, -1e300));
}

TEST(HealthRules, EntityTexts) {
  EXPECT_EQ(HealthEntityText(hekPoint, 12), "Point 12");
  EXPECT_EQ(HealthEntityText(hekTriangle, 7), "Triangle 7");
}
