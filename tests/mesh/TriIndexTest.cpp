#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <thread>

#include "MeshFixtures.h"
#include "TriIndex.h"

namespace {
constexpr double E0 = 500000, N0 = 4000000;  // survey-sized origin

// Compares the index-backed search with the linear scan at one point: same triangle,
// and the same Z bit for bit (or Z untouched by both).
void ExpectSameAnswer(const TTriangleMesh& M, double X, double Y) {
  double ZIndex = -1, ZLinear = -1;
  const TTriangle* A = M.FindTriangle(X, Y, ZIndex);
  const TTriangle* B = M.FindTriangleLinear(X, Y, ZLinear);
  ASSERT_EQ(A, B) << std::hexfloat << X << ", " << Y << " index " << (A ? A->Number : 0)
                  << " linear " << (B ? B->Number : 0);
  ASSERT_EQ(std::memcmp(&ZIndex, &ZLinear, sizeof(double)), 0) << X << ", " << Y;
}

// A jittered survey grid with every triangle in a random corner order, so about half
// are clockwise; then odd triangles on top: big overlapping ones, thin ones on both
// sides of the regular limit, and degenerate ones.
void FillMixedMesh(TTriangleMesh& M, std::mt19937_64& Rng) {
  const int Cols = 30, Rows = 20;
  const double S = 2;
  std::uniform_real_distribution<double> Jit(-0.3, 0.3), U(0, 1);
  std::vector<TXYZ> P;
  for (int r = 0; r <= Rows; ++r)
    for (int c = 0; c <= Cols; ++c)
      P.push_back({E0 + c * S + Jit(Rng), N0 + r * S + Jit(Rng), 100 + U(Rng) * 10});
  std::vector<std::array<int, 3>> T;
  AppendGridCells(T, Cols, Rows);
  auto AddTri = [&](TXYZ A, TXYZ B, TXYZ C) {
    const int I = static_cast<int>(P.size());
    P.push_back(A);
    P.push_back(B);
    P.push_back(C);
    T.push_back({I, I + 1, I + 2});
  };
  // Big triangles over much of the grid, interleaved with the small ones.
  for (int k = 0; k < 6; ++k)
    AddTri({E0 + U(Rng) * 60, N0 + U(Rng) * 40, 0}, {E0 + U(Rng) * 60, N0 + U(Rng) * 40, 5},
           {E0 + U(Rng) * 60, N0 + U(Rng) * 40, 9});
  // Thin triangles: twice the area against the squared side from 2^-20 to 2^-40.
  for (int e = 20; e <= 40; ++e) {
    const double L = 10, H = L * std::ldexp(1.0, -e);
    const double X = E0 + U(Rng) * 50, Y = N0 + U(Rng) * 30;
    AddTri({X, Y, 0}, {X + L, Y + L * 0.5, 1}, {X + L * 0.3, Y + L * 0.15 + H, 2});
  }
  // Degenerate: collinear corners (containing their whole line), two equal corners.
  AddTri({E0 + 5, N0 + 5, 0}, {E0 + 10, N0 + 10, 0}, {E0 + 20, N0 + 20, 0});
  AddTri({E0 + 7, N0 + 3, 0}, {E0 + 7, N0 + 3, 0}, {E0 + 9, N0 + 1, 0});
  // Beyond the coordinate limit of the grid, away from the rest.
  AddTri({1e150, 1e150, 0}, {2e150, 1e150, 0}, {1e150, 2e150, 0});
  // Shuffle the order and the corner order, so no structure helps.
  std::shuffle(T.begin(), T.end(), Rng);
  for (auto& C : T) std::rotate(C.begin(), C.begin() + Rng() % 3, C.end());
  for (size_t i = 0; i < T.size(); i += 2) std::swap(T[i][1], T[i][2]);
  FillMesh(M, P, T);
}
}  // namespace

