// The index that merges positions coinciding within a tolerance: it numbers the
// positions it has indexed 1, 2, ... and keeps their coordinates packed for its
// comparisons. The vertex list (KVXModel.h) holds the vertices themselves and gives each
// new one the number the index gave its position.
//
// The index is a hash table of square plan cells, about 50 tolerances wide, numbered
// from the origin of the plane in 64 bits, so that no two distant positions share a
// cell wherever the positions lie. A position is compared with the positions of every
// cell its tolerance box touches (at most four), so it always merges with the
// lowest-numbered one within the box, however the positions arrived. Each cell keeps a
// chain of its positions.
#pragma once

#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "Pool.h"

namespace conv {

// A triangle corner as read: northing, easting, elevation.
struct TPosition {
  double Y, X, Z;
};

class TCoincidenceIndex {
 public:
  TCoincidenceIndex() = default;
  TCoincidenceIndex(const TCoincidenceIndex&) = delete;
  TCoincidenceIndex& operator=(const TCoincidenceIndex&) = delete;

  // Empties the index and prepares it for Existing positions (to be indexed again with
  // Append) and ExpectedCount more. A Tolerance that is not positive and finite merges
  // only equal positions.
  void SetUp(int ExpectedCount, double Tolerance, int Existing);
  // Gives back the memory; the tolerance stays for the next SetUp.
  void Release();
  bool IsSetUp() const { return !FTable.empty(); }
  double Tolerance() const { return FTolerance; }
  // Positions indexed so far.
  int Count() const { return static_cast<int>(FCoords.size()) - 1; }

  // Indexes a position as the next number without looking for a coincident one: for
  // positions known to be apart (vertices indexed again).
  void Append(double X, double Y, double Z);
  // The number of the lowest-numbered coincident position, or 0; Slot is where the
  // position's cell is (or would be) in the table, -1 when the index is not set up.
  int Find(double X, double Y, double Z, int& Slot) const;
  // The number of the lowest-numbered coincident position, or Count() + 1 for a
  // position indexed as new. REQUIRES: IsSetUp().
  int Add(double X, double Y, double Z) { return AddInCell(X, Y, Z, CellOf(X, Y)); }
  // Add for N positions in order; Numbers receives theirs. Faster than one at a time:
  // it fetches what the coming positions will compare with. REQUIRES: IsSetUp().
  void Add(const TPosition* P, size_t N, std::int32_t* Numbers);
  // How many times a position was compared with another since SetUp: the work of the
  // merge, which must not depend on where the positions lie.
  std::uint64_t Comparisons() const { return FComparisons; }

  // Bytes of the packed coordinates for Positions positions.
  static size_t RoomBytes(size_t Positions) { return Positions * sizeof(TCoord); }
  // Takes the page faults of the first Bytes of the room reserved by SetUp for the
  // packed coordinates, 2 MB per call; false when that much is ready. For a second
  // thread while positions are added (after SetUp, from one thread at a time).
  bool PrepareRoom(size_t Bytes);

 private:
  // A cell's column and row: floor(coordinate / cell size) while that stays below 2^52
  // in magnitude; beyond, where doubles lie at least half a cell apart, a cell per
  // double, numbered on in the order of the values.
  struct TCell {
    std::int64_t CX, CY;
    bool operator==(const TCell&) const = default;
  };
  // One table slot: the head of a cell's chain (0 for an empty slot) and the cell's
  // hash, which tells most other cells apart without reading the position.
  struct TEntry {
    std::int32_t Head;
    std::uint32_t Hash;
  };
  // The positions' coordinates by number, with the next number in the same cell (0
  // ends the chain) in the same cache line.
  struct TCoord {
    double X = 0, Y = 0, Z = 0;
    std::int32_t Next = 0;
  };

  static double CellSizeFor(double Tolerance);
  std::int64_t AxisCell(double V) const;
  TCell CellOf(double X, double Y) const { return {AxisCell(X), AxisCell(Y)}; }
  int FindInCell(double X, double Y, double Z, const TCell& Home, int& Slot) const;
  int AddInCell(double X, double Y, double Z, const TCell& Cell);
  // Neighbouring cells of a row land in neighbouring slots, which keeps ordered input
  // cache-friendly; the high words of far cells are mixed in.
  static std::uint32_t HashOf(const TCell& C) {
    const auto X = static_cast<std::uint64_t>(C.CX), Y = static_cast<std::uint64_t>(C.CY);
    const std::uint64_t High =
        (X >> 32) * 0xC2B2AE3D27D4EB4Full ^ (Y >> 32) * 0x165667B19E3779F9ull;
    return static_cast<std::uint32_t>(X) + static_cast<std::uint32_t>(Y) * 0x9E3779B1u +
           static_cast<std::uint32_t>(High >> 29);
  }
  // Slot of the cell in the table, or the empty slot where it would go. A slot whose
  // hash matches holds the cell when the cell of its first position is this one.
  std::uint32_t Lookup(const TCell& C, std::uint32_t Hash) const {
    std::uint32_t Slot = Hash & FMask;
    for (;; Slot = (Slot + 1) & FMask) {
      const TEntry& E = FTable[Slot];
      if (E.Head == 0) break;
      if (E.Hash == Hash) {
        const TCoord& P = FCoords[static_cast<size_t>(E.Head)];
        if (CellOf(P.X, P.Y) == C) break;
      }
    }
    return Slot;
  }
  // Indexes a new position in a cell whose slot is known.
  int Insert(double X, double Y, double Z, std::uint32_t Slot, std::uint32_t Hash);
  void GrowTable();
  bool Coincident(int N, double X, double Y, double Z) const {
    const TCoord& P = FCoords[static_cast<size_t>(N)];
    return !(std::abs(P.X - X) > FTolerance || std::abs(P.Y - Y) > FTolerance ||
             std::abs(P.Z - Z) > FTolerance);
  }

  double FTolerance = 0;
  double FCellSize = 1, FInvCellSize = 1;
  // The bits of the smallest positive double whose cell column is 2^52 or more.
  std::uint64_t FFarBits = 0;
  // A tally, so also kept by the const look-ups.
  mutable std::uint64_t FComparisons = 0;
  THugeVector<TEntry> FTable;
  std::uint32_t FMask = 0;
  std::uint32_t FUsedCells = 0;
  THugeVector<TCoord> FCoords{TCoord{}};
  // The room reserved for FCoords, and how much of it PrepareRoom has readied.
  char* FRoom = nullptr;
  size_t FRoomBytes = 0;
  std::atomic<size_t> FRoomReady{0};
};

}  // namespace conv
