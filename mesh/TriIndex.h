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
// cell lists its triangles in ascending position.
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
#include <vector>

class TTriangle;
class TTriangleList;

class TTriangleIndex {
 public:
  // Indexes the triangles as they stand; the list may hold only TTriangle items, each
  // with three corners. Time and memory are linear in the number of triangles.
  void Build(const TTriangleList& Triangles);
  void Reset();

  // Number of list positions the index was built for.
  int Count() const { return FCount; }
  bool Covers(double X, double Y) const;

  // Lowest position whose triangle contains (X, Y), or -1. Requires Covers(X, Y).
  int FindPosition(const TTriangleList& Triangles, double X, double Y) const;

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
  std::int64_t EntryCount() const { return static_cast<std::int64_t>(FEntries.size()); }

 private:
  struct TLevel {
    int Cols, Rows;  // cells of this level
    int Base;        // id of its first cell
    int Count;       // triangles that sit in this level
  };
  // Level-0 column and row of a coordinate, clamped to the grid: monotone, so a point
  // inside a box always falls in the box's cell range.
  int ColumnOf(double X) const;
  int RowOf(double Y) const;

  int FCount = 0;
  double FOriginX = 0, FOriginY = 0;
  double FScaleX = 1, FScaleY = 1;  // level-0 cells per unit
  int FCols0 = 0, FRows0 = 0;
  std::vector<TLevel> FLevels;
  std::vector<int> FCellStart;  // per cell id: first entry; one more at the end
  std::vector<int> FEntries;    // positions, ascending within each cell
  std::vector<int> FIrregular;  // ascending
};
