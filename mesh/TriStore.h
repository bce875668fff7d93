// The in-memory triangle mesh: vertices, triangles with corner and neighbour links, and
// the search for the triangle under a plan point. Knows nothing about files.
//
// Ownership: the vertex list owns the vertices, the triangle list owns the triangles,
// and the mesh owns both lists. Corner and neighbour links are plain non-owning pointers
// into the same mesh; Clear frees every element, so every reference held elsewhere dies
// with it.
//
// Invariants the filling code establishes and the store never checks: every triangle
// has three corners of this mesh; neighbours are triangles of this mesh or none. The
// health check reports what else can be wrong.
#pragma once

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "Biglist.h"
#include "TriCalcs.h"
#include "TriIndex.h"

// Common base of vertices and triangles: the 1-based number users see (0 until the
// filling code numbers the elements in list order).
class TTriStoreObject : public TBaseObject {
 public:
  const char* ClassName() const override { return "TTriStoreObject"; }
  int Number = 0;
};

class TTriVertex : public TTriStoreObject {
 public:
  TTriVertex(double AX, double AY, double AZ) : Y(AY), X(AX), Z(AZ) {}
  const char* ClassName() const override { return "TTriVertex"; }

  TPoint3D AsPoint() const { return TPoint3D{X, Y, Z}; }
  // Each minimum drops when the coordinate is strictly smaller, each maximum rises when
  // it is strictly greater.
  void UpdateExtents(double& MinX, double& MinY, double& MinZ, double& MaxX, double& MaxY,
                     double& MaxZ) const;
  // Tolerance is a squared 3-D distance; equality counts as near.
  bool IsNear(double AX, double AY, double AZ, double Tolerance) const {
    return NearPoints(AsPoint(), TPoint3D{AX, AY, AZ}, Tolerance);
  }
  // This very vertex, or one near it.
  bool SameAs(const TTriVertex* Other, double Tolerance) const {
    return Other == this || IsNear(Other->X, Other->Y, Other->Z, Tolerance);
  }

  // Storage order northing, easting, elevation; absolute coordinates.
  double Y;
  double X;
  double Z;
};

class TTriVertices : public TOwnedObjectList {
 public:
  const char* ClassName() const override { return "TTriVertices"; }
  TTriVertex* Vertex(int Index) const { return TypedAt<TTriVertex>(Index); }
  // Minima start at 1e99 and maxima at -1e99, then every vertex updates them.
  void GetExtents(double& MinX, double& MinY, double& MinZ, double& MaxX, double& MaxY,
                  double& MaxZ) const;
};

class TTriangle : public TTriStoreObject {
 public:
  TTriangle() = default;
  TTriangle(TTriVertex* V1, TTriVertex* V2, TTriVertex* V3) : FVertex{V1, V2, V3} {}
  const char* ClassName() const override { return "TTriangle"; }

  // Corner 1..3; side 1..3 (side k joins corner k and NextCorner(k)). Not checked.
  TTriVertex* Vertex(int Corner) const { return FVertex[Corner - 1]; }
  void SetVertex(int Corner, TTriVertex* V) { FVertex[Corner - 1] = V; }
  TTriangle* Neighbour(int Side) const { return FNeighbour[Side - 1]; }
  void SetNeighbour(int Side, TTriangle* T) { FNeighbour[Side - 1] = T; }

  // 3-D area.
  double Area() const;
  // Sides and 3-D lengths of the shortest and the longest side; ties keep the lower side.
  void SideLengths(int& ShortestSide, int& LongestSide, double& ShortestLength,
                   double& LongestLength) const;
  // The corner holding V; 3 also when V is no corner at all.
  int CornerOf(const TTriVertex* V) const { return V == FVertex[0] ? 1 : V == FVertex[1] ? 2 : 3; }
  // The side joining corners Va and Vb, in either order.
  int SideOf(const TTriVertex* Va, const TTriVertex* Vb) const {
    const int C = CornerOf(Va);
    return Vb == Vertex(NextCorner(C)) ? C : PrevCorner(C);
  }
  // Whether the neighbour across Side lies on the same side of that side's line as this
  // triangle's opposite corner (a corner on the line counts as anticlockwise). False
  // without a neighbour.
  bool OverlapsNeighbour(int Side) const;
  // Collinear corners are not clockwise.
  bool IsClockwise() const {
    return IsClockwiseTurn(FVertex[0]->AsPoint(), FVertex[1]->AsPoint(), FVertex[2]->AsPoint());
  }
  bool ContainsPoint(double X, double Y) const {
    return PointInTriangle(FVertex[0]->AsPoint(), FVertex[1]->AsPoint(), FVertex[2]->AsPoint(), X,
                           Y);
  }
  // NullValue outside the triangle.
  double HeightAt(double X, double Y) const {
    return PlaneHeightAt(FVertex[0]->AsPoint(), FVertex[1]->AsPoint(), FVertex[2]->AsPoint(), X, Y);
  }

