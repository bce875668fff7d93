// The converter's model: it takes triangle corners one position at a time, merges
// positions that coincide within a tolerance into one vertex, links neighbours, lists
// the boundary triangles, places start points, and writes a KVX file. Elements refer to
// each other by 1-based numbers; nothing is ever removed, so numbers stay valid.
#pragma once

#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "Biglist.h"
#include "KVXFormat.h"
#include "Pool.h"
#include "Streams.h"

namespace conv {

// An element that writes itself as one record of its section.
class TKVXObject : public TBaseObject {
 public:
  virtual void WriteToStream(TStream& Stream, const TKVXFileHeader& Header) const = 0;
  virtual void ReadFromStream(TStream& Stream, const TKVXFileHeader& Header) = 0;
};

// A triangle corner as read: northing, easting, elevation.
struct TPosition {
  double Y, X, Z;
};

class TKVXVertex : public TKVXObject {
 public:
  TKVXVertex(double AX, double AY, double AZ) : Y(AY), X(AX), Z(AZ) {}
  const char* ClassName() const override { return "TKVXVertex"; }
  KVX_POOLED_ALLOCATION(TKVXVertex)
  // A box test in all three coordinates: no difference may exceed Tolerance.
  bool IsCoincident(double Tolerance, double AX, double AY, double AZ) const {
    return !(std::abs(X - AX) > Tolerance || std::abs(Y - AY) > Tolerance ||
             std::abs(Z - AZ) > Tolerance);
  }
  void UpdateExtents(double& MinX, double& MinY, double& MinZ, double& MaxX, double& MaxY,
                     double& MaxZ) const;
  void WriteToStream(TStream& Stream, const TKVXFileHeader& Header) const override;
  void ReadFromStream(TStream& Stream, const TKVXFileHeader& Header) override;

  double Y, X, Z;
};

// The vertices and the coincidence index that merges positions into them.
//
// The index is a hash table of square plan cells, about 50 tolerances wide, numbered
// from the origin of the plane in 64 bits, so that no two distant positions share a
// cell wherever the positions lie. A position is compared with the vertices of every
// cell its tolerance box touches (at most four), so it always merges with the
// lowest-numbered vertex that passes IsCoincident, however the positions arrived. Each
// cell keeps a chain of its vertices.
class TKVXVertices : public TOwnedObjectList {
 public:
  const char* ClassName() const override { return "TKVXVertices"; }
  TKVXVertex* VertexByNumber(int N) const { return TypedAt<TKVXVertex>(N - 1); }

  // Prepares the index before the first vertex: ExpectedCount positions are expected
  // within the given plan extents. Cells do not depend on the extents, which only
  // describe the positions to come.
  void SetUpIndex(int ExpectedCount, double Tolerance, double MaxY, double MaxX, double MinY,
                  double MinX);
  // Gives back the memory of the index once no more positions are to be added (the
  // next AddVertex sets it up again).
  void ReleaseIndex();
  // Whether this index, set up for other extents, works for positions within these
  // exactly as one set up for them would. Merging gives the same vertices with any
  // index that suits; a set-up index suits every position.
  bool IndexSuits(double MaxY, double MaxX, double MinY, double MinX) const;
  // The number of the lowest-numbered coincident vertex, or of a new vertex appended.
  int AddVertex(double X, double Y, double Z);
  // The lowest-numbered coincident vertex, or 0; Slot is where the position's cell is
  // (or would be) in the table.
  int FindVertex(double X, double Y, double Z, int& Slot) const;
  // The home slot of the cell of a plan position.
  int IndexSlot(double X, double Y) const;
  // Takes the page faults for the room of the first Vertices vertices ahead of their
  // adding, 2 MB per call; false when that much is ready. For a second thread while the
  // positions are added (after SetUpIndex, from one thread at a time).
  bool PrepareRoom(size_t Vertices);
  // AddVertex for N positions in order; Numbers receives their vertex numbers. Faster
  // than one at a time: it fetches what the coming positions will compare with.
  void AddVertices(const TPosition* P, size_t N, std::int32_t* Numbers);
  // How many times a position was compared with a vertex while merging: the work of
  // the merge, which must not depend on where the positions lie.
  std::uint64_t Comparisons() const { return FComparisons; }

  void GetExtents(double& MinX, double& MinY, double& MinZ, double& MaxX, double& MaxY,
                  double& MaxZ) const;
  void WriteToStream(TStream& Stream, const TKVXFileHeader& Header) const;

 private:
  // A cell's column and row: floor(coordinate / cell size) while that stays below 2^52
  // in magnitude; beyond, where doubles lie at least half a cell apart, a cell per
  // double, numbered on in the order of the values.
  struct TCell {
    std::int64_t CX, CY;
    bool operator==(const TCell&) const = default;
  };
  // One table slot: the head of a cell's vertex chain (0 for an empty slot) and the
  // cell's hash, which tells most other cells apart without reading the vertex.
  struct TEntry {
    std::int32_t Head;
    std::uint32_t Hash;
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
  // hash matches holds the cell when the cell of its first vertex is this one.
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
  void InsertCell(std::uint32_t Slot, std::uint32_t Hash, int Vertex);
  void GrowTable();

