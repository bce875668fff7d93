// The device point of every vertex of a model in one view, worked out once for the view in
// vertex order and looked up by a corner's address: four bytes read from a compact table
// instead of the vertex itself, which in a large model lies anywhere in its hundreds of
// megabytes. A full-extent paint then reads no vertex at all, where it read one for
// every end of every side it drew.
//
// The table is numbered by where the vertices lie, not by their list positions (a
// triangle holds its corners' addresses, not their numbers): every 2 MB-aligned range of
// memory that holds vertices gets a stretch of slots, one per place a block of the
// vertices' pool can start there. Any address that is not such a place, or lies outside
// those ranges, has no slot, and its corner is drawn the exact way.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "Pool.h"
#include "TriPrefetch.h"

class TTriVertices;
class TTriVertex;

class TCornerPixels {
 public:
  // What a vertex with no device point in the table reads as.
  static constexpr std::uint32_t None = 0xFFFFFFFFu;

  // Fills the table for the listed vertices, each a block of BlockSize bytes of a pool
  // whose chunks are 2 MB-aligned. Project(V, DX, DY) gives a vertex's device point or
  // false; points outside 0..65534 are left out. False (and the table unusable) when the
  // vertices are not laid out so, or lie too far apart in memory for a compact table.
  // On all cores; the memory is kept for the next paint.
  bool Build(const TTriVertices& Vertices, size_t BlockSize,
             const std::function<bool(const TTriVertex&, int&, int&)>& Project);

  // The packed device point (X in the low half, Y in the high half) of a corner, or None.
  std::uint32_t Of(const TTriVertex* V) const {
    const auto A = reinterpret_cast<std::uintptr_t>(V);
    const std::uintptr_t Range = (A >> RangeShift) - FMinRange;
    if (Range >= FRangeOrdinal.size()) return None;
    const std::int32_t Ordinal = FRangeOrdinal[Range];
    const std::uint64_t Offset = A & RangeMask;
    const std::uint64_t Place = (Offset * FMagic) >> 32;
    if (Ordinal < 0 || Place * FBlockSize != Offset) return None;
    return FPixels[static_cast<size_t>(Ordinal) * FPerRange + Place];
  }
  // Asks for the cache line of a corner's entry (after a Build that gave true); branch-free,
  // with any address held inside the table.
  void Prefetch(const TTriVertex* V) const {
    const auto A = reinterpret_cast<std::uintptr_t>(V);
    const std::uintptr_t Range =
        std::min<std::uintptr_t>((A >> RangeShift) - FMinRange, FLastRange);
    const auto Ordinal = static_cast<std::uint32_t>(FRangeOrdinal[Range]);
    const std::uint64_t Place = ((A & RangeMask) * FMagic) >> 32;
    const std::uint32_t* P =
        FPixels.data() + std::min<std::uint64_t>(Ordinal * FPerRange + Place, FLastSlot);
    PrefetchLine(P);
  }
  static int X(std::uint32_t P) { return static_cast<int>(P & 0xFFFF); }
  static int Y(std::uint32_t P) { return static_cast<int>(P >> 16); }

 private:
  static constexpr int RangeShift = 21;
  static constexpr std::uintptr_t RangeMask = (std::uintptr_t{1} << RangeShift) - 1;
  std::uintptr_t FMinRange = 0;
  std::vector<std::int32_t> FRangeOrdinal;   // per 2 MB range from FMinRange: ordinal or -1
  std::uint64_t FBlockSize = 1, FMagic = 0;  // Offset / FBlockSize == (Offset * FMagic) >> 32
  size_t FPerRange = 0;                      // slots per range
  std::uintptr_t FLastRange = 0;
  std::uint64_t FLastSlot = 0;
  THugeVector<std::uint32_t> FPixels;
};
