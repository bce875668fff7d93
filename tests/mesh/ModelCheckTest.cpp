#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <numeric>
#include <optional>
#include <random>
#include <set>
#include <tuple>

#include "MeshFixtures.h"
#include "ModelCheck.h"

namespace {
constexpr double E0 = 500000, N0 = 4000000;

// A mesh with the boundary list it should have (every triangle with an open side) and
// one start point inside triangle 1: the fixtures spoil one thing each.
struct TModel {
  TTriangleMesh Mesh;
  TModelCheckInput Input;

  void ListOpenTriangles() {
    Input.Edges.clear();
    for (int i = 0; i < Mesh.Triangles().Count(); ++i) {
      const TTriangle& T = *Mesh.Triangles().Triangle(i);
      if (!T.Neighbour(1) || !T.Neighbour(2) || !T.Neighbour(3)) Input.Edges.push_back(i + 1);
    }
  }
  std::vector<TModelFinding> Check() {
    std::vector<TModelFinding> F;
    EXPECT_TRUE(CheckWholeModel(Mesh, Input, F));
    return F;
  }
};

// A 3 x 3 grid of 10-unit cells on survey coordinates, 18 linked triangles.
void Grid(TModel& M, bool Clockwise = false, double X0 = E0, double Y0 = N0, double Step = 10) {
  FillGrid(M.Mesh, 3, 3, X0, Y0, Step, Clockwise);
  M.ListOpenTriangles();
  M.Input.StartPoints = {{X0 + 0.7 * Step, Y0 + 0.2 * Step, 1}};
}

// Adds free triangles (each on new vertices, unlinked) and lists them as boundary.
void AddFree(TModel& M, const std::vector<TXYZ>& Points) {
  TTriangleMesh& Mesh = M.Mesh;
  for (size_t k = 0; k + 2 < Points.size(); k += 3) {
    TTriVertex* V[3];
    for (int c = 0; c < 3; ++c) {
      V[c] = new TTriVertex(Points[k + c].X, Points[k + c].Y, Points[k + c].Z);
      Mesh.Vertices().Add(V[c]);
      V[c]->Number = Mesh.Vertices().Count();
    }
    Mesh.Triangles().Add(new TTriangle(V[0], V[1], V[2]));
    Mesh.Triangles().Triangle(Mesh.Triangles().Count() - 1)->Number = Mesh.Triangles().Count();
  }
  Mesh.InvalidateIndex();
  M.ListOpenTriangles();
}

struct TCase {
  const char* Name;
  std::function<void(TModel&)> Build;
  TFindingKind Kind;  // of every finding; ignored when Count is 0
  int Count;
  int Triangle, Vertex;  // of the first finding
};

const TCase Cases[] = {
    {"clean anticlockwise grid", [](TModel& M) { Grid(M); }, TFindingKind::PlanOverlap, 0, 0, 0},
    {"clean clockwise grid", [](TModel& M) { Grid(M, true); }, TFindingKind::PlanOverlap, 0, 0, 0},
    {"start point on a corner and on a side",
     [](TModel& M) {
       Grid(M);
       M.Input.StartPoints = {{E0, N0, 1}, {E0 + 5, N0, 1}, {E0 + 5, N0 + 5, 2}};
     },
     TFindingKind::PlanOverlap, 0, 0, 0},
    {"clean grid near the largest double", [](TModel& M) { Grid(M, false, 1e307, 1e307, 1e306); },
     TFindingKind::PlanOverlap, 0, 0, 0},
    {"free triangle over the grid",
     [](TModel& M) {
       Grid(M);
       AddFree(M, {{E0 + 6, N0 + 1, 0}, {E0 + 9, N0 + 2, 0}, {E0 + 8, N0 + 4, 0}});
     },
     TFindingKind::PlanOverlap, 1, 1, 0},
    {"free triangle along a side of the grid and one touching a corner",
     [](TModel& M) {
       Grid(M);
       AddFree(M, {{E0 + 30, N0, 0},
                   {E0 + 40, N0, 0},
                   {E0 + 30, N0 + 10, 5},
                   {E0 + 30, N0 + 30, 0},
                   {E0 + 40, N0 + 40, 0},
                   {E0 + 30, N0 + 40, 0}});
     },
     TFindingKind::PlanOverlap, 0, 0, 0},
    {"three triangles on one side",
     [](TModel& M) {
       // 1 and 2 share side A-B and are linked; 3 lies along A-B (no area, no overlap).
       FillMesh(M.Mesh,
                {{E0, N0, 0},
                 {E0 + 10, N0, 0},
                 {E0 + 5, N0 + 5, 0},
                 {E0 + 5, N0 - 5, 0},
                 {E0 + 20, N0, 0}},
                {{0, 1, 2}, {1, 0, 3}, {0, 1, 4}});
       TTriangles& T = M.Mesh.Triangles();
       T.Triangle(0)->SetNeighbour(1, T.Triangle(1));
       T.Triangle(1)->SetNeighbour(1, T.Triangle(0));
       M.ListOpenTriangles();
     },
     TFindingKind::NonManifoldSide, 1, 0, 1},
    {"one-way link",
     [](TModel& M) {
       Grid(M);
       // Triangle 1's first neighbour forgets it (and so gets an open side).
       TTriangle* A = M.Mesh.Triangles().Triangle(0);
       TTriangle* B = A->Neighbour(1)   ? A->Neighbour(1)
                      : A->Neighbour(2) ? A->Neighbour(2)
                                        : A->Neighbour(3);
       for (int J = 1; J <= 3; ++J)
         if (B->Neighbour(J) == A) B->SetNeighbour(J, nullptr);
       M.ListOpenTriangles();
     },
     TFindingKind::OneWayLink, 1, 1, 0},
    {"unused vertex",
     [](TModel& M) {
       Grid(M);
       M.Mesh.Vertices().Add(new TTriVertex(E0 + 100, N0 + 100, 7));
       M.Mesh.Vertices().Vertex(M.Mesh.Vertices().Count() - 1)->Number = 17;
     },
     TFindingKind::UnusedVertex, 1, 0, 17},
    {"near-duplicate corners of two free triangles",
     [](TModel& M) {
       AddFree(M, {{E0, N0, 3},
                   {E0 + 10, N0, 3},
                   {E0, N0 + 10, 3},
                   {E0 + 10.0005, N0 + 0.0003, 3.0009},
                   {E0 + 10, N0 + 10, 3},
                   {E0, N0 + 10.2, 3}});
     },
     TFindingKind::NearDuplicateVertex, 1, 0, 2},
    {"near duplicates across a column boundary",
     [](TModel& M) {
       AddFree(M, {{0.1007, 0, 0},
                   {10, 0, 0},
                   {0, 10, 0},
                   {0.1012, -0.0009, 0},
                   {10, -10, 0},
                   {20, -10, 0}});
     },
     TFindingKind::NearDuplicateVertex, 1, 0, 1},
    {"open triangle missing from the boundary list",
     [](TModel& M) {
       Grid(M);
       M.Input.Edges.erase(M.Input.Edges.begin());
     },
     TFindingKind::UnlistedBoundary, 1, 1, 0},
    {"closed triangle in the boundary list",
     [](TModel& M) {
       Grid(M);
       // Cell (1, 1) is enclosed: its triangles 9 and 10 have three neighbours.
       M.Input.Edges.push_back(9);
     },
     TFindingKind::ListedNotBoundary, 1, 9, 0},
    {"boundary list names no triangle",
     [](TModel& M) {
       Grid(M);
       M.Input.Edges.push_back(19);
     },
     TFindingKind::ListedNotBoundary, 1, 0, 0},
    {"start point names triangle 0",
     [](TModel& M) {
       Grid(M);
       M.Input.StartPoints[0].Triangle = 0;
     },
     TFindingKind::StartPointOutOfRange, 1, 0, 0},
    {"start point names triangle 19 of 18",
     [](TModel& M) {
       Grid(M);
       M.Input.StartPoints[0].Triangle = 19;
     },
     TFindingKind::StartPointOutOfRange, 1, 0, 0},
    {"start point in another triangle",
     [](TModel& M) {
       Grid(M);
       M.Input.StartPoints[0].Triangle = 2;
     },
     TFindingKind::StartPointOutside, 1, 2, 0},
};

class ModelCheckCases : public testing::TestWithParam<TCase> {};

TEST_P(ModelCheckCases, FindsOnlyThatFault) {
  const TCase& C = GetParam();
  TModel M;
  C.Build(M);
  const std::vector<TModelFinding> F = M.Check();
  ASSERT_EQ(static_cast<int>(F.size()), C.Count) << FindingsCsv(F);
  for (const TModelFinding& X : F) {
    EXPECT_EQ(X.Kind, C.Kind) << FindingLine(X);
    EXPECT_EQ(X.KindText, FindingKindName(C.Kind));
    EXPECT_FALSE(X.Detail.empty());
  }
  if (C.Count == 0) return;
  EXPECT_EQ(F[0].Triangle, C.Triangle) << FindingLine(F[0]);
  EXPECT_EQ(F[0].Vertex, C.Vertex) << FindingLine(F[0]);
}

INSTANTIATE_TEST_SUITE_P(Kinds, ModelCheckCases, testing::ValuesIn(Cases),
                         [](const testing::TestParamInfo<TCase>& I) {
                           std::string N;
                           for (const char* P = I.param.Name; *P; ++P)
                             N += std::isalnum(static_cast<unsigned char>(*P)) ? *P : '_';
                           return N;
                         });

// The grid must find every overlapping pair once, whatever the sizes: free triangles on a
// coarse lattice (shared corners, touching sides, one inside another, a few spanning the
// whole area) against every pair tested directly.
TEST(ModelCheck, OverlapFindsEveryPairOnceLikeTestingAllPairs) {
  std::mt19937 Rng(7);
  std::uniform_int_distribution<int> Pos(0, 40), Size(1, 4), Huge(0, 30);
  std::vector<TXYZ> P;
  for (int t = 0; t < 300; ++t) {
    const int S = t % 50 == 0 ? 40 : Size(Rng), X = Pos(Rng), Y = Pos(Rng);
    P.push_back({double(X), double(Y), 0});
    P.push_back({double(X + S * (Huge(Rng) % 3)), double(Y + S), 0});
    P.push_back({double(X + S), double(Y + S * (Huge(Rng) % 2)), 0});
  }
  TModel M;
  AddFree(M, P);
  auto Side = [&](int A, int B, int C) {
    const double V = SideValue({P[A].X, P[A].Y, 0}, {P[B].X, P[B].Y, 0}, {P[C].X, P[C].Y, 0});
    return V > 0 ? 1 : V < 0 ? -1 : 0;
  };
  auto Separates = [&](int A, int B) {  // a side line of A keeps B on its far side
    const int O = Side(3 * A, 3 * A + 1, 3 * A + 2);
    for (int K = 0; K < 3; ++K) {
      bool Apart = true;
      for (int C = 0; C < 3; ++C)
        Apart = Apart && Side(3 * A + K, 3 * A + (K + 1) % 3, 3 * B + C) * O <= 0;
      if (Apart) return true;
    }
    return false;
  };
  std::vector<std::string> Expected, Found;
  for (int a = 0; a < 300; ++a)
    for (int b = a + 1; b < 300; ++b)
      if (Side(3 * a, 3 * a + 1, 3 * a + 2) != 0 && Side(3 * b, 3 * b + 1, 3 * b + 2) != 0 &&
          !Separates(a, b) && !Separates(b, a))
        Expected.push_back(std::to_string(a + 1) + " " + std::to_string(b + 1));
  for (const TModelFinding& F : M.Check())
    if (F.Kind == TFindingKind::PlanOverlap)
      Found.push_back(std::to_string(F.Triangle) + " " + F.Detail.substr(18, F.Detail.size() - 26));
  ASSERT_GT(Expected.size(), 100u);
  EXPECT_EQ(Found, Expected);
}

TEST(ModelCheck, FindingsSayWhereAndWhatElse) {
  TModel M;
  Grid(M);
  AddFree(M, {{E0 + 6, N0 + 1, 0}, {E0 + 9, N0 + 2, 0}, {E0 + 8, N0 + 4, 0}});
  const auto F = M.Check();
  ASSERT_EQ(F.size(), 1u);
  // Triangle 1 (lower right half of the first cell) holds the free triangle 19's
  // corners; the finding is at triangle 1's centre and names 19.
  EXPECT_EQ(F[0].Triangle, 1);
  EXPECT_NEAR(F[0].X, E0 + 20.0 / 3, 1e-9);
  EXPECT_NEAR(F[0].Y, N0 + 10.0 / 3, 1e-9);
  EXPECT_EQ(F[0].Detail, "overlaps triangle 19 in plan");
}

TEST(ModelCheck, CsvQuotesFieldsThatNeedIt) {
  std::vector<TModelFinding> F = {
      {TFindingKind::PlanOverlap, "Plan overlap", 4, 0, 500010.5, 4000020.25, "overlaps 9"},
      {TFindingKind::HealthRule, "Thin triangle", 0, 12, -1e300, 0, "say \"hi\", then\nbye"},
      {TFindingKind::HealthRule, "Outside header limits", 0, 0, 0, 0, " padded"}};
  EXPECT_EQ(FindingsCsv(F),
            "kind,triangle,vertex,easting,northing,detail\n"
            "Plan overlap,4,,500010.5,4000020.25,overlaps 9\n"
            "Thin triangle,,12,-1e+300,0,\"say \"\"hi\"\", then\nbye\"\n"
            "Outside header limits,,,0,0,\" padded\"\n");
  EXPECT_EQ(FindingsSummaryText(F),
            "3 findings: Plan overlap 1, Thin triangle 1, Outside header limits 1");
  EXPECT_EQ(FindingsSummaryText({}), "No findings");
  EXPECT_EQ(FindingLine(F[0]), "Plan overlap, triangle 4: overlaps 9 (at 500010.5, 4000020.25)");
}

TEST(ModelCheck, HealthRuleRowsBecomeFindings) {
  TTriangleMesh M;
  FillMesh(M, {{0, 0, 0}, {100, 0, 0}, {50, 0.4, 0}}, {{0, 1, 2}});
  THealthLimits L;
  L.MaxEasting = 10;
  L.MaxNorthing = 10;
  std::vector<TModelFinding> F;
  AddHealthRuleFindings(L, M, F);
  ASSERT_EQ(F.size(), 3u);
  EXPECT_EQ(F[0].KindText, health::CoordinatesOutsideLimits);
  EXPECT_EQ(F[0].Vertex, 2);
  EXPECT_EQ(F[0].X, 100);
  EXPECT_EQ(F[2].KindText, health::ThinTriangle);
  EXPECT_EQ(F[2].Triangle, 1);
  EXPECT_NEAR(F[2].X, 50, 1e-12);
}

// The one-read full check reads the health rules off its flat arrays: it must give what
// the health rules and then the whole-model check give, on every fault of either, on
// lists numbered out of order, and with corners and links that lead out of the lists.
TEST(ModelCheck, FullCheckEqualsHealthRulesThenWholeCheck) {
  const std::vector<TXYZ> Right = {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}, {10, 10, 0}, {3, 3, 0}};
  // Kept out of every list: the far ends of links and corners that lead out of them.
  TTriVertex Stray(4, 4, 0);
  TTriangle Outside(&Stray, &Stray, &Stray);
  // Out of the list too, but on two corners of the mesh: folded over its triangle 1.
  TTriangle Folded;
  struct TFixture {
    const char* Name;
    std::vector<TXYZ> Points;
    std::vector<std::array<int, 3>> Corners;
    std::function<void(TTriangles&)> Link;
  };
  // Links given as {triangle, side, neighbour} by list position.
  auto Links = [](std::vector<std::array<int, 3>> L) {
    return [=](TTriangles& T) {
      for (const auto& [A, K, B] : L) T.Triangle(A)->SetNeighbour(K, T.Triangle(B));
    };
  };
  const TFixture Fixtures[] = {
      {"same vertex", {{0, 0, 0}, {5, 0, 0}, {0, 5, 0}}, {{0, 0, 1}, {0, 1, 2}}, nullptr},
      {"near corners", {{0, 0, 0}, {0.0078125, 0, 0}, {0, 5, 0}}, {{0, 1, 2}}, nullptr},
      {"collinear", {{0, 0, 0}, {10, 0, 0}, {20, 0, 0}}, {{0, 1, 2}}, nullptr},
      {"thin", {{0, 0, 0}, {100, 0, 0}, {50, 0.4, 0}}, {{0, 1, 2}}, nullptr},
      {"neighbour is itself", Right, {{0, 1, 2}}, Links({{0, 2, 0}})},
      {"duplicate neighbours", Right, {{0, 1, 2}, {1, 3, 2}}, Links({{0, 2, 1}, {0, 3, 1}})},
      {"proper neighbours", Right, {{0, 1, 2}, {1, 3, 2}}, Links({{0, 2, 1}, {1, 3, 0}})},
      {"neighbour lacks a corner", Right, {{0, 1, 2}, {1, 3, 4}}, Links({{0, 2, 1}})},
      {"folded neighbour", Right, {{0, 1, 2}, {1, 4, 2}, {1, 2, 4}}, Links({{0, 2, 1}, {2, 1, 0}})},
      {"thin and folded",
       {{0, 0, 0}, {100, 0, 0}, {50, 0.4, 0}, {50, 0.2, 0}},
       {{0, 1, 2}, {0, 3, 1}},
       Links({{0, 1, 1}})},
      {"neighbour out of the list",
       Right,
       {{0, 1, 2}},
       [&](TTriangles& T) { T.Triangle(0)->SetNeighbour(2, &Outside); }},
      {"folded neighbour out of the list",
       Right,
       {{0, 1, 2}},
       [&](TTriangles& T) {
         Folded.SetVertex(1, T.Triangle(0)->Vertex(2));
         Folded.SetVertex(2, T.Triangle(0)->Vertex(3));
         Folded.SetVertex(3, &Stray);
         T.Triangle(0)->SetNeighbour(2, &Folded);
       }},
      {"neighbour's third corner out of the list",
       Right,
       {{0, 1, 2}, {1, 3, 2}},
       [&](TTriangles& T) {
         T.Triangle(0)->SetNeighbour(2, T.Triangle(1));
         T.Triangle(1)->SetVertex(2, &Stray);
       }},
      {"folded grid numbered backwards",
       {},
       {},
       [](TTriangles& T) {
         T.Triangle(3)->SetVertex(1, T.Triangle(5)->Vertex(2));
         for (int i = 0; i < T.Count(); ++i) T.Triangle(i)->Number = T.Count() - i;
       }},
  };
  THealthLimits L;
  L.MinEasting = 1, L.MaxEasting = 50, L.MaxNorthing = 50;
  auto Compare = [&](const char* Name, const TTriangleMesh& Mesh, const TModelCheckInput& In) {
    std::vector<TModelFinding> Want, Got;
    AddHealthRuleFindings(L, Mesh, Want);
    EXPECT_TRUE(CheckWholeModel(Mesh, In, Want));
    EXPECT_TRUE(CheckModelFully(L, Mesh, In, Got));
    EXPECT_EQ(FindingsCsv(Got), FindingsCsv(Want)) << Name;
  };
  for (const TFixture& X : Fixtures) {
    TModel M;
    if (X.Points.empty())
      FillGrid(M.Mesh, 3, 3, 0, 0, 10, false);
    else
      FillMesh(M.Mesh, X.Points, X.Corners);
    if (X.Link) X.Link(M.Mesh.Triangles());
    M.ListOpenTriangles();
    Compare(X.Name, M.Mesh, M.Input);
  }
  for (const TCase& C : Cases) {
    TModel M;
    C.Build(M);
    Compare(C.Name, M.Mesh, M.Input);
  }
}