  double FTolerance = 0;
  double FCellSize = 1, FInvCellSize = 1;
  // The bits of the smallest positive double whose cell column is 2^52 or more.
  std::uint64_t FFarBits = 0;
  // A tally, so also kept by the const look-ups.
  mutable std::uint64_t FComparisons = 0;
  THugeVector<TEntry> FTable;
  std::uint32_t FMask = 0;
  std::uint32_t FUsedCells = 0;
  bool Coincident(int N, double X, double Y, double Z) const {
    const TCoord& P = FCoords[static_cast<size_t>(N)];
    return !(std::abs(P.X - X) > FTolerance || std::abs(P.Y - Y) > FTolerance ||
             std::abs(P.Z - Z) > FTolerance);
  }
  // The vertices' coordinates by number, packed for the merge's comparisons, with the
  // next vertex number in the same cell (0 ends the chain) in the same cache line.
  struct TCoord {
    double X = 0, Y = 0, Z = 0;
    std::int32_t Next = 0;
  };
  THugeVector<TCoord> FCoords{TCoord{}};
  // The room reserved for FCoords, and how much of it PrepareRoom has readied.
  char* FRoom = nullptr;
  size_t FRoomBytes = 0;
  std::atomic<size_t> FRoomReady{0};
};

class TKVXTriangle : public TKVXObject {
 public:
  TKVXTriangle(int V1, int V2, int V3) : VertexNumber{V1, V2, V3}, NeighbourNumber{-1, -1, -1} {}
  const char* ClassName() const override { return "TKVXTriangle"; }
  KVX_POOLED_ALLOCATION(TKVXTriangle)
  bool HasOpenSide() const {
    return NeighbourNumber[0] == -1 || NeighbourNumber[1] == -1 || NeighbourNumber[2] == -1;
  }
  void GetCentroid(const TKVXVertices& Vertices, double& X, double& Y, double& Z) const;
  void WriteToStream(TStream& Stream, const TKVXFileHeader& Header) const override;
  void ReadFromStream(TStream& Stream, const TKVXFileHeader& Header) override;

  // Corners 1..3 and the neighbours across sides 1..3, at positions 0..2.
  std::int32_t VertexNumber[3];
  std::int32_t NeighbourNumber[3];
};

class TKVXTriangles : public TOwnedObjectList {
 public:
  const char* ClassName() const override { return "TKVXTriangles"; }
  TKVXTriangle* TriangleByNumber(int N) const { return TypedAt<TKVXTriangle>(N - 1); }
  // Appends (V1, V2, V3) unless two of the numbers are equal.
  void AddTriangle(int V1, int V2, int V3);
  void WriteToStream(TStream& Stream, const TKVXFileHeader& Header) const;
};

// Numbers of the boundary triangles, held directly as the list's items.
class TKVXEdges : public TBigList {
 public:
  const char* ClassName() const override { return "TKVXEdges"; }
  int Add(std::int32_t TriangleNumber) {
    return TBigList::Add(reinterpret_cast<void*>(static_cast<std::intptr_t>(TriangleNumber)));
  }
  std::int32_t EdgeByNumber(int N) const {
    return static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(Items(N - 1)));
  }
  void WriteToStream(TStream& Stream, const TKVXFileHeader& Header) const;
};

class TKVXStartPoint : public TKVXObject {
 public:
  TKVXStartPoint(int ATriangleNumber, double AY, double AX)
      : Y(AY), X(AX), TriangleNumber(ATriangleNumber) {}
  const char* ClassName() const override { return "TKVXStartPoint"; }
  void WriteToStream(TStream& Stream, const TKVXFileHeader& Header) const override;
  void ReadFromStream(TStream& Stream, const TKVXFileHeader& Header) override;

  double Y, X;
  std::int32_t TriangleNumber;
};

class TKVXStartPoints : public TOwnedObjectList {
 public:
  const char* ClassName() const override { return "TKVXStartPoints"; }
  TKVXStartPoint* StartPointByNumber(int N) const { return TypedAt<TKVXStartPoint>(N - 1); }
  void WriteToStream(TStream& Stream, const TKVXFileHeader& Header) const;
};

class TKelvaneTINModel : public TBaseObject {
 public:
  TKelvaneTINModel();
  const char* ClassName() const override { return "TKelvaneTINModel"; }

  // Each neighbour is the lowest-numbered other triangle using both ends of the side.
  void BuildNeighbours();
  // Every triangle with an open side, once, in ascending order.
  void BuildEdges();
  // Up to 50 start points at the centroids of the middles of equal runs of triangles.
  void BuildStartPoints();
  // Writes the whole file at the stream's position and fills Header; refuses, before
  // writing anything, a model too large for the format or with values not finite.
  void SaveToStream(TStream& Stream);

  // Bytes SaveToStream would write; the format's 32-bit offsets limit it.
  std::int64_t FileSize() const;

  static int RealWidthFor(double Value) { return kvx::RealWidthFor(Value); }
  static int NumberWidthFor(std::int64_t Count) { return kvx::NumberWidthFor(Count); }

  std::string ModelName;
  TKVXVertices Vertices;
  TKVXTriangles Triangles;
  TKVXEdges Edges;
  TKVXStartPoints StartPoints;
  const float CoordinateSizeLimit = kvx::CoordinateSizeLimit;
  TKVXFileHeader Header{};

 private:
  // Every header field but the section offsets, from the model as it stands.
  void FillHeader(TKVXFileHeader& H) const;
  // Refuses a model with a value to be written, or a header extent or offset, that is
  // not finite.
  void CheckFinite() const;
};

}  // namespace conv