TEST(TriIndex, SameAnswerAsTheLinearScan) {
  std::mt19937_64 Rng(20240611);
  TTriangleMesh M;
  FillMixedMesh(M, Rng);
  M.BuildIndex();
  EXPECT_GT(M.Index().IrregularCount(), 0);
  EXPECT_GT(M.Index().LevelCount(), 1);
  std::uniform_real_distribution<double> U(0, 1);
  // Random points over and around the model.
  for (int i = 0; i < 20000; ++i) ExpectSameAnswer(M, E0 - 10 + U(Rng) * 80, N0 - 10 + U(Rng) * 60);
  // Every corner, and points on every side (shared sides of the grid included) and
  // along each side's line beyond its ends, where rounding decides for thin triangles.
  const TTriangles& T = M.Triangles();
  for (int i = 0; i < T.Count(); ++i)
    for (int K = 1; K <= 3; ++K) {
      const TTriVertex* A = T.Triangle(i)->Vertex(K);
      const TTriVertex* B = T.Triangle(i)->Vertex(NextCorner(K));
      ExpectSameAnswer(M, A->X, A->Y);
      for (const double t : {0.5, 0.25, 1e-9, -1e-7, 1 + 1e-7, -0.5, 1.5, 3.0, -20.0, 1e3})
        ExpectSameAnswer(M, A->X + (B->X - A->X) * t, A->Y + (B->Y - A->Y) * t);
    }
  ExpectSameAnswer(M, 1.5e150, 1.2e150);
  // Points the index does not cover are answered by the scan.
  const double NaN = std::numeric_limits<double>::quiet_NaN();
  ExpectSameAnswer(M, NaN, N0);
  ExpectSameAnswer(M, 1e300, 1e300);
  ExpectSameAnswer(M, -1e250, N0);
}

TEST(TriIndex, WidenedBoxHoldsWhatRoundingAccepts) {
  // Thin triangles where doubles are dense (near the origin): rounding in the turn tests
  // accepts points just beyond a sharp corner, outside the plain bounding box. Every
  // accepted point of a regular triangle must lie in its widened box.
  std::mt19937_64 Rng(1);
  std::uniform_real_distribution<double> U(0, 1);
  int AcceptedOutsidePlainBox = 0, Regular = 0;
  for (int e = 16; e <= 60; e += 2)
    for (int k = 0; k < 300; ++k) {
      const double X0 = U(Rng) * 1e-3, Y0 = U(Rng) * 1e-3;
      const double DX = U(Rng) * 10 - 5, DY = U(Rng) * 10 - 5, L = std::hypot(DX, DY);
      const double t = U(Rng), H = L * std::ldexp(1.0, -e);
      TTriVertex A(X0, Y0, 0), B(X0 + DX, Y0 + DY, 0),
          C(X0 + DX * t - DY / L * H, Y0 + DY * t + DX / L * H, 0);
      TTriangle T(&A, &B, &C);
      TTriangleIndex::TBox Box;
      const bool IsRegular = TTriangleIndex::RegularBox(T, Box);
      Regular += IsRegular;
      const double MinX = std::min({A.X, B.X, C.X}), MaxX = std::max({A.X, B.X, C.X});
      const double MinY = std::min({A.Y, B.Y, C.Y}), MaxY = std::max({A.Y, B.Y, C.Y});
      const TTriVertex* Ends[3][2] = {{&A, &B}, {&B, &C}, {&C, &A}};
      for (const auto& End : Ends)
        for (int j = 0; j < 40; ++j) {
          // Along a side's line, just beyond or before either end.
          const double S = std::ldexp(1.0 + U(Rng), -static_cast<int>(U(Rng) * 40));
          const double F = j % 2 ? -S : 1 + S;
          const double X = End[0]->X + (End[1]->X - End[0]->X) * F;
          const double Y = End[0]->Y + (End[1]->Y - End[0]->Y) * F;
          if (!T.ContainsPoint(X, Y)) continue;
          if (X < MinX || X > MaxX || Y < MinY || Y > MaxY) ++AcceptedOutsidePlainBox;
          if (IsRegular) {
            ASSERT_TRUE(X >= Box.MinX && X <= Box.MaxX && Y >= Box.MinY && Y <= Box.MaxY)
                << "ratio 2^-" << e << std::hexfloat << " at " << X << ", " << Y;
          }
        }
    }
  // The fixture does show the effect, and has triangles of both kinds.
  EXPECT_GT(AcceptedOutsidePlainBox, 100);
  EXPECT_GT(Regular, 1000);
  EXPECT_LT(Regular, 23 * 300);
}

