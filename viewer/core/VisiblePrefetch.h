// Walks over the triangles at scattered list positions (those the index finds in a
// view) wait on memory, not arithmetic: the next triangles are asked for ahead of use.
#pragma once

#include <cstddef>
#include <vector>

#include "TriStore.h"

// At step i of a walk over Positions: asks for the triangle some steps ahead, and for
// the corners of one that has had time to arrive.
inline void PrefetchAhead(const TTriangleList& List, const std::vector<int>& Positions, size_t i) {
  const size_t Count = Positions.size();
  if (i + 16 < Count) __builtin_prefetch(List.Items(Positions[i + 16]));
  if (i + 8 < Count) {
    const auto* Next = static_cast<const TTriangle*>(List.Items(Positions[i + 8]));
    for (int k = 1; k <= 3; ++k) __builtin_prefetch(Next->Vertex(k));
  }
}
