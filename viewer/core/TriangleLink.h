// Tool windows keep triangles as list positions in the model, never as pointers: a
// position can be checked against the model's current list, a pointer into a cleared
// model cannot. Both helpers are cheap for the loader's numbering (Number = position + 1).
#pragma once

#include "TriStore.h"

// The list position of T in Mesh, or -1 when T is none or not one of Mesh's triangles.
inline int TrianglePosition(const TTriangleMesh& Mesh, const TTriangle* T) {
  if (T == nullptr) return -1;
  const TTriangles& List = Mesh.Triangles();
  const int Guess = T->Number - 1;
  if (Guess >= 0 && Guess < List.Count() && List.ObjectAt(Guess) == T) return Guess;
  return List.IndexOf(
      static_cast<const TBaseObject*>(T));  // numbered otherwise: only hand-made meshes
}

// The triangle at Position of Mesh's current list, or nullptr when there is none.
inline TTriangle* TriangleAt(const TTriangleMesh& Mesh, int Position) {
  const TTriangles& List = Mesh.Triangles();
  return Position >= 0 && Position < List.Count() ? List.Triangle(Position) : nullptr;
}