TEST(TriIndex, TrianglesThatContainHalfThePlane) {
  // With a non-finite corner, or three equal corners, the turn tests accept huge
  // regions; such a triangle in the middle of the list hides every later one there.
  const double NaN = std::numeric_limits<double>::quiet_NaN();
  const double Inf = std::numeric_limits<double>::infinity();
  const TXYZ Odd[][3] = {
      {{E0 + 1, N0 + 1, 0}, {NaN, N0 + 2, 0}, {E0 + 3, N0 + 1, 0}},
      {{E0 + 1, N0 + 1, 0}, {Inf, N0 + 2, 0}, {E0 + 3, N0 + 1, 0}},
      {{E0 + 1, N0 + 1, 0}, {E0 + 2, -Inf, 0}, {E0 + 3, N0 + 1, 0}},
      {{E0 + 4, N0 + 4, 0}, {E0 + 4, N0 + 4, 0}, {E0 + 4, N0 + 4, 0}},
  };
  for (const auto& O : Odd) {
    TTriangleMesh Grid;
    FillGrid(Grid, 8, 8, E0, N0, 1, false);
    std::vector<TXYZ> P;
    std::vector<std::array<int, 3>> C;
    for (int i = 0; i < Grid.Vertices().Count(); ++i) {
      const TTriVertex* V = Grid.Vertices().Vertex(i);
      P.push_back({V->X, V->Y, V->Z});
    }
    for (int i = 0; i < Grid.Triangles().Count(); ++i) {
      const TTriangle* T = Grid.Triangles().Triangle(i);
      C.push_back({T->Vertex(1)->Number - 1, T->Vertex(2)->Number - 1, T->Vertex(3)->Number - 1});
    }
    const int I = static_cast<int>(P.size());
    P.insert(P.end(), {O[0], O[1], O[2]});
    C.insert(C.begin() + static_cast<long>(C.size() / 2), {I, I + 1, I + 2});
    TTriangleMesh M;
    FillMesh(M, P, C);
    for (double X = E0 - 2; X <= E0 + 10; X += 0.375)
      for (double Y = N0 - 2; Y <= N0 + 10; Y += 0.375) ExpectSameAnswer(M, X, Y);
  }
}

TEST(TriIndex, TinyTrianglesFarFromOthers) {
  // Triangles a millimetre wide, 20 km from the first triangle of the list: the
  // single-precision boxes are coarser than the triangles there and must still hold them.
  TTriangleMesh Tiny;
  FillGrid(Tiny, 6, 6, E0 + 20000.123, N0 + 15000.456, 0.001, false);
  std::vector<TXYZ> P = {{E0, N0, 0}, {E0 + 1, N0, 0}, {E0, N0 + 1, 0}};
  std::vector<std::array<int, 3>> C = {{0, 1, 2}};
  for (int i = 0; i < Tiny.Vertices().Count(); ++i) {
    const TTriVertex* V = Tiny.Vertices().Vertex(i);
    P.push_back({V->X, V->Y, V->Z});
  }
  for (int i = 0; i < Tiny.Triangles().Count(); ++i) {
    const TTriangle* T = Tiny.Triangles().Triangle(i);
    C.push_back({T->Vertex(1)->Number + 2, T->Vertex(2)->Number + 2, T->Vertex(3)->Number + 2});
  }
  TTriangleMesh M;
  FillMesh(M, P, C);
  // Corners and sides of anticlockwise triangles belong to them: the box edges matter.
  for (int i = 3; i < M.Vertices().Count(); ++i) {
    const TTriVertex* V = M.Vertices().Vertex(i);
    ExpectSameAnswer(M, V->X, V->Y);
    ExpectSameAnswer(M, V->X + 0.0005, V->Y);
    ExpectSameAnswer(M, V->X, V->Y + 0.0005);
  }
}

