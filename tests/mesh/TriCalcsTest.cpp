#include <gtest/gtest.h>

#include "TriCalcs.h"

namespace {
TPoint3D P(double X, double Y, double Z = 0) { return Point3D(X, Y, Z); }
}  // namespace

TEST(TriCalcs, CornerArithmetic) {
  const int Next[] = {2, 3, 1}, Prev[] = {3, 1, 2};
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(NextCorner(i), Next[i - 1]);
    EXPECT_EQ(PrevCorner(i), Prev[i - 1]);
  }
}

TEST(TriCalcs, OrientationIsClockwiseWithNorthUp) {
  // North, then east: a clockwise turn on the map.
  EXPECT_EQ(SideValue(P(0, 0), P(0, 1), P(1, 0)), 1);
  EXPECT_TRUE(IsClockwiseTurn(P(0, 0), P(0, 1), P(1, 0)));
  EXPECT_EQ(SideValue(P(0, 0), P(1, 0), P(0, 1)), -1);
  EXPECT_FALSE(IsClockwiseTurn(P(0, 0), P(1, 0), P(0, 1)));
  EXPECT_EQ(SideValue(P(0, 0), P(1, 1), P(2, 2)), 0);
  EXPECT_FALSE(IsClockwiseTurn(P(0, 0), P(1, 1), P(2, 2)));
}

TEST(TriCalcs, InterpolateAt) {
  struct Case {
    double X1, V1, X2, V2, X, Want;
  };
  const Case Cases[] = {
      {0, 5, 10, 15, 0, 5},        {0, 5, 10, 15, 10, 15},          {0, 5, 10, 15, 2.5, 7.5},
      {10, 15, 0, 5, 2.5, 7.5},    {0, 5, 10, 15, 10.5, NullValue}, {0, 5, 10, 15, -0.1, NullValue},
      {3, 5, 3, 15, 3, NullValue},
  };
  for (const Case& C : Cases)
    EXPECT_EQ(InterpolateAt(C.X1, C.V1, C.X2, C.V2, C.X), C.Want)
        << C.X1 << " " << C.X2 << " " << C.X;
}

TEST(TriCalcs, SegmentAtX) {
  double Y = 1, Z = 2;
  EXPECT_TRUE(SegmentAtX(P(0, 0, 0), P(10, 20, 30), 5, Y, Z));
  EXPECT_EQ(Y, 10);
  EXPECT_EQ(Z, 15);
  // No crossing: Y becomes NullValue, Z stays.
  Z = 7;
  EXPECT_FALSE(SegmentAtX(P(0, 0, 0), P(10, 20, 30), 11, Y, Z));
  EXPECT_EQ(Y, NullValue);
  EXPECT_EQ(Z, 7);
  // A segment parallel to the Y axis never meets the line, even at its own abscissa.
  EXPECT_FALSE(SegmentAtX(P(3, 0, 0), P(3, 10, 0), 3, Y, Z));
}

TEST(TriCalcs, PlaneHeightAt) {
  struct Case {
    TPoint3D A, B, C;
    double X, Y, Want;
  };
  const Case Cases[] = {
      // The plane Z = X.
      {P(0, 0, 0), P(10, 0, 10), P(0, 10, 0), 2, 3, 2},
      {P(0, 0, 0), P(10, 0, 10), P(0, 10, 0), 2, 9, NullValue},
      {P(0, 0, 0), P(10, 0, 10), P(0, 10, 0), 11, 0, NullValue},
      // The vertical line through the corner shared by the first two sides: the pair
      // (AB, BC) meets it in one point, so (AB, AC) decides. Plane Z = Y / 2.
      {P(0, 0, 0), P(5, 10, 5), P(10, 0, 0), 5, 5, 2.5},
      {P(0, 0, 0), P(5, 10, 5), P(10, 0, 0), 5, 10, 5},
      {P(0, 0, 0), P(5, 10, 5), P(10, 0, 0), 5, 11, NullValue},
      // The same through the corner shared by AB and AC.
      {P(5, 10, 5), P(0, 0, 0), P(10, 0, 0), 5, 4, 2},
      // Survey-sized coordinates, plane Z = 100 + (X - 500000).
      {P(500000, 4000000, 100), P(500010, 4000000, 110), P(500000, 4000010, 100), 500002, 4000003,
       102},
  };
  for (const Case& C : Cases)
    EXPECT_EQ(PlaneHeightAt(C.A, C.B, C.C, C.X, C.Y), C.Want) << C.X << "," << C.Y;
}

