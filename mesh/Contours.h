// Contour lines of a triangle mesh: the plan lines where its surface, linear on each
// triangle's plane, meets horizontal levels Base + i * Interval.
//
// A corner exactly at a level counts as above it (as if raised by an infinitesimal), so
// each triangle either misses a level or is cut along one segment whose ends lie on two
// of its sides; two triangles sharing a side compute the crossing on it from the same
// two corners in the same order, so their segments meet exactly and chain without gaps.
// A flat triangle at a level is wholly "above" and draws nothing; a side lying on a
// level is drawn by the triangle that falls away from it, and once only when both do.
//
// No Qt; runs on any thread. The mesh must not change while it runs.
#pragma once

#include <atomic>
#include <string>
#include <vector>

class TTriangleMesh;

struct TContourPoint {
  double X, Y;
};

struct TContourLine {
  double Level = 0;
  int LevelIndex = 0;   // i in Base + i * Interval
  bool Index = false;   // every fifth level (i divisible by 5) is an index contour
  bool Closed = false;  // first and last points are the same place
  std::vector<TContourPoint> Points;
  double MinX = 0, MinY = 0, MaxX = 0, MaxY = 0;  // plan bounding box, for drawing
};

struct TContourOptions {
  double Interval = 0;  // 0 or less: AutoContourInterval of the mesh's height range
  double Base = 0;
};

struct TContourSet {
  double Interval = 0, Base = 0;
  std::vector<TContourLine> Lines;  // by level, ascending
};

// Levels a single run may make; a smaller interval over the height range is refused.
constexpr long MaxContourLevels = 100000;

// A round interval (1, 2 or 5 times a power of ten) giving 12 to 30 levels over the
// range; 1 when the range is empty or not finite.
double AutoContourInterval(double MinZ, double MaxZ);

// The level Base + I * Interval, computed the one way every user of a level must.
inline double ContourLevel(double Base, double Interval, long I) { return Base + I * Interval; }

// What is wrong with tracing heights MinZ..MaxZ at Interval and Base, as the text to
// show; empty when nothing is. The one rule the tracer, the contour dialog and kvx
// contours apply: both numbers finite, the interval positive, fewer than
// MaxContourLevels intervals over the range, and the range within 1e15 intervals of the
// base (beyond that, neighbouring level numbers no longer give distinct levels). No
// heights (MinZ > MaxZ) asks nothing more of the interval than that.
std::string ContourLevelsProblem(double MinZ, double MaxZ, double Interval, double Base);

// Traces every level within the mesh's height range. Raises std::invalid_argument with
// the ContourLevelsProblem text for levels the range cannot take.
// When Cancel becomes true the run stops early and returns what it has (callers that
// cancel throw the result away).
TContourSet TraceContours(const TTriangleMesh& Mesh, const TContourOptions& Options,
                          const std::atomic<bool>* Cancel = nullptr);