 private:
  TTriVertex* FVertex[3] = {nullptr, nullptr, nullptr};
  TTriangle* FNeighbour[3] = {nullptr, nullptr, nullptr};
};

class TTriangleList : public TObjectList {
 public:
  const char* ClassName() const override { return "TTriangleList"; }
  TTriangle* Triangle(int Index) const { return TypedAt<TTriangle>(Index); }
};

// The mesh's triangle list: frees the triangles still in it when destroyed.
class TTriangles : public TTriangleList {
 public:
  ~TTriangles() override { FreeAll(); }
  const char* ClassName() const override { return "TTriangles"; }
};

// A vertex list and a triangle list, and the search for the triangle under a point.
//
// The search is backed by a spatial index that describes the triangles as they were
// when it was built: the loader builds it after filling, FindTriangle builds it on
// first use when nobody did, and Clear drops it. Code that moves vertices or relinks
// corners after a search calls InvalidateIndex.
class TTriangleMesh : public TBaseObject {
 public:
  TTriangleMesh();
  ~TTriangleMesh() override;
  const char* ClassName() const override { return "TTriangleMesh"; }

  TTriVertices& Vertices() const { return *FVertices; }
  TTriangles& Triangles() const { return *FTriangles; }

  // Frees all triangles, then all vertices; both lists stay, empty.
  virtual void Clear();

  // The first triangle in list order that contains the plan point, with the height
  // there in Z; nullptr and Z unchanged when none does. Index-backed; gives exactly
  // what FindTriangleLinear gives.
  TTriangle* FindTriangle(double X, double Y, double& Z) const;
  // The same answer by a scan of every triangle in list order: the reference for the
  // index, and the answer for points the index does not cover (see TTriangleIndex).
  TTriangle* FindTriangleLinear(double X, double Y, double& Z) const;

  // List positions, ascending, of the triangles whose plan bounding boxes meet the
  // rectangle (edges included): what a drawing of that window needs to visit.
  void TrianglesInRect(double MinX, double MinY, double MaxX, double MaxY,
                       std::vector<int>& Positions) const;

  void BuildIndex() const;
  // Builds the index on a thread of its own while the caller goes on (a viewer shows
  // a model before its index is needed). Until it is done, FindTriangle answers from the
  // index's boxes once the build has made them, before that scans when the list is
  // short enough for a scan to be quicker than the wait, and else waits for the boxes;
  // everything else that needs the index waits for it. Nothing may change the triangles
  // or their corners meanwhile; the mesh's own changes (Clear, a load) wait first.
  void BuildIndexInBackground();
  bool IndexBuilding() const { return FIndexBuilder.joinable(); }
  void InvalidateIndex() {
    AdoptIndex();
    FIndexValid = false;
  }
  const TTriangleIndex& Index() const;

 protected:
  // For derived meshes that bring their own list classes.
  TTriangleMesh(std::unique_ptr<TTriVertices> AVertices, std::unique_ptr<TTriangles> ATriangles);
  // Exchanges the vertices, triangles and search index with Other's; the list objects
  // stay, only their items change hands, so the index still describes its triangles.
  void ExchangeContent(TTriangleMesh& Other);

 private:
  std::unique_ptr<TTriVertices> FVertices;
  std::unique_ptr<TTriangles> FTriangles;
  // The first of positions From..Stop-1 whose triangle contains the plan point, or -1.
  int ScanPositions(int From, int Stop, double X, double Y) const;
  // Waits for a background build and takes its index as built (or, when it failed,
  // leaves the index to be built again when asked).
  void AdoptIndex() const;

  mutable TTriangleIndex FIndex;
  mutable bool FIndexValid = false;
  mutable std::thread FIndexBuilder;  // the background build, while it runs
  // How far the background build is: set by the builder (and waited for) as it goes.
  enum : int { BuildingBoxes, BoxesBuilt, IndexBuilt };
  std::atomic<int> FIndexStage{IndexBuilt};
  bool FIndexBuildFailed = false;  // written by the builder before IndexBuilt
};