TEST(TriCalcs, PlaneHeightInsideAlwaysFound) {
  // Every interior point on a lattice, including the verticals through each corner,
  // gets the plane's height (Z = X + 2Y) for each corner order.
  const TPoint3D Corners[3] = {P(0, 0, 0), P(4, 8, 20), P(8, 2, 12)};
  const int Orders[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
  for (const auto& O : Orders) {
    const TPoint3D &A = Corners[O[0]], &B = Corners[O[1]], &C = Corners[O[2]];
    for (double X = 0.5; X < 8; X += 0.5)
      for (double Y = 0.25; Y < 8; Y += 0.25) {
        const bool Inside = SideValue(A, B, P(X, Y)) != 0 && SideValue(B, C, P(X, Y)) != 0 &&
                            SideValue(C, A, P(X, Y)) != 0 &&
                            (SideValue(A, B, P(X, Y)) > 0) == (SideValue(B, C, P(X, Y)) > 0) &&
                            (SideValue(B, C, P(X, Y)) > 0) == (SideValue(C, A, P(X, Y)) > 0);
        if (Inside) {
          EXPECT_NEAR(PlaneHeightAt(A, B, C, X, Y), X + 2 * Y, 1e-9) << X << "," << Y;
        }
      }
  }
}

TEST(TriCalcs, PointInTriangle) {
  struct Case {
    TPoint3D A, B, C;
    double X, Y;
    bool Want;
  };
  const TPoint3D O = P(0, 0), N = P(0, 10), E = P(10, 0);
  const Case Cases[] = {
      // Clockwise: sides and corners are outside.
      {O, N, E, 2, 2, true},
      {O, N, E, 0, 5, false},
      {O, N, E, 0, 0, false},
      // Anticlockwise: sides and corners are inside.
      {O, E, N, 2, 2, true},
      {O, E, N, 0, 5, true},
      {O, E, N, 0, 0, true},
      {O, E, N, 11, 0, false},
      {O, E, N, 6, 6, false},
      // Collinear corners: the whole line, nothing else.
      {P(0, 0), P(5, 0), P(10, 0), 20, 0, true},
      {P(0, 0), P(5, 0), P(10, 0), 3, 1, false},
      // Three equal corners: everywhere.
      {P(1, 1), P(1, 1), P(1, 1), -50, 70, true},
  };
  for (const Case& C : Cases)
    EXPECT_EQ(PointInTriangle(C.A, C.B, C.C, C.X, C.Y), C.Want) << C.X << "," << C.Y;
}

TEST(TriCalcs, DistancesAndAreas) {
  EXPECT_EQ(Distance3D(P(0, 0, 0), P(1, 2, 2)), 3);
  EXPECT_EQ(TriangleArea3D(P(0, 0, 0), P(3, 0, 0), P(0, 4, 0)), 6);
  // Lifting a corner keeps the plan orientation but changes the area.
  EXPECT_EQ(SideValue(P(0, 0, 0), P(3, 0, 0), P(0, 4, 12)), SideValue(P(0, 0), P(3, 0), P(0, 4)));
  EXPECT_EQ(TriangleArea3D(P(0, 0, 0), P(3, 0, 0), P(0, 4, 12)), 3 * std::sqrt(16.0 + 144) / 2);
  const TPoint3D X = CrossProduct3D(P(0, 0, 0), P(1, 0, 0), P(0, 1, 0));
  EXPECT_EQ(X.X, 0);
  EXPECT_EQ(X.Y, 0);
  EXPECT_EQ(X.Z, 1);
  EXPECT_EQ(VectorLength(P(2, 3, 6)), 7);
  const TPoint3D D = Subtract3D(P(5, 7, 9), P(1, 2, 3));
  EXPECT_EQ(D.X, 4);
  EXPECT_EQ(D.Y, 5);
  EXPECT_EQ(D.Z, 6);
}