TEST(TriIndex, RegularGridsBothWindings) {
  for (const bool Clockwise : {false, true}) {
    TTriangleMesh M;
    FillGrid(M, 12, 9, E0, N0, 2.5, Clockwise);
    // Lattice points hit the shared sides and corners exactly.
    for (double X = E0 - 1.25; X <= E0 + 31.25; X += 0.625)
      for (double Y = N0 - 1.25; Y <= N0 + 23.75; Y += 0.625) ExpectSameAnswer(M, X, Y);
  }
}

// The positions whose triangles' boxes meet the rectangle, by a scan of the list.
std::vector<int> ScannedInRect(const TTriangleMesh& M, double X1, double Y1, double X2, double Y2) {
  const TTriangles& T = M.Triangles();
  std::vector<int> Want;
  for (int p = 0; p < T.Count(); ++p) {
    const TTriangle* t = T.Triangle(p);
    double MinX = INFINITY, MinY = INFINITY, MaxX = -INFINITY, MaxY = -INFINITY;
    for (int K = 1; K <= 3; ++K) {
      MinX = std::min(MinX, t->Vertex(K)->X);
      MaxX = std::max(MaxX, t->Vertex(K)->X);
      MinY = std::min(MinY, t->Vertex(K)->Y);
      MaxY = std::max(MaxY, t->Vertex(K)->Y);
    }
    // Non-finite corners make a box that meets nothing.
    bool Finite = true;
    for (int K = 1; K <= 3; ++K) Finite = Finite && !std::isnan(t->Vertex(K)->X);
    if (Finite && MinX <= X2 && MaxX >= X1 && MinY <= Y2 && MaxY >= Y1) Want.push_back(p);
  }
  return Want;
}

TEST(TriIndex, RectangleQuery) {
  std::mt19937_64 Rng(7);
  TTriangleMesh M;
  FillMixedMesh(M, Rng);
  std::uniform_real_distribution<double> U(0, 1);
  std::vector<int> Got;
  for (int i = 0; i < 300; ++i) {
    double X1 = E0 - 10 + U(Rng) * 80, X2 = X1 + U(Rng) * (i % 10 == 0 ? 80 : 6);
    double Y1 = N0 - 10 + U(Rng) * 60, Y2 = Y1 + U(Rng) * (i % 10 == 0 ? 60 : 6);
    if (i == 1) X2 = X1;  // a line
    M.TrianglesInRect(X1, Y1, X2, Y2, Got);
    ASSERT_EQ(Got, ScannedInRect(M, X1, Y1, X2, Y2)) << i;
  }
  M.TrianglesInRect(E0 + 10, N0, E0, N0 + 10, Got);  // inverted
  EXPECT_TRUE(Got.empty());
}

// A shuffled grid of 320,000 triangles, as a zoomed view of a large model asks it:
// thousands of positions at once (put in order another way than a few), still the
// scan's ascending list.
TEST(TriIndex, RectangleQueryOfThousands) {
  std::mt19937_64 Rng(19);
  const int Cols = 400, Rows = 400;
  std::vector<TXYZ> P;
  for (int r = 0; r <= Rows; ++r)
    for (int c = 0; c <= Cols; ++c) P.push_back({E0 + c, N0 + r, 0});
  std::vector<std::array<int, 3>> T;
  AppendGridCells(T, Cols, Rows);
  std::shuffle(T.begin(), T.end(), Rng);
  TTriangleMesh M;
  FillMesh(M, P, T);
  std::vector<int> Got;
  for (const double Side : {33.5, 40.25, 47.0}) {
    const double X1 = E0 + 123.5, Y1 = N0 + 217.25;
    M.TrianglesInRect(X1, Y1, X1 + Side, Y1 + Side * 0.9, Got);
    EXPECT_GE(Got.size(), 2048u) << Side;
    EXPECT_LT(Got.size(), T.size() / 64) << Side;
    ASSERT_EQ(Got, ScannedInRect(M, X1, Y1, X1 + Side, Y1 + Side * 0.9)) << Side;
  }
}