// The whole-model check done the slow and obvious way: every pair of triangles, every
// pair of vertices, sides counted in a map. Boundary and start points are left out (the
// random models below list their boundary as it is and have no start points).
std::vector<TModelFinding> SlowWholeCheck(const TTriangleMesh& Mesh) {
  const TTriangles& T = Mesh.Triangles();
  const TTriVertices& V = Mesh.Vertices();
  const int NT = T.Count(), NV = V.Count();
  std::vector<TModelFinding> Out;
  auto Add = [&](TFindingKind K, int Tri, int Ver, double X, double Y, std::string D) {
    Out.push_back({K, FindingKindName(K), Tri, Ver, X, Y, std::move(D)});
  };
  auto Centre = [&](int t, double& X, double& Y) {
    const TTriangle& A = *T.Triangle(t);
    X = (A.Vertex(1)->X + A.Vertex(2)->X + A.Vertex(3)->X) / 3;
    Y = (A.Vertex(1)->Y + A.Vertex(2)->Y + A.Vertex(3)->Y) / 3;
  };
  auto Side = [](const TTriVertex* A, const TTriVertex* B, const TTriVertex* C) {
    const double S = SideValue(A->AsPoint(), B->AsPoint(), C->AsPoint());
    return S > 0 ? 1 : S < 0 ? -1 : 0;
  };
  auto Turn = [&](int t) {
    return Side(T.Triangle(t)->Vertex(1), T.Triangle(t)->Vertex(2), T.Triangle(t)->Vertex(3));
  };
  auto Separates = [&](int a, int b) {
    const TTriangle &A = *T.Triangle(a), &B = *T.Triangle(b);
    for (int K = 1; K <= 3; ++K) {
      bool Apart = true;
      for (int C = 1; C <= 3; ++C)
        Apart = Apart && Side(A.Vertex(K), A.Vertex(K % 3 + 1), B.Vertex(C)) * Turn(a) <= 0;
      if (Apart) return true;
    }
    return false;
  };
  auto Names = [&](int a, int b) {
    for (int K = 1; K <= 3; ++K)
      if (T.Triangle(a)->Neighbour(K) == T.Triangle(b)) return true;
    return false;
  };
  double X, Y;
  for (int a = 0; a < NT; ++a)
    for (int b = a + 1; b < NT; ++b)
      if (Turn(a) && Turn(b) && !Names(a, b) && !Names(b, a) && !Separates(a, b) &&
          !Separates(b, a)) {
        Centre(a, X, Y);
        Add(TFindingKind::PlanOverlap, a + 1, 0, X, Y,
            "overlaps triangle " + std::to_string(b + 1) + " in plan");
      }
  std::map<std::pair<int, int>, int> Sides;
  std::set<int> Used;
  for (int t = 0; t < NT; ++t)
    for (int K = 1; K <= 3; ++K) {
      const int A = T.Triangle(t)->Vertex(K)->Number - 1;
      const int B = T.Triangle(t)->Vertex(K % 3 + 1)->Number - 1;
      Used.insert(A);
      if (A != B) ++Sides[{std::min(A, B), std::max(A, B)}];
    }
  for (int v = 0; v < NV; ++v) {
    const TTriVertex& P = *V.Vertex(v);
    if (!Used.count(v)) Add(TFindingKind::UnusedVertex, 0, v + 1, P.X, P.Y, "no triangle uses it");
    for (const auto& [S, Count] : Sides)
      if (S.first == v && Count >= 3) {
        const TTriVertex& Q = *V.Vertex(S.second);
        Add(TFindingKind::NonManifoldSide, 0, v + 1, (P.X + Q.X) / 2, (P.Y + Q.Y) / 2,
            "side to vertex " + std::to_string(S.second + 1) + " is used by " +
                std::to_string(Count) + " triangles");
      }
  }
  for (int t = 0; t < NT; ++t)
    for (int K = 1; K <= 3; ++K) {
      const TTriangle* B = T.Triangle(t)->Neighbour(K);
      if (!B || B == T.Triangle(t) || Names(B->Number - 1, t)) continue;
      Centre(t, X, Y);
      Add(TFindingKind::OneWayLink, t + 1, 0, X, Y,
          "names triangle " + std::to_string(B->Number) + " on side " + std::to_string(K) +
              ", which does not name it back");
    }
  // Near duplicates in the order of (column, northing, number), each naming the first
  // near vertex after it in its column, else the first in the next column.
  const double Width = 0.001 * 1.0078125;
  std::vector<std::tuple<double, double, int>> Keys;
  for (int v = 0; v < NV; ++v)
    Keys.emplace_back(std::floor(V.Vertex(v)->X / Width), V.Vertex(v)->Y, v);
  std::sort(Keys.begin(), Keys.end());
  auto Near = [&](int a, int b) {
    const TTriVertex &P = *V.Vertex(a), &Q = *V.Vertex(b);
    return std::fabs(P.X - Q.X) <= 0.001 && std::fabs(P.Y - Q.Y) <= 0.001 &&
           std::fabs(P.Z - Q.Z) <= 0.001;
  };
  for (size_t a = 0; a < Keys.size(); ++a) {
    const auto& [Col, Y0, A] = Keys[a];
    int Match = -1;
    for (size_t b = a + 1; b < Keys.size() && Match < 0; ++b)
      if (std::get<0>(Keys[b]) == Col && Near(A, std::get<2>(Keys[b])))
        Match = std::get<2>(Keys[b]);
    for (size_t b = 0; b < Keys.size() && Match < 0; ++b)
      if (std::get<0>(Keys[b]) == Col + 1 && Near(A, std::get<2>(Keys[b])))
        Match = std::get<2>(Keys[b]);
    if (Match >= 0)
      Add(TFindingKind::NearDuplicateVertex, 0, A + 1, V.Vertex(A)->X, Y0,
          "within 0.001 of vertex " + std::to_string(Match + 1) + " (a missed merge)");
  }
  return Out;
}

