// The converter's model: it takes triangle corners one position at a time, merges
// positions that coincide within a tolerance into one vertex, links neighbours, lists
// the boundary triangles, places start points, and writes a KVX file. Elements refer to
// each other by 1-based numbers; nothing is ever removed, so numbers stay valid.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "Biglist.h"
#include "CoincidenceIndex.h"
#include "KVXFormat.h"
#include "Pool.h"
#include "Streams.h"

namespace conv {

// Corners closer than this in each coordinate are one vertex, whatever the input format.
inline constexpr double CoincidenceTolerance = 0.001;

// An element that writes itself as one record of its section.
class TKVXObject : public TBaseObject {
 public:
  virtual void WriteToStream(TStream& Stream, const TKVXFileHeader& Header) const = 0;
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
  void WriteToStream(TStream& Stream, const TKVXFileHeader& Header) const override;

  double Y, X, Z;
};

// The vertices, merged through a coincidence index (CoincidenceIndex.h) that numbers
// positions as the list numbers its vertices.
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
  void ReleaseIndex() { FIndex.Release(); }
  // The number of the lowest-numbered coincident vertex, or of a new vertex appended.
  int AddVertex(double X, double Y, double Z);
  // The lowest-numbered coincident vertex, or 0; Slot is where the position's cell is
  // (or would be) in the table.
  int FindVertex(double X, double Y, double Z, int& Slot) const {
    return FIndex.Find(X, Y, Z, Slot);
  }
  // AddVertex for N positions in order; Numbers receives their vertex numbers. Faster
  // than one at a time: it fetches what the coming positions will compare with.
  void AddVertices(const TPosition* P, size_t N, std::int32_t* Numbers);
  // Positions merged so far (corners, three to a triangle read).
  long long PositionsAdded() const { return FPositionsAdded; }
  // How many times a position was compared with a vertex while merging: the work of
  // the merge, which must not depend on where the positions lie.
  std::uint64_t Comparisons() const { return FIndex.Comparisons(); }

  // The index's room for the vertices that Corners corners likely make: a mesh has
  // about one vertex per six corners, and room for one per five leaves a margin.
  static size_t RoomBytesFor(size_t Corners) { return TCoincidenceIndex::RoomBytes(Corners / 5); }
  // Takes the page faults of the first Bytes of that room now, 2 MB per call; false
  // when that much is ready. For a second thread while the positions are added (after
  // SetUpIndex, from one thread at a time).
  bool PrepareRoom(size_t Bytes) { return FIndex.PrepareRoom(Bytes); }

  void GetExtents(double& MinX, double& MinY, double& MinZ, double& MaxX, double& MaxY,
                  double& MaxZ) const;
  void WriteToStream(TStream& Stream, const TKVXFileHeader& Header) const;

 private:
  TCoincidenceIndex FIndex;
  long long FPositionsAdded = 0;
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

  std::string ModelName;
  // The header's code of the unit of all three coordinates.
  std::uint8_t Units = kvx::UnitMetres;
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