TEST(TriIndex, SizeStaysProportional) {
  // Every triangle spans the whole model: the grid must not list each in every cell.
  TTriangleMesh M;
  std::vector<TXYZ> P;
  std::vector<std::array<int, 3>> C;
  std::mt19937_64 Rng(3);
  std::uniform_real_distribution<double> U(0, 1);
  for (int i = 0; i < 3000; ++i) {
    const int I = static_cast<int>(P.size());
    if (i % 2) {
      P.push_back({E0 + U(Rng) * 1000, N0 + U(Rng) * 1000, 0});
      P.push_back({P.back().X + 1, P.back().Y, 0});
      P.push_back({P.back().X, P.back().Y + 1, 0});
    } else {
      P.push_back({E0 - U(Rng), N0 - U(Rng), 0});
      P.push_back({E0 + 1000 + U(Rng), N0, 0});
      P.push_back({E0 + 500, N0 + 1000 + U(Rng), 0});
    }
    C.push_back({I, I + 1, I + 2});
  }
  FillMesh(M, P, C);
  M.BuildIndex();
  EXPECT_LE(M.Index().EntryCount(), 4 * 3000);
  for (int i = 0; i < 2000; ++i) ExpectSameAnswer(M, E0 + U(Rng) * 1000, N0 + U(Rng) * 1000);
}

TEST(TriIndex, EmptyAndRebuilt) {
  TTriangleMesh M;
  double Z = 3;
  EXPECT_EQ(M.FindTriangle(0, 0, Z), nullptr);
  std::vector<int> Got{1};
  M.TrianglesInRect(-1, -1, 1, 1, Got);
  EXPECT_TRUE(Got.empty());
  // Triangles added after a search are found: the index follows the count.
  FillGrid(M, 2, 2, 0, 0, 1, false);
  EXPECT_EQ(M.FindTriangle(0.7, 0.2, Z), M.Triangles().Triangle(0));
}

TEST(TriIndex, LayeredGridsManyTrianglesFirstInListWins) {
  // Three shuffled grids on top of each other, shifted by parts of a cell: every point
  // lies in several triangles, so only cell lists in ascending position give the scan's
  // answer. Enough triangles that the build splits them into several ranges, and cells
  // shared by triangles from far apart in the list.
  std::mt19937_64 Rng(17);
  std::uniform_real_distribution<double> U(0, 1);
  std::vector<TXYZ> P;
  std::vector<std::array<int, 3>> T;
  const int Side = 50;
  for (const double Shift : {0.0, 0.37, 0.71}) {
    const int Base = static_cast<int>(P.size());
    for (int r = 0; r <= Side; ++r)
      for (int c = 0; c <= Side; ++c)
        P.push_back({E0 + (c + Shift) * 3, N0 + (r + Shift * 0.5) * 3, U(Rng) * 50});
    AppendGridCells(T, Side, Side, Base);
  }
  std::shuffle(T.begin(), T.end(), Rng);
  TTriangleMesh M;
  FillMesh(M, P, T);
  M.BuildIndex();
  ASSERT_EQ(M.Triangles().Count(), 3 * 2 * Side * Side);
  for (int i = 0; i < 3000; ++i)
    ExpectSameAnswer(M, E0 - 3 + U(Rng) * (Side + 3) * 3, N0 - 3 + U(Rng) * (Side + 3) * 3);
  // The same index built again from its kept memory.
  M.InvalidateIndex();
  M.BuildIndex();
  for (int i = 0; i < 1000; ++i)
    ExpectSameAnswer(M, E0 + U(Rng) * Side * 3, N0 + U(Rng) * Side * 3);
}