// Random jittered grids, both lists shuffled, with faults of every kind injected: the
// fast check must give exactly the slow one's findings, in the same order, and the full
// check exactly the health rules' rows followed by them.
TEST(ModelCheck, RandomFaultyModelsMatchTheSlowCheck) {
  std::mt19937 Rng(11);
  auto Uniform = [&](double A, double B) {
    return std::uniform_real_distribution<double>(A, B)(Rng);
  };
  auto Pick = [&](int N) { return std::uniform_int_distribution<int>(0, N - 1)(Rng); };
  std::map<TFindingKind, int> Seen;
  for (int Round = 0; Round < 60; ++Round) {
    const int Cols = 2 + Pick(7), Rows = 2 + Pick(7);
    // Half the models on exact lattice points, where boxes end on grid cell lines.
    const double Jitter = Round % 2 ? 3 : 0;
    std::vector<TXYZ> P;
    for (int r = 0; r <= Rows; ++r)
      for (int c = 0; c <= Cols; ++c)
        P.push_back({E0 + 10 * c + Uniform(-Jitter, Jitter), N0 + 10 * r + Uniform(-Jitter, Jitter),
                     double(Pick(5))});
    std::vector<std::array<int, 3>> C;
    AppendGridCells(C, Cols, Rows);
    const int Faults = 1 + Pick(4);
    for (int f = 0; f < Faults; ++f) switch (Pick(5)) {
        case 0:  // a vertex moved over its neighbours: folds and overlaps
          P[Pick(int(P.size()))].X += Uniform(-25, 25);
          break;
        case 1: {  // a triangle on a used side and any third vertex
          const auto& S = C[Pick(int(C.size()))];
          C.push_back({S[0], S[1], Pick(int(P.size()))});
          break;
        }
        case 2:  // a stray vertex
          P.push_back({E0 + Uniform(-5, 10 * Cols + 5), N0 + Uniform(-5, 10 * Rows + 5), 0});
          break;
        default: {  // a near copy of a vertex, used by a free triangle or by none
          TXYZ Q = P[Pick(int(P.size()))];
          Q.X += Uniform(-0.0012, 0.0012), Q.Y += Uniform(-0.0012, 0.0012);
          P.push_back(Q);
          if (Pick(2)) C.push_back({int(P.size()) - 1, Pick(int(P.size())), Pick(int(P.size()))});
        }
      }
    // Shuffled vertex and triangle orders, as a converter fed shuffled corners gives.
    std::vector<int> VOrder(P.size()), TOrder(C.size());
    std::iota(VOrder.begin(), VOrder.end(), 0);
    std::iota(TOrder.begin(), TOrder.end(), 0);
    std::shuffle(VOrder.begin(), VOrder.end(), Rng);
    std::shuffle(TOrder.begin(), TOrder.end(), Rng);
    std::vector<TXYZ> SP(P.size());
    std::vector<int> Where(P.size());
    for (size_t i = 0; i < P.size(); ++i) SP[i] = P[VOrder[i]], Where[VOrder[i]] = int(i);
    std::vector<std::array<int, 3>> SC;
    for (const int t : TOrder) SC.push_back({Where[C[t][0]], Where[C[t][1]], Where[C[t][2]]});
    TModel M;
    FillMesh(M.Mesh, SP, SC);
    LinkNeighbours(M.Mesh);
    TTriangles& T = M.Mesh.Triangles();
    for (int k = Pick(3); k > 0; --k) {  // links forgotten on one side or misdirected
      TTriangle* A = T.Triangle(Pick(T.Count()));
      A->SetNeighbour(1 + Pick(3), Pick(2) ? nullptr : T.Triangle(Pick(T.Count())));
    }
    M.ListOpenTriangles();
    const std::vector<TModelFinding> Want = SlowWholeCheck(M.Mesh);
    for (const TModelFinding& F : Want) ++Seen[F.Kind];
    EXPECT_EQ(FindingsCsv(M.Check()), FindingsCsv(Want)) << "round " << Round;
    THealthLimits L;
    L.MinEasting = E0 - 100, L.MaxEasting = E0 + 200, L.MinNorthing = N0 - 100,
    L.MaxNorthing = N0 + 200;
    std::vector<TModelFinding> Full, Rows2;
    AddHealthRuleFindings(L, M.Mesh, Rows2);
    Rows2.insert(Rows2.end(), Want.begin(), Want.end());
    EXPECT_TRUE(CheckModelFully(L, M.Mesh, M.Input, Full));
    EXPECT_EQ(FindingsCsv(Full), FindingsCsv(Rows2)) << "round " << Round;
  }
  for (const TFindingKind K :
       {TFindingKind::PlanOverlap, TFindingKind::NonManifoldSide, TFindingKind::OneWayLink,
        TFindingKind::UnusedVertex, TFindingKind::NearDuplicateVertex})
    EXPECT_GE(Seen[K], 3) << FindingKindName(K);
}

