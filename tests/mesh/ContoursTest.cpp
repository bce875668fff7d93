#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "Contours.h"
#include "MeshFixtures.h"

namespace {

constexpr double E0 = 500000, N0 = 4000000;  // survey-sized origin

std::vector<const TContourLine*> LinesAt(const TContourSet& S, double Level) {
  std::vector<const TContourLine*> R;
  for (const TContourLine& L : S.Lines)
    if (L.Level == Level) R.push_back(&L);
  return R;
}

TContourSet Trace(const TTriangleMesh& M, double Interval, double Base = 0) {
  return TraceContours(M, TContourOptions{Interval, Base});
}

TEST(Contours, AutoIntervalIsRoundAndGivesTwelveToThirtyLevels) {
  struct {
    double Lo, Hi, Interval;
  } const Cases[] = {{0, 100, 5},      {0, 30, 1}, {0, 31, 2}, {0, 1, 0.05},
                     {120, 2120, 100}, {5, 5, 1},  {0, 0, 1},  {-7, 7, 0.5}};
  for (const auto& C : Cases)
    EXPECT_DOUBLE_EQ(AutoContourInterval(C.Lo, C.Hi), C.Interval) << C.Lo << ".." << C.Hi;
  for (double Range = 0.013; Range < 1e7; Range *= 1.37) {
    const double I = AutoContourInterval(1000, 1000 + Range);
    const double Mantissa = I / std::pow(10.0, std::floor(std::log10(I) + 1e-9));
    EXPECT_TRUE(std::fabs(Mantissa - 1) < 1e-9 || std::fabs(Mantissa - 2) < 1e-9 ||
                std::fabs(Mantissa - 5) < 1e-9)
        << I;
    EXPECT_LE(Range / I, 30.0 + 1e-9) << Range;
    EXPECT_GE(Range / I, 12.0) << Range;
  }
}

// One triangle: every end lies on a side at the interpolated place, including a level
// exactly at a corner (the crossing is that corner itself).
TEST(Contours, EndsLieOnSidesAtTheInterpolatedPlaces) {
  TTriangleMesh M;
  FillMesh(M, {{E0, N0, 0}, {E0 + 10, N0, 10}, {E0, N0 + 10, 5}}, {{0, 1, 2}});
  const TContourSet S = Trace(M, 2.5);
  ASSERT_EQ(S.Lines.size(), 3u);
  struct {
    double Level;
    TContourPoint A, B;  // in either order
  } const Expected[] = {{2.5, {E0 + 2.5, N0}, {E0, N0 + 5}},
                        {5, {E0 + 5, N0}, {E0, N0 + 10}},
                        {7.5, {E0 + 7.5, N0}, {E0 + 5, N0 + 5}}};
  for (const auto& X : Expected) {
    const auto L = LinesAt(S, X.Level);
    ASSERT_EQ(L.size(), 1u) << X.Level;
    ASSERT_EQ(L[0]->Points.size(), 2u);
    const TContourPoint P = L[0]->Points[0], Q = L[0]->Points[1];
    const bool Forward = P.X == X.A.X && P.Y == X.A.Y && Q.X == X.B.X && Q.Y == X.B.Y;
    const bool Backward = P.X == X.B.X && P.Y == X.B.Y && Q.X == X.A.X && Q.Y == X.A.Y;
    EXPECT_TRUE(Forward || Backward)
        << X.Level << ": " << P.X << "," << P.Y << " " << Q.X << "," << Q.Y;
    EXPECT_FALSE(L[0]->Closed);
  }
}

// A plane Z = X + 2Y over a grid: the levels pass through many corners and along no
// side; each level must come out as one straight open line from edge to edge, with no
// gap (a second piece) and no doubled or zero-length step.
TEST(Contours, LevelsThroughCornersGiveOneUnbrokenLine) {
  for (const bool Clockwise : {false, true}) {
    TTriangleMesh M;
    FillGrid(M, 4, 4, E0, N0, 1, Clockwise);  // heights 0..12
    const TContourSet S = Trace(M, 1);
    for (int Level = 1; Level <= 11; ++Level) {
      const auto L = LinesAt(S, Level);
      ASSERT_EQ(L.size(), 1u) << "level " << Level;
      const auto& P = L[0]->Points;
      double Length = 0;
      for (size_t i = 0; i < P.size(); ++i) {
        EXPECT_NEAR((P[i].X - E0) + 2 * (P[i].Y - N0), Level, 1e-9) << Level;
        if (i > 0) {
          const double D = std::hypot(P[i].X - P[i - 1].X, P[i].Y - P[i - 1].Y);
          EXPECT_GT(D, 0) << "doubled point at level " << Level;
          Length += D;
        }
      }
      const double Chord = std::hypot(P.back().X - P.front().X, P.back().Y - P.front().Y);
      EXPECT_NEAR(Length, Chord, 1e-9) << "the line turns back at level " << Level;
      EXPECT_EQ(L[0]->Index, Level % 5 == 0);
    }
  }
}

// Two triangles sharing the side (E0, N0)-(E0, N0+10) at height 5.
void FillAroundSide(TTriangleMesh& M, double LeftZ, double RightZ) {
  FillMesh(M, {{E0, N0, 5}, {E0, N0 + 10, 5}, {E0 - 10, N0 + 5, LeftZ}, {E0 + 10, N0 + 5, RightZ}},
           {{0, 1, 2}, {1, 0, 3}});
  LinkNeighbours(M);
}

TEST(Contours, ASideAtALevelIsDrawnExactlyOnce) {
  struct {
    double LeftZ, RightZ;
    size_t Lines;
  } const Cases[] = {
      {0, 0, 1},    // a ridge at the level: both triangles fall away, one draws it
      {0, 10, 1},   // a slope: only the falling triangle draws it
      {10, 0, 1},   // the same, mirrored
      {10, 10, 0},  // a valley floor at the level: the ground is at or above it
  };
  for (const auto& C : Cases) {
    TTriangleMesh M;
    FillAroundSide(M, C.LeftZ, C.RightZ);
    const TContourSet S = Trace(M, 5);
    const auto L = LinesAt(S, 5);
    ASSERT_EQ(L.size(), C.Lines) << C.LeftZ << " " << C.RightZ;
    if (C.Lines == 0) continue;
    ASSERT_EQ(L[0]->Points.size(), 2u);
    EXPECT_EQ(L[0]->Points[0].X, E0);
    EXPECT_EQ(L[0]->Points[1].X, E0);
    EXPECT_EQ(std::fabs(L[0]->Points[1].Y - L[0]->Points[0].Y), 10);
  }
}

TEST(Contours, FlatTrianglesAtALevelDrawNothing) {
  TTriangleMesh M;
  // A flat triangle at 5 beside one rising from it: nothing at 5, the rising one's line
  // at 7.5.
  FillMesh(M, {{E0, N0, 5}, {E0 + 10, N0, 5}, {E0, N0 + 10, 5}, {E0 + 10, N0 + 10, 10}},
           {{0, 1, 2}, {1, 3, 2}});
  LinkNeighbours(M);
  EXPECT_TRUE(LinesAt(Trace(M, 5), 5).empty());
  EXPECT_TRUE(LinesAt(Trace(M, 2.5), 7.5).size() == 1);
}

TEST(Contours, ALevelAroundAPeakIsAClosedLoop) {
  TTriangleMesh M;
  FillMesh(M,
           {{E0, N0, 0},
            {E0 + 10, N0, 0},
            {E0 + 10, N0 + 10, 0},
            {E0, N0 + 10, 0},
            {E0 + 5, N0 + 5, 10}},
           {{0, 1, 4}, {1, 2, 4}, {2, 3, 4}, {3, 0, 4}});
  LinkNeighbours(M);
  const TContourSet S = Trace(M, 5);
  const auto L = LinesAt(S, 5);
  ASSERT_EQ(L.size(), 1u);
  EXPECT_TRUE(L[0]->Closed);
  ASSERT_EQ(L[0]->Points.size(), 5u);
  EXPECT_EQ(L[0]->Points.front().X, L[0]->Points.back().X);
  EXPECT_EQ(L[0]->Points.front().Y, L[0]->Points.back().Y);
  EXPECT_EQ(L[0]->MinX, E0 + 2.5);
  EXPECT_EQ(L[0]->MaxY, N0 + 7.5);
  // The peak's top is a single point at 10: no line there.
  EXPECT_TRUE(LinesAt(Trace(M, 10), 10).empty());
}

// Saddles: four segments meet at a centre exactly on the level. The segments pair off
// there in list order (the first two make one line, the next two another) however many
// other ends the level has, so the lines are the same on every run and machine.
TEST(Contours, SegmentsAtASaddlePairInListOrder) {
  TTriangleMesh M;
  std::vector<TXYZ> Points;
  std::vector<std::array<int, 3>> Corners;
  constexpr int Saddles = 40;
  for (int s = 0; s < Saddles; ++s) {
    const double X = E0 + 20 * s, Y = N0;
    const int C = int(Points.size());
    // Ring corners high, low, high, low around a centre at the level.
    Points.insert(
        Points.end(),
        {{X + 5, Y + 5, 5}, {X, Y, 10}, {X + 10, Y, 0}, {X + 10, Y + 10, 10}, {X, Y + 10, 0}});
    for (int k = 0; k < 4; ++k) Corners.push_back({C, C + 1 + k, C + 1 + (k + 1) % 4});
  }
  FillMesh(M, Points, Corners);
  LinkNeighbours(M);
  const TContourSet S = Trace(M, 5);
  const auto L = LinesAt(S, 5);
  ASSERT_EQ(L.size(), size_t(2 * Saddles));
  for (int s = 0; s < Saddles; ++s) {
    const double X = E0 + 20 * s, Y = N0;
    // Where each fan triangle's segment leaves the fan, in list order.
    const TContourPoint Out[4] = {{X + 5, Y}, {X + 10, Y + 5}, {X + 5, Y + 10}, {X, Y + 5}};
    auto Has = [](const TContourLine& Line, TContourPoint P) {
      return std::any_of(Line.Points.begin(), Line.Points.end(),
                         [&](const TContourPoint& Q) { return Q.X == P.X && Q.Y == P.Y; });
    };
    int Found = 0;
    for (const TContourLine* Line : L) {
      if (!Has(*Line, {X + 5, Y + 5})) continue;
      ++Found;
      ASSERT_EQ(Line->Points.size(), 3u);
      const bool First = Has(*Line, Out[0]) && Has(*Line, Out[1]);
      const bool Second = Has(*Line, Out[2]) && Has(*Line, Out[3]);
      EXPECT_TRUE(First || Second) << "saddle " << s;
    }
    EXPECT_EQ(Found, 2) << "saddle " << s;
  }
}

TEST(Contours, BadIntervalsAreRefused) {
  TTriangleMesh M;
  FillGrid(M, 2, 2, E0, N0, 1, false);
  EXPECT_THROW(Trace(M, std::nan("")), std::invalid_argument);
  EXPECT_THROW(Trace(M, 1, INFINITY), std::invalid_argument);
  EXPECT_THROW(Trace(M, 1e-9), std::invalid_argument);
  EXPECT_THROW(Trace(M, 1, 1e300), std::invalid_argument);
  // Far-apart, huge heights still trace.
  TTriangleMesh Big;
  FillMesh(Big, {{0, 0, -1e307}, {1e300, 0, 1e307}, {0, 1e300, 0}}, {{0, 1, 2}});
  const TContourSet S = TraceContours(Big, {});
  EXPECT_FALSE(S.Lines.empty());
  for (const TContourLine& L : S.Lines)
    for (const TContourPoint& P : L.Points) EXPECT_TRUE(std::isfinite(P.X) && std::isfinite(P.Y));
}

// One rule for what the tracer takes, stated where the dialog and kvx contours read it
// too: the tracer refuses exactly what it names, with its text.
TEST(Contours, TheLevelsRuleIsTheTracersRule) {
  struct {
    double MinZ, MaxZ, Interval, Base;
    const char* Problem;  // the start of the text; "" for none
  } const Cases[] = {
      {0, 10, 2.5, 1, ""},
      {0, 99999, 1, 0, ""},
      // Exactly MaxContourLevels intervals over the range is one too many.
      {0, 100000, 1, 0, "The contour interval is too small for the height range"},
      {0, 10, 1e-9, 0, "The contour interval is too small for the height range"},
      {0, 10, 1, 1e15, "The contour base is too far from the heights"},
      {0, 10, 1e-3, 1e13, "The contour base is too far from the heights"},
      {0, 10, 1, 1e14, ""},
      {0, 10, NAN, 0, "The contour interval and base must be finite numbers."},
      {0, 10, 1, INFINITY, "The contour interval and base must be finite numbers."},
      {0, 10, -1, 0, "The contour interval must be a positive number."},
      {1, 0, 1e-9, 1e300, ""},  // no heights: no levels to count
  };
  for (const auto& C : Cases) {
    const std::string Problem = ContourLevelsProblem(C.MinZ, C.MaxZ, C.Interval, C.Base);
    SCOPED_TRACE(Problem);
    EXPECT_EQ(Problem.rfind(C.Problem, 0), 0u);
    EXPECT_EQ(Problem.empty(), *C.Problem == 0);
    if (!(C.MinZ <= C.MaxZ) || !(C.Interval > 0)) continue;  // no mesh, or the automatic one
    TTriangleMesh M;
    FillMesh(M, {{E0, N0, C.MinZ}, {E0 + 10, N0, C.MaxZ}, {E0, N0 + 10, C.MinZ}}, {{0, 1, 2}});
    if (Problem.empty()) {
      EXPECT_NO_THROW(Trace(M, C.Interval, C.Base));
    } else {
      try {
        Trace(M, C.Interval, C.Base);
        ADD_FAILURE() << "traced";
      } catch (const std::invalid_argument& E) {
        EXPECT_EQ(E.what(), Problem);
      }
    }
  }
}

}  // namespace
