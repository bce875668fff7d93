// Plane geometry of triangles: corner arithmetic, plan orientation, point-in-triangle,
// height on a triangle's plane, 3-D distances and areas. No state, no allocation.
//
// Plan coordinates are X (easting, right) and Y (northing, up); "clockwise" is as seen
// on a map with north up. Every intermediate is a double and comparisons are exact: no
// tolerances here. The small predicates are inline because the triangle search runs
// them on every mouse move.
#pragma once

#include <cmath>

#include "Utils.h"

struct TPoint3D {
  double X;
  double Y;
  double Z;
};

// Corners and sides are numbered 1..3; side k joins corner k and NextCorner(k).
inline int NextCorner(int I) { return I % 3 + 1; }
inline int PrevCorner(int I) { return (I + 1) % 3 + 1; }

inline TPoint3D Point3D(double X, double Y, double Z) { return TPoint3D{X, Y, Z}; }

inline TPoint3D Subtract3D(const TPoint3D& A, const TPoint3D& B) {
  return TPoint3D{A.X - B.X, A.Y - B.Y, A.Z - B.Z};
}

// The same value whichever point comes first: a difference's sign does not change its
// square.
inline double SquaredDistance3D(const TPoint3D& A, const TPoint3D& B) {
  const double DX = A.X - B.X, DY = A.Y - B.Y, DZ = A.Z - B.Z;
  return DX * DX + DY * DY + DZ * DZ;
}

inline double Distance3D(const TPoint3D& A, const TPoint3D& B) {
  return std::sqrt(SquaredDistance3D(A, B));
}

// Tolerance is a squared 3-D distance; equality counts as near.
inline bool NearPoints(const TPoint3D& A, const TPoint3D& B, double Tolerance) {
  return SquaredDistance3D(A, B) <= Tolerance;
}

// Positive when C lies right of the directed line A->B (A, B, C run clockwise), zero
// when collinear, negative when anticlockwise. Plan only.
inline double SideValue(const TPoint3D& A, const TPoint3D& B, const TPoint3D& C) {
  return (B.Y - A.Y) * (C.X - A.X) - (B.X - A.X) * (C.Y - A.Y);
}

// Collinear points are not a clockwise turn.
inline bool IsClockwiseTurn(const TPoint3D& A, const TPoint3D& B, const TPoint3D& C) {
  return SideValue(A, B, C) > 0;
}

// (B - A) x (C - A).
inline TPoint3D CrossProduct3D(const TPoint3D& A, const TPoint3D& B, const TPoint3D& C) {
  const TPoint3D U = Subtract3D(B, A), V = Subtract3D(C, A);
  return TPoint3D{U.Y * V.Z - V.Y * U.Z, U.Z * V.X - V.Z * U.X, U.X * V.Y - V.X * U.Y};
}

inline double VectorLength(const TPoint3D& V) {
  return std::sqrt(V.X * V.X + V.Y * V.Y + V.Z * V.Z);
}

inline double TriangleArea3D(const TPoint3D& A, const TPoint3D& B, const TPoint3D& C) {
  return VectorLength(CrossProduct3D(A, B, C)) / 2;
}

// Sides (1..3, side k from corner k to the next) and 3-D lengths of the shortest and the
// longest side of the triangle with corners P; ties keep the lower side.
inline void TriangleSideLengths(const TPoint3D (&P)[3], int& ShortestSide, int& LongestSide,
                                double& ShortestLength, double& LongestLength) {
  ShortestSide = LongestSide = 1;
  ShortestLength = LongestLength = Distance3D(P[0], P[1]);
  for (int K = 2; K <= 3; ++K) {
    const double D = Distance3D(P[K - 1], P[K % 3]);
    if (D > LongestLength) {
      LongestLength = D;
      LongestSide = K;
    }
    if (D < ShortestLength) {
      ShortestLength = D;
      ShortestSide = K;
    }
  }
}

// Plan point (X, Y) inside the triangle. All three turns must agree, so a clockwise
// triangle excludes its sides and corners while an anticlockwise one includes them; a
// triangle with collinear corners contains the whole line through them.
inline bool PointInTriangle(const TPoint3D& A, const TPoint3D& B, const TPoint3D& C, double X,
                            double Y) {
  const TPoint3D P{X, Y, 0};
  const bool S = IsClockwiseTurn(A, B, P);
  return IsClockwiseTurn(B, C, P) == S && IsClockwiseTurn(C, A, P) == S;
}

// The value at X on the line through (X1, V1) and (X2, V2), ends included; NullValue
// outside them or when X1 = X2.
double InterpolateAt(double X1, double V1, double X2, double V2, double X);

// Whether the plan segment A-B meets the vertical line at X. Y is always written
// (NullValue when there is no crossing); Z only when there is one. A segment parallel
// to the Y axis never meets the line.
bool SegmentAtX(const TPoint3D& A, const TPoint3D& B, double X, double& Y, double& Z);

// Height at (X, Y) of the plane through A, B, C, interpolated along Y between the
// crossings of two sides with the vertical line at X; NullValue outside the triangle.
double PlaneHeightAt(const TPoint3D& A, const TPoint3D& B, const TPoint3D& C, double X, double Y);