TEST(ModelCheck, CancelStopsAndProgressClimbsToTheEnd) {
  TModel M;
  FillGrid(M.Mesh, 40, 40, E0, N0, 10, false);  // more than one progress step of work
  M.Mesh.Vertices().Add(new TTriVertex(E0 - 50, N0, 0));
  std::atomic<bool> Cancel{true};
  std::vector<TModelFinding> F;
  TModelCheckControl C;
  C.Cancel = &Cancel;
  EXPECT_FALSE(CheckWholeModel(M.Mesh, M.Input, F, C));
  EXPECT_TRUE(F.empty());

  Cancel = false;
  std::vector<int> Seen;
  C.OnProgress = [&](int P) { Seen.push_back(P); };
  EXPECT_TRUE(CheckWholeModel(M.Mesh, M.Input, F, C));
  ASSERT_FALSE(Seen.empty());
  EXPECT_TRUE(std::is_sorted(Seen.begin(), Seen.end()));
  EXPECT_EQ(Seen.back(), 100);

  // Cancelled from the progress callback, as another thread would: stops at once.
  F.clear();
  C.OnProgress = [&](int) { Cancel = true; };
  EXPECT_FALSE(CheckWholeModel(M.Mesh, M.Input, F, C));
}

}  // namespace

namespace {
// A model laid out in two blocks of memory (vertices, triangles), each list element in
// the slot its layout gives it; slots left out hold elements that no list has, which a
// triangle names as a neighbour and as a corner. The lists are emptied before the mesh
// goes, so that it frees nothing of the blocks.
struct TLaidOutModel {
  TTriangleMesh Mesh;
  std::vector<std::optional<TTriVertex>> VBlock;
  std::vector<std::optional<TTriangle>> TBlock;
  ~TLaidOutModel() {
    Mesh.Triangles().TBigList::Clear();
    Mesh.Vertices().TBigList::Clear();
  }
};

enum class TLayout { InOrder, Backwards, EveryOther, EveryOtherBackwards, Shuffled };

std::vector<size_t> SlotsOf(TLayout L, size_t N, std::mt19937& Rng) {
  std::vector<size_t> S(N);
  std::vector<size_t> All(2 * N + 2);
  std::iota(All.begin(), All.end(), 0);
  std::shuffle(All.begin(), All.end(), Rng);
  for (size_t i = 0; i < N; ++i) switch (L) {
      case TLayout::InOrder:
        S[i] = i;
        break;
      case TLayout::Backwards:
        S[i] = N - 1 - i;
        break;
      case TLayout::EveryOther:
        S[i] = 2 * i;
        break;
      case TLayout::EveryOtherBackwards:
        S[i] = 2 * (N - 1 - i);
        break;
      case TLayout::Shuffled:
        S[i] = All[i];
        break;
    }
  return S;
}

// The first slot no list element has: inside the run of the list's elements where
// there are gaps, just past it otherwise.
size_t FreeSlot(const std::vector<size_t>& Slots) {
  std::set<size_t> Taken(Slots.begin(), Slots.end());
  size_t s = 0;
  while (Taken.count(s)) ++s;
  return s;
}

// Copies Ref (vertices, corners and links by number) into M in the given layout. The
// element Ref names that is not in its lists becomes the free slot's.
void LayOut(const TTriangleMesh& Ref, const TTriangle& RefOutside, const TTriVertex& RefStray,
            TLayout L, std::mt19937& Rng, TLaidOutModel& M) {
  const TTriVertices& RV = Ref.Vertices();
  const TTriangles& RT = Ref.Triangles();
  const size_t NV = size_t(RV.Count()), NT = size_t(RT.Count());
  const std::vector<size_t> VS = SlotsOf(L, NV, Rng), TS = SlotsOf(L, NT, Rng);
  M.VBlock = std::vector<std::optional<TTriVertex>>(2 * NV + 2);
  M.TBlock = std::vector<std::optional<TTriangle>>(2 * NT + 2);
  auto Copy = [](std::optional<TTriVertex>& Slot, const TTriVertex& R) {
    Slot.emplace(R.X, R.Y, R.Z);
    Slot->Number = R.Number;
    return &*Slot;
  };
  TTriVertex* Stray = Copy(M.VBlock[FreeSlot(VS)], RefStray);
  TTriangle* Outside = &M.TBlock[FreeSlot(TS)].emplace();
  for (size_t i = 0; i < NV; ++i) M.Mesh.Vertices().Add(Copy(M.VBlock[VS[i]], *RV.Vertex(int(i))));
  for (size_t i = 0; i < NT; ++i) M.TBlock[TS[i]].emplace();
  auto V = [&](const TTriVertex* R) {
    return R == &RefStray ? Stray : &*M.VBlock[VS[size_t(R->Number) - 1]];
  };
  auto T = [&](const TTriangle* R) -> TTriangle* {
    if (R == nullptr) return nullptr;
    return R == &RefOutside ? Outside : &*M.TBlock[TS[size_t(R->Number) - 1]];
  };
  for (size_t i = 0; i < NT; ++i) {
    const TTriangle& R = *RT.Triangle(int(i));
    TTriangle& X = *T(&R);
    X.Number = R.Number;
    for (int K = 1; K <= 3; ++K) {
      X.SetVertex(K, V(R.Vertex(K)));
      X.SetNeighbour(K, T(R.Neighbour(K)));
    }
    M.Mesh.Triangles().Add(&X);
  }
  for (int K = 1; K <= 3; ++K) Outside->SetVertex(K, V(RefOutside.Vertex(K)));
  M.Mesh.InvalidateIndex();
}
}  // namespace