// An index built in the background gives what one built in place gives: picks while it
// is being built (answered by a scan), and searches after it (which wait for it). The
// mesh's own changes and its end wait for a build still running.
TEST(TriIndex, BuiltInTheBackground) {
  std::mt19937_64 Rng(99);
  TTriangleMesh Reference;
  FillMixedMesh(Reference, Rng);
  Reference.BuildIndex();
  std::vector<int> Want, Got;
  Reference.TrianglesInRect(E0, N0, E0 + 20, N0 + 10, Want);
  ASSERT_FALSE(Want.empty());

  for (int Round = 0; Round < 3; ++Round) {
    std::mt19937_64 Same(99);
    auto M = std::make_unique<TTriangleMesh>();
    FillMixedMesh(*M, Same);
    M->BuildIndexInBackground();
    std::uniform_real_distribution<double> U(0, 1);
    switch (Round) {
      case 0:  // picks during and after the build, then a rectangle
        for (int i = 0; i < 2000; ++i)
          ExpectSameAnswer(*M, E0 - 10 + U(Rng) * 80, N0 - 10 + U(Rng) * 60);
        M->TrianglesInRect(E0, N0, E0 + 20, N0 + 10, Got);
        EXPECT_EQ(Got, Want);
        EXPECT_FALSE(M->IndexBuilding());
        EXPECT_EQ(M->Index().Count(), Reference.Index().Count());
        M->BuildIndexInBackground();  // already built: nothing to do
        EXPECT_FALSE(M->IndexBuilding());
        break;
      case 1:  // cleared while building
        M->Clear();
        EXPECT_FALSE(M->IndexBuilding());
        M->TrianglesInRect(E0, N0, E0 + 20, N0 + 10, Got);
        EXPECT_TRUE(Got.empty());
        break;
      default:  // freed while building
        break;
    }
  }
}

// Picks answered from the boxes alone while the rest of the build goes on (on another
// thread, started as soon as the build says its boxes are done) give the scan's answer,
// with irregular triangles and an empty slot among them.
TEST(TriIndex, BoxesAloneAnswerWhileTheBuildGoesOn) {
  std::mt19937_64 Rng(5150);
  TTriangleMesh M;
  FillMixedMesh(M, Rng);
  M.Triangles().Add(nullptr);
  std::vector<TXYZ> P;
  std::uniform_real_distribution<double> U(0, 1);
  for (int i = 0; i < 3000; ++i) P.push_back({E0 - 10 + U(Rng) * 80, N0 - 10 + U(Rng) * 60, 0});
  const TTriangles& T = M.Triangles();
  for (int i = 0; i + 1 < T.Count(); ++i)
    for (int K = 1; K <= 3; ++K) {
      const TTriVertex* A = T.Triangle(i)->Vertex(K);
      const TTriVertex* B = T.Triangle(i)->Vertex(NextCorner(K));
      for (const double t : {0.0, 0.5, 1e-9, -1e-7, 1 + 1e-7, 3.0})
        P.push_back({A->X + (B->X - A->X) * t, A->Y + (B->Y - A->Y) * t, 0});
    }
  auto Scan = [&](const TXYZ& Q) {
    double Z = 0;
    const TTriangle* Hit = M.FindTriangleLinear(Q.X, Q.Y, Z);
    return Hit ? Hit->Number - 1 : -1;
  };
  TTriangleIndex Ix;
  std::vector<int> Got(P.size(), -2);
  std::thread Picker;
  Ix.Build(T, [&] {
    Picker = std::thread([&] {
      for (size_t i = 0; i < P.size(); ++i)
        if (Ix.Covers(P[i].X, P[i].Y)) Got[i] = Ix.FindPositionByBoxes(T, P[i].X, P[i].Y);
    });
  });
  ASSERT_TRUE(Picker.joinable());
  Picker.join();
  int Hits = 0;
  for (size_t i = 0; i < P.size(); ++i) {
    if (!Ix.Covers(P[i].X, P[i].Y)) continue;
    ASSERT_EQ(Got[i], Scan(P[i])) << i;
    ASSERT_EQ(Got[i], Ix.FindPosition(T, P[i].X, P[i].Y)) << i;
    Hits += Got[i] >= 0;
    if (Got[i] < 0) continue;
    // From a later position: the same triangle from its own, a later one past it.
    EXPECT_EQ(Ix.FindPositionByBoxes(T, P[i].X, P[i].Y, Got[i]), Got[i]);
    const int Next = Ix.FindPositionByBoxes(T, P[i].X, P[i].Y, Got[i] + 1);
    EXPECT_TRUE(Next < 0 || (Next > Got[i] && T.Triangle(Next)->ContainsPoint(P[i].X, P[i].Y)));
  }
  EXPECT_GT(Hits, 1000);
  EXPECT_GT(Ix.IrregularCount(), 0);
}
