// Which sides of a triangle a drawing of every side once draws. Each side is drawn by one
// triangle: an open side by its only triangle, a shared side by whichever of its two
// triangles comes first in the list. Worked out both while a file is decoded (from the
// neighbour numbers in the records) and from a mesh in memory, so the rule and its bits
// live here once.
#pragma once

#include <climits>
#include <cstdint>

// Side k (1..3) is drawn by this triangle.
constexpr std::uint8_t SideDrawnBit(int k) { return std::uint8_t(1u << (k - 1)); }
// Side k is open; an open side is drawn too.
constexpr std::uint8_t SideOpenBit(int k) { return std::uint8_t(8u << (k - 1)); }
constexpr std::uint8_t SidesDrawnBits = 7, SidesOpenBits = 56;

// The list position of the neighbour across an open side. Not -1: that is where a
// neighbour numbered 0 (not numbered yet) would be, and its side is not open.
constexpr int NoNeighbour = INT_MIN;

// The bits of side k of the triangle at list position Own whose neighbour across that
// side sits at list position Beside (NoNeighbour for an open side). Inline, side by
// side: the loader works this out for every neighbour it decodes.
constexpr std::uint8_t SideBits(int k, int Own, int Beside) {
  if (Beside == NoNeighbour) return SideOpenBit(k) | SideDrawnBit(k);
  return Own <= Beside ? SideDrawnBit(k) : 0;
}

// The bits of all three sides, the neighbours across sides 1, 2 and 3 at N1, N2 and N3.
constexpr std::uint8_t SideMask(int Own, int N1, int N2, int N3) {
  return SideBits(1, Own, N1) | SideBits(2, Own, N2) | SideBits(3, Own, N3);
}

// Whether Mask (SideMask bits, taken down to the drawn or the open ones) names side k.
constexpr bool HasSide(std::uint8_t Mask, int k) {
  return (Mask & (SideOpenBit(k) | SideDrawnBit(k))) != 0;
}

// The corners at the ends of the sides Mask names: bit k - 1 for corner k (side k runs
// from corner k to the next one).
constexpr unsigned CornersOfSides(std::uint8_t Mask) {
  unsigned Corners = 0;
  for (int k = 1; k <= 3; ++k)
    if (HasSide(Mask, k)) Corners |= (1u << (k - 1)) | (1u << (k % 3));
  return Corners;
}
