#include "ModelSummary.h"

#include <cmath>

#include "TriCalcs.h"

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
    const TPoint3D A = T->Vertex(1)->AsPoint(), B = T->Vertex(2)->AsPoint(),
                   C = T->Vertex(3)->AsPoint();
    S.Area2D += std::fabs(SideValue(A, B, C)) / 2;
    S.Area3D += TriangleArea3D(A, B, C);
  }
  return S;
}
