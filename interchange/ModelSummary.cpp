#include "ModelSummary.h"

#include <algorithm>
#include <cmath>

#include "TriCalcs.h"

namespace {

// Plan and 3-D area. Corners near the largest double make the differences overflow
// into infinity minus infinity; such a triangle is measured again with its corners
// scaled by a power of two (exact), so its area comes out as the infinity it is.
void TriangleAreas(const TPoint3D& A, const TPoint3D& B, const TPoint3D& C, double& Area2D,
                   double& Area3D) {
  Area2D = std::fabs(SideValue(A, B, C)) / 2;
  Area3D = TriangleArea3D(A, B, C);
  if (!std::isnan(Area2D) && !std::isnan(Area3D)) return;
  double Largest = 0;
  for (const TPoint3D& P : {A, B, C}) {
    // A corner at infinity or NaN: no area to give. (std::max would pass over a NaN and
    // leave Largest 0, whose ilogb is INT_MIN.)
    if (!std::isfinite(P.X) || !std::isfinite(P.Y) || !std::isfinite(P.Z)) return;
    Largest = std::max({Largest, std::fabs(P.X), std::fabs(P.Y), std::fabs(P.Z)});
  }
  if (Largest == 0) return;
  const int Exponent = std::ilogb(Largest);
  const auto Scaled = [&](const TPoint3D& P) {
    return TPoint3D{std::ldexp(P.X, -Exponent), std::ldexp(P.Y, -Exponent),
                    std::ldexp(P.Z, -Exponent)};
  };
  const TPoint3D SA = Scaled(A), SB = Scaled(B), SC = Scaled(C);
  const double Square = std::ldexp(1.0, Exponent);
  Area2D = std::fabs(SideValue(SA, SB, SC)) / 2 * Square * Square;
  Area3D = TriangleArea3D(SA, SB, SC) * Square * Square;
}

}  // namespace

TModelSummary SummariseModel(const TKelvaneTINModel& Model) {
  TModelSummary S;
  const TTriVertices& Vertices = Model.Vertices();
  const TTriangles& Triangles = Model.Triangles();
  S.Vertices = Vertices.Count();
  S.Triangles = Triangles.Count();
  S.EdgeTriangles = Model.Edges().Count();
  S.StartPoints = Model.StartPoints().Count();
  S.HasVertices = S.Vertices > 0;
  if (S.HasVertices) {
    const TTriVertex* First = Vertices.Vertex(0);
    S.MinX = S.MaxX = First->X;
    S.MinY = S.MaxY = First->Y;
    S.MinZ = S.MaxZ = First->Z;
    for (int i = 1; i < Vertices.Count(); ++i)
      Vertices.Vertex(i)->UpdateExtents(S.MinX, S.MinY, S.MinZ, S.MaxX, S.MaxY, S.MaxZ);
  }
  for (int i = 0; i < Triangles.Count(); ++i) {
    const TTriangle* T = Triangles.Triangle(i);
    double Area2D, Area3D;
    TriangleAreas(T->Vertex(1)->AsPoint(), T->Vertex(2)->AsPoint(), T->Vertex(3)->AsPoint(), Area2D,
                  Area3D);
    S.Area2D += Area2D;
    S.Area3D += Area3D;
  }
  return S;
}
