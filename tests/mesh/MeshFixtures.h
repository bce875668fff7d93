// Small meshes built by hand for the mesh tests.
#pragma once

#include <array>
#include <utility>
#include <vector>

#include "TriStore.h"

struct TXYZ {
  double X, Y, Z;
};

// Appends the vertices and the triangles (0-based corner positions) and numbers both
// lists 1..n; neighbours are left to the test.
inline void FillMesh(TTriangleMesh& M, const std::vector<TXYZ>& Points,
                     const std::vector<std::array<int, 3>>& Corners) {
  for (const TXYZ& P : Points) M.Vertices().Add(new TTriVertex(P.X, P.Y, P.Z));
  for (const auto& C : Corners)
    M.Triangles().Add(new TTriangle(M.Vertices().Vertex(C[0]), M.Vertices().Vertex(C[1]),
                                    M.Vertices().Vertex(C[2])));
  for (int i = 0; i < M.Vertices().Count(); ++i) M.Vertices().Vertex(i)->Number = i + 1;
  for (int i = 0; i < M.Triangles().Count(); ++i) M.Triangles().Triangle(i)->Number = i + 1;
  M.InvalidateIndex();
}

// Links every pair of triangles that share a side (by corner identity).
inline void LinkNeighbours(TTriangleMesh& M) {
  TTriangles& T = M.Triangles();
  for (int i = 0; i < T.Count(); ++i)
    for (int j = 0; j < T.Count(); ++j) {
      if (i == j) continue;
      TTriangle* A = T.Triangle(i);
      TTriangle* B = T.Triangle(j);
      for (int K = 1; K <= 3; ++K) {
        TTriVertex* Va = A->Vertex(K);
        TTriVertex* Vb = A->Vertex(NextCorner(K));
        if (B->Vertex(B->CornerOf(Va)) == Va && B->Vertex(B->CornerOf(Vb)) == Vb)
          A->SetNeighbour(K, B);
      }
    }
}

// The two anticlockwise triangles (lower-right and upper-left halves) of every cell of a
// grid of Cols x Rows cells, whose (Cols + 1) x (Rows + 1) points lie row by row from
// position Base on.
inline void AppendGridCells(std::vector<std::array<int, 3>>& Corners, int Cols, int Rows,
                            int Base = 0) {
  auto V = [&](int c, int r) { return Base + r * (Cols + 1) + c; };
  for (int r = 0; r < Rows; ++r)
    for (int c = 0; c < Cols; ++c) {
      Corners.push_back({V(c, r), V(c + 1, r), V(c + 1, r + 1)});
      Corners.push_back({V(c, r), V(c + 1, r + 1), V(c, r + 1)});
    }
}

// A grid of Cols x Rows cells from (X0, Y0) with the given spacing, two triangles per
// cell, corners anticlockwise or clockwise, neighbours linked; heights Z = X + 2Y
// relative to the origin.
inline void FillGrid(TTriangleMesh& M, int Cols, int Rows, double X0, double Y0, double Spacing,
                     bool Clockwise) {
  std::vector<TXYZ> Points;
  for (int r = 0; r <= Rows; ++r)
    for (int c = 0; c <= Cols; ++c)
      Points.push_back({X0 + c * Spacing, Y0 + r * Spacing, c * Spacing + 2 * r * Spacing});
  std::vector<std::array<int, 3>> Corners;
  AppendGridCells(Corners, Cols, Rows);
  if (Clockwise)
    for (auto& C : Corners) std::swap(C[1], C[2]);
  FillMesh(M, Points, Corners);
  LinkNeighbours(M);
}
