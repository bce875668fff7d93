#include "TriCalcs.h"

double InterpolateAt(double X1, double V1, double X2, double V2, double X) {
  if (X1 == X2) return NullValue;
  const double T = (X - X1) / (X2 - X1);
  if (T < 0 || T > 1) return NullValue;
  return V1 + (V2 - V1) * T;
}

bool SegmentAtX(const TPoint3D& A, const TPoint3D& B, double X, double& Y, double& Z) {
  Y = InterpolateAt(A.X, A.Y, B.X, B.Y, X);
  if (Y == NullValue) return false;
  Z = InterpolateAt(A.X, A.Z, B.X, B.Z, X);
  return true;
}

double PlaneHeightAt(const TPoint3D& A, const TPoint3D& B, const TPoint3D& C, double X, double Y) {
  double Ys[3] = {0, 0, 0}, Zs[3] = {0, 0, 0};
  const bool Ok[3] = {SegmentAtX(A, B, X, Ys[0], Zs[0]), SegmentAtX(B, C, X, Ys[1], Zs[1]),
                      SegmentAtX(A, C, X, Ys[2], Zs[2])};
  // Pairs in the order (AB, BC), (AB, AC), (BC, AC). A pair whose two crossings have
  // the same Y is the corner the vertical line passes through: it spans nothing, so
  // the next pair that crossed decides. A point inside a proper triangle always finds
  // a pair with two distinct crossings.
  static constexpr int Pairs[3][2] = {{0, 1}, {0, 2}, {1, 2}};
  for (const auto& P : Pairs) {
    const int I = P[0], J = P[1];
    if (!Ok[I] || !Ok[J] || Ys[I] == Ys[J]) continue;
    return InterpolateAt(Ys[I], Zs[I], Ys[J], Zs[J], Y);
  }
  return NullValue;
}