// Where the elements lie in memory (in list order, backwards, with gaps holding elements
// of no list, scattered) changes nothing of what is found, nor the order.
TEST(ModelCheck, FindingsDoNotDependOnWhereTheElementsLie) {
  TModel Ref;
  FillGrid(Ref.Mesh, 5, 4, E0, N0, 10, false);
  TTriVertices& RV = Ref.Mesh.Vertices();
  TTriangles& RT = Ref.Mesh.Triangles();
  // A near copy of a vertex used by a free triangle, and a vertex no triangle uses.
  RV.Add(new TTriVertex(RV.Vertex(7)->X + 0.0005, RV.Vertex(7)->Y, RV.Vertex(7)->Z));
  RV.Add(new TTriVertex(E0 - 30, N0, 0));
  RT.Add(new TTriangle(RV.Vertex(RV.Count() - 2), RV.Vertex(0), RV.Vertex(5)));
  for (int i = 0; i < RV.Count(); ++i) RV.Vertex(i)->Number = i + 1;
  for (int i = 0; i < RT.Count(); ++i) RT.Triangle(i)->Number = i + 1;
  // Elements of no list: a neighbour and a corner.
  TTriVertex Stray(E0 + 15, N0 + 55, 3);
  TTriangle Outside(RV.Vertex(0), RV.Vertex(1), RV.Vertex(8));
  RT.Triangle(3)->SetNeighbour(2, &Outside);
  RT.Triangle(10)->SetVertex(3, &Stray);
  Ref.Mesh.InvalidateIndex();
  Ref.ListOpenTriangles();
  THealthLimits L;
  L.MinEasting = E0 - 100, L.MaxEasting = E0 + 200, L.MinNorthing = N0 - 100,
  L.MaxNorthing = N0 + 200;
  std::vector<TModelFinding> Want;
  ASSERT_TRUE(CheckModelFully(L, Ref.Mesh, Ref.Input, Want));
  const std::string WantCsv = FindingsCsv(Want);
  for (const char* Kind :
       {"Plan overlap", "One-way link", "Unused vertex", "Near-duplicate vertex"})
    EXPECT_NE(WantCsv.find(Kind), std::string::npos) << Kind;
  std::mt19937 Rng(5);
  for (const TLayout Layout : {TLayout::InOrder, TLayout::Backwards, TLayout::EveryOther,
                               TLayout::EveryOtherBackwards, TLayout::Shuffled}) {
    TLaidOutModel M;
    LayOut(Ref.Mesh, Outside, Stray, Layout, Rng, M);
    std::vector<TModelFinding> Got;
    EXPECT_TRUE(CheckModelFully(L, M.Mesh, Ref.Input, Got));
    EXPECT_EQ(FindingsCsv(Got), WantCsv) << "layout " << int(Layout);
  }
}

