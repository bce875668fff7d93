// Spatial index over a triangle list, for the point search under the mouse and for
// visiting the triangles near a drawing window.
//
// It returns candidates, and the caller's exact test decides: FindPosition runs the
// very PointInTriangle test of a linear scan on the candidates in ascending list order,
// so it gives the lowest list position that the scan would give.
//
// Layout: a hierarchy of uniform grids over the triangles' bounding boxes. Level 0 has
// cells about as wide as a typical triangle; each coarser level doubles the cell size.
// A triangle sits in the finest level where its box spans at most two cells per axis,
// so it has at most four entries and big triangles do not flood the fine cells. Each
// cell lists its triangles in ascending position. A single-precision copy of every
// widened box, rounded outwards, rejects most candidates without touching the triangle
// and its corners (the search is bound by memory latency, not arithmetic). Memory:
// about 16 bytes per triangle for the boxes and 4 per entry.
//
// Why boxes suffice: with rounding, PointInTriangle can accept points slightly outside
// a triangle, and for a (nearly) degenerate one, points anywhere along its line. A
// triangle whose plan area is not tiny against its longest side ("regular": twice the
// area above 2^-30 times the squared side, all plan coordinates finite and within
// 1e100) can only accept points within about 1e-6 of its longest side from its edges,
// so its box is widened by 1/1024 of its size and the grid holds it. Every other
// triangle is irregular: it stays in a short list that every search tests. Points that
// are not finite or lie beyond 1e200 are not covered at all (the products of the test
// could overflow there); the caller scans for those.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TTriangle;
class TTriangleList;

class TTriangleIndex {
 public:
  // Indexes the triangles as they stand; the list may hold only TTriangle items, each
  // with three corners. Time and memory are linear in the number of triangles; memory
  // is kept for the next build.
  // BoxesDone, when given, is called (on the building thread) once the boxes are made:
  // from then on FindPositionByBoxes may run on other threads while the build goes on.
  void Build(const TTriangleList& Triangles, const std::function<void()>& BoxesDone = {});
  // Forgets the triangles; Release also gives the memory back.
  void Reset();
  void Release();

  // Number of list positions the index was built for.
  int Count() const { return FCount; }
  bool Covers(double X, double Y) const;

  // Lowest position whose triangle contains (X, Y), or -1. Requires Covers(X, Y).
  int FindPosition(const TTriangleList& Triangles, double X, double Y) const;
  // The same answer from the boxes alone, visited in list order: a sequential read of
  // 16 bytes per triangle, with the triangle itself read only when its box holds the
  // point. Reads nothing that the build writes after its boxes are done.
  // Positions before From are taken to hold no triangle with the point.
  int FindPositionByBoxes(const TTriangleList& Triangles, double X, double Y, int From = 0) const;

  // Ascending positions of the triangles whose plan bounding boxes meet the rectangle
  // (edges included). An empty or inverted rectangle meets nothing.
  void PositionsInRect(const TTriangleList& Triangles, double MinX, double MinY, double MaxX,
                       double MaxY, std::vector<int>& Positions) const;

  struct TBox {
    double MinX, MinY, MaxX, MaxY;
  };
  // The widened box of a regular triangle, which holds every point PointInTriangle
  // accepts for it; false for an irregular triangle.
  static bool RegularBox(const TTriangle& T, TBox& Box);

  // Shape figures, for tests and benchmarks.
  int LevelCount() const { return static_cast<int>(FLevels.size()); }
  int IrregularCount() const { return static_cast<int>(FIrregular.size()); }
  std::int64_t EntryCount() const { return static_cast<std::int64_t>(FEntries.Size()); }

 private:
  // A growable array of plain values that keeps its memory between builds and does not
  // clear it: every element is written before it is read.
  template <class T>
  class TBuffer {
   public:
    void Resize(size_t N) {
      if (N > FCapacity) {
        FData.reset(new T[N]);
        FCapacity = N;
      }
      FSize = N;
    }
    void Release() {
      FData.reset();
      FSize = FCapacity = 0;
    }
    size_t Size() const { return FSize; }
    T& operator[](size_t i) { return FData[i]; }
    const T& operator[](size_t i) const { return FData[i]; }

   private:
    std::unique_ptr<T[]> FData;
    size_t FSize = 0, FCapacity = 0;
  };
  // A widened box in single precision, relative to the origin and rounded outwards.
  struct TFloatBox {
    float MinX, MinY, MaxX, MaxY;
  };
  struct TLevel {
    int Cols, Rows;  // cells of this level
    int Base;        // id of its first cell
    int Count;       // triangles that sit in this level
  };
  // Level-0 column and row of a coordinate relative to the origin, clamped to the grid:
  // monotone, so a point inside a box always falls in the box's cell range.
  int ColumnOf(double RX) const;
  int RowOf(double RY) const;
  // The level and the first cell of a box, and whether it spans a second column and row.
  void PlaceOf(const TFloatBox& B, int& Level, int& Cell, int& SpanX, int& SpanY) const;

  int FCount = 0;
  double FOriginX = 0, FOriginY = 0;  // the widened corner of the first regular triangle
  double FGridX = 0, FGridY = 0;      // the grid's corner, relative to the origin
  double FScaleX = 0, FScaleY = 0;    // level-0 cells per unit
  int FCols0 = 0, FRows0 = 0;
  std::vector<TLevel> FLevels;
  TBuffer<int> FCellStart;      // per cell id: first entry; one more at the end
  TBuffer<int> FEntries;        // positions, ascending within each cell
  TBuffer<TFloatBox> FBoxes;    // per position; NaN for irregular triangles
  std::vector<int> FIrregular;  // ascending
};
