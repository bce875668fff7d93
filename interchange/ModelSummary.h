// What a loaded model amounts to: counts, extents, areas and elevation range, measured
// over its vertices and triangles (not taken from the header, which only claims them).
#pragma once

#include <cstdint>

#include "TINModel.h"

struct TModelSummary {
  std::int64_t Vertices = 0, Triangles = 0, EdgeTriangles = 0, StartPoints = 0;
  // Over all vertices; meaningless when there are none (HasVertices false).
  bool HasVertices = false;
  double MinX = 0, MinY = 0, MinZ = 0, MaxX = 0, MaxY = 0, MaxZ = 0;
  // Sums over the triangles: plan area and 3-D area.
  double Area2D = 0, Area3D = 0;
};

TModelSummary SummariseModel(const TKelvaneTINModel& Model);