namespace {
// Sides, unused vertices and near duplicates on a grid of Cols x Rows cells: exactly what
// a count in a map and a search of each column find, in the same order. Faults sit all
// over the vertex list, so in every part.
void ExpectSidesAndDuplicatesMatchACountInAMap(const int Cols, const int Rows) {
  std::vector<TXYZ> P;
  std::vector<int> GridAt;  // grid point -> list position
  std::mt19937 Rng(3);
  for (int r = 0; r <= Rows; ++r)
    for (int c = 0; c <= Cols; ++c) {
      // Strays between the grid's vertices, near copies of some, far copies of others.
      if (Rng() % 997 == 0) P.push_back({E0 - 500 - double(P.size()), N0, 0});
      GridAt.push_back(int(P.size()));
      P.push_back({E0 + 10 * c, N0 + 10 * r, double(c % 7)});
      if (Rng() % 499 == 0)
        P.push_back({E0 + 10 * c + 0.0005, N0 + 10 * r - 0.0007, double(c % 7)});
    }
  auto At = [&](int c, int r) { return GridAt[r * (Cols + 1) + c]; };
  std::vector<std::array<int, 3>> C;
  for (int r = 0; r < Rows; ++r)
    for (int c = 0; c < Cols; ++c) {
      C.push_back({At(c, r), At(c + 1, r), At(c + 1, r + 1)});
      C.push_back({At(c, r), At(c + 1, r + 1), At(c, r + 1)});
      // A third and fourth triangle on some sides.
      if (Rng() % 401 == 0) C.push_back({At(c, r), At(c + 1, r), At(c, r + 1)});
      if (Rng() % 1601 == 0) C.push_back({At(c + 1, r + 1), At(c, r), At(c, r + 1)});
    }
  TModel M;
  FillMesh(M.Mesh, P, C);
  M.ListOpenTriangles();
  ASSERT_GT(M.Mesh.Vertices().Count(), 8 * 4096);

  const TTriVertices& V = M.Mesh.Vertices();
  const int NV = V.Count();
  std::vector<TModelFinding> Want;
  auto Add = [&](TFindingKind K, int Ver, double X, double Y, std::string D) {
    Want.push_back({K, FindingKindName(K), 0, Ver, X, Y, std::move(D)});
  };
  std::map<std::pair<int, int>, int> Sides;
  std::set<int> Used;
  for (const auto& T : C)
    for (int K = 0; K < 3; ++K) {
      const int A = T[K], B = T[(K + 1) % 3];
      Used.insert(A);
      ++Sides[{std::min(A, B), std::max(A, B)}];
    }
  for (int v = 0; v < NV; ++v) {
    if (!Used.count(v)) {
      Add(TFindingKind::UnusedVertex, v + 1, P[v].X, P[v].Y, "no triangle uses it");
      continue;
    }
    for (auto It = Sides.lower_bound({v, 0}); It != Sides.end() && It->first.first == v; ++It)
      if (It->second >= 3) {
        const TXYZ& Q = P[It->first.second];
        Add(TFindingKind::NonManifoldSide, v + 1, (P[v].X + Q.X) / 2, (P[v].Y + Q.Y) / 2,
            "side to vertex " + std::to_string(It->first.second + 1) + " is used by " +
                std::to_string(It->second) + " triangles");
      }
  }
  // Near duplicates in (column, northing, number) order, each naming the first near
  // vertex after it in its column, else the first in the next column.
  std::map<double, std::vector<std::pair<double, int>>> Columns;
  for (int v = 0; v < NV; ++v)
    Columns[std::floor(P[v].X / (0.001 * 1.0078125))].push_back({P[v].Y, v});
  auto Near = [&](int a, int b) {
    return std::fabs(P[a].X - P[b].X) <= 0.001 && std::fabs(P[a].Y - P[b].Y) <= 0.001 &&
           std::fabs(P[a].Z - P[b].Z) <= 0.001;
  };
  for (auto& [Col, Keys] : Columns) std::sort(Keys.begin(), Keys.end());
  for (const auto& [Col, Keys] : Columns)
    for (size_t a = 0; a < Keys.size(); ++a) {
      const int A = Keys[a].second;
      int Match = -1;
      for (size_t b = a + 1; b < Keys.size() && Match < 0; ++b)
        if (Near(A, Keys[b].second)) Match = Keys[b].second;
      const auto Next = Columns.find(Col + 1);
      if (Next != Columns.end())
        for (size_t b = 0; b < Next->second.size() && Match < 0; ++b)
          if (Near(A, Next->second[b].second)) Match = Next->second[b].second;
      if (Match >= 0)
        Add(TFindingKind::NearDuplicateVertex, A + 1, P[A].X, P[A].Y,
            "within 0.001 of vertex " + std::to_string(Match + 1) + " (a missed merge)");
    }

  std::vector<TModelFinding> Got;
  for (const TModelFinding& F : M.Check())
    if (F.Kind == TFindingKind::UnusedVertex || F.Kind == TFindingKind::NonManifoldSide ||
        F.Kind == TFindingKind::NearDuplicateVertex)
      Got.push_back(F);
  std::map<TFindingKind, int> Seen;
  for (const TModelFinding& F : Want) ++Seen[F.Kind];
  EXPECT_GE(Seen[TFindingKind::UnusedVertex], 5);
  EXPECT_GE(Seen[TFindingKind::NonManifoldSide], 5);
  EXPECT_GE(Seen[TFindingKind::NearDuplicateVertex], 5);
  EXPECT_EQ(FindingsCsv(Got), FindingsCsv(Want));
}
}  // namespace

// Large enough that their sorts are split between threads.
TEST(ModelCheck, LargeModelSidesAndDuplicatesMatchACountInAMap) {
  ExpectSidesAndDuplicatesMatchACountInAMap(185, 185);
}

// Larger: the side and near-duplicate arrays are made in memory that the overlap test
// gave back, still holding its data.
TEST(ModelCheck, SidesAndDuplicatesInReusedMemoryMatchACountInAMap) {
  ExpectSidesAndDuplicatesMatchACountInAMap(300, 300);
}
