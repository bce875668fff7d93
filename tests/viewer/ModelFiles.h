// Small KVX model files for the viewer's tests, written by the converter's own model.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "KVXModel.h"

using TCorner = std::array<double, 3>;  // X (easting), Y (northing), Z
using TTriangleCorners = std::array<TCorner, 3>;

inline void WriteModelFile(const std::string& FileName, const std::vector<TTriangleCorners>& Tris) {
  conv::TKelvaneTINModel M;
  M.Vertices.SetUpIndex(static_cast<int>(Tris.size() * 3), 0.001, 1e6, 1e6, -1e6, -1e6);
  for (const auto& T : Tris) {
    int V[3];
    for (int k = 0; k < 3; ++k) V[k] = M.Vertices.AddVertex(T[k][0], T[k][1], T[k][2]);
    M.Triangles.AddTriangle(V[0], V[1], V[2]);
  }
  M.BuildNeighbours();
  M.BuildEdges();
  M.BuildStartPoints();
  TFileStream F(FileName, TFileStream::fmCreate);
  M.SaveToStream(F);
  F.Close();
}

// Two triangles sharing the side (10,0)-(0,10), corners anticlockwise, on a slope Z = X.
inline std::vector<TTriangleCorners> TwoTriangles() {
  return {{{{0, 0, 0}, {10, 0, 10}, {0, 10, 0}}}, {{{10, 0, 10}, {10, 10, 10}, {0, 10, 0}}}};
}
