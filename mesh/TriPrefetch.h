// Walks over many triangles of a large model wait on memory, not arithmetic: a
// triangle's corners and neighbours lie anywhere, and so do the triangles themselves
// when the walk follows a list of positions. What a step a little ahead will read is
// asked for while this step works.
#pragma once

#include <cstddef>
#include <vector>

#include "TriStore.h"

// What a walk asks for of the triangle some steps ahead.
enum class TAhead {
  Corners,     // its corners
  Neighbours,  // the triangles beside it
  // its corners, and the triangle twice as far ahead itself, so that it has arrived by
  // the time its corners are asked for (for walks over scattered positions)
  TriangleAndCorners,
};

// Asks for the cache line at P. The empty statement that takes the address keeps the
// request: GCC has been seen to drop a prefetch, with the loads that work out its
// address, as dead code (behind a function pointer, or after a clamp of the address).
inline void PrefetchLine(const void* P) {
  __builtin_prefetch(P);
#if defined(__GNUC__) || defined(__clang__)
  asm volatile("" ::"r"(P));
#endif
}

// Asks for the memory of an object of Bytes (at most 64) at P: the cache lines of its
// first and its last byte.
inline void PrefetchBytes(const void* P, std::size_t Bytes) {
  __builtin_prefetch(P);
  __builtin_prefetch(static_cast<const char*>(P) + Bytes - 1);
}

// A vertex's plan coordinates need not lie in the cache line where the vertex starts
// (vertices are 40 bytes apart, so in three of eight the line after it holds one or
// both): asks for the lines of both. A missing corner (null) asks for nothing.
inline void PrefetchPlan(const TTriVertex* V) {
  if (V == nullptr) return;
  PrefetchLine(&V->Y);
  PrefetchLine(&V->X);
}

// Asks, through Ask(V), for the corners of T that Corners names: bit k - 1 for corner k
// (as CornersOfSides gives them).
template <class TAsk>
inline void PrefetchCorners(const TTriangle& T, unsigned Corners, const TAsk& Ask) {
  for (int k = 1; k <= 3; ++k)
    if (Corners & (1u << (k - 1))) Ask(T.Vertex(k));
}
// The same for their plan coordinates, all three corners by default.
inline void PrefetchCorners(const TTriangle& T, unsigned Corners = 7) {
  PrefetchCorners(T, Corners, [](const TTriVertex* V) { PrefetchPlan(V); });
}

// At step i of a walk that stops before step Stop, with At(j) the triangle of step j
// (null for one not worth asking for): asks for what What says of the triangle Ahead
// steps on. With TriangleAndCorners, At must not read the triangle it returns (it is
// also called for one not yet asked for).
template <TAhead What, int Ahead, class TIndex, class TAt>
inline void PrefetchTrianglesAhead(TIndex i, TIndex Stop, const TAt& At) {
  if constexpr (What == TAhead::TriangleAndCorners)
    if (i + 2 * Ahead < Stop) __builtin_prefetch(At(i + 2 * Ahead));
  if (i + Ahead < Stop)
    if (const TTriangle* T = At(i + Ahead)) {
      if constexpr (What == TAhead::Neighbours) {
        for (int k = 1; k <= 3; ++k)
          if (const TTriangle* N = T->Neighbour(k)) __builtin_prefetch(N);
      } else {
        PrefetchCorners(*T);
      }
    }
}

// At step i of a walk over the triangles of List at Positions (those the index finds in
// a view, say).
inline void PrefetchPositionsAhead(const TTriangleList& List, const std::vector<int>& Positions,
                                   std::size_t i) {
  PrefetchTrianglesAhead<TAhead::TriangleAndCorners, 8>(i, Positions.size(), [&](std::size_t j) {
    return static_cast<const TTriangle*>(List.Items(Positions[j]));
  });
}
