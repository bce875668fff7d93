// The mesh health check: header offsets outside the header's limits, points outside
// them, and for each triangle the first problem in a fixed order of tests. Free of any
// window: rows go to a receiver, which the health check window implements.
//
// Each triangle is compared with its own three neighbours only, so the check is linear
// in the numbers of vertices and triangles. Triangle links in the rows are non-owning
// and die when the mesh is cleared or reloaded.
#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "TriStore.h"

// Entity kinds of AddEntityProblem, and their names in the entity text.
enum THealthEntityKind : int { hekPoint = 0, hekTriangle = 1 };

class THealthCheckReceiver {
 public:
  virtual ~THealthCheckReceiver() = default;
  // A row from its two texts (the header offset rows).
  virtual void AddProblemRow(const std::string& Entity, const std::string& Problem) = 0;
  // A row for a point or triangle: the entity text is the kind's name, a blank and
  // Number (see HealthEntityText); Triangle is the row's link for triangle rows.
  virtual void AddEntityProblem(THealthEntityKind Kind, int Number, const std::string& Problem,
                                TTriangle* Triangle) = 0;
};

namespace health {
// Problem texts, in the order of the tests.
inline constexpr const char* OutsideHeaderLimits = "Outside header limits";
inline constexpr const char* CoordinatesOutsideLimits = "Coordinates outside header limits";
inline constexpr const char* DuplicateVertexIndex = "Duplicate vertex index";
inline constexpr const char* DuplicateVertexCoordinates = "Duplicate vertex coordinates";
inline constexpr const char* ZeroAreaTriangle = "Zero-area triangle";
inline constexpr const char* NeighbourIsItself = "Neighbour is itself";
inline constexpr const char* DuplicateNeighbours = "Duplicate neighbours";
inline constexpr const char* NeighbourDoesNotSharePoints = "Neighbour does not share points";
inline constexpr const char* CrossingTriangles = "Crossing triangles";
inline constexpr const char* ThinTriangle = "Thin triangle";

// Model units. The duplicate tolerance is a squared 3-D distance (corners 0.01 apart).
inline constexpr double DuplicateTolerance = 0.0001;
inline constexpr double ZeroAreaLimit = 1e-6;  // on the smallest altitude
inline constexpr double ThinLimit = 0.005;     // smallest altitude over the longest side
}  // namespace health

// "Point 12", "Triangle 7".
std::string HealthEntityText(THealthEntityKind Kind, int Number);
// "N problems found" (no singular form).
std::string HealthSummaryText(int Count);

// What the check needs of a model file's header: its two offsets and the plan limits
// that every point and both offsets must lie within.
//
// The limits are the converter's input doubles, while a file with binary32 plan fields
// stores each point as its offset plus a binary32 difference, which may round up to half
// a binary32 step beyond a limit. With PlanAsBinary32 a point is compared as it is
// stored: outside only when its binary32 difference lies beyond the limit's own
// difference rounded the same way (rounding is monotonic, so a point the converter had
// within the limits always passes, and one beyond them by more than the rounding fails).
struct THealthLimits {
  double NorthingOffset = 0, EastingOffset = 0;
  double MinNorthing = 0, MaxNorthing = 0;
  double MinEasting = 0, MaxEasting = 0;
  bool PlanAsBinary32 = false;
};

// Emits the rows of the whole model in order and returns their number. The mesh's
// vertices and triangles carry the numbers.
int CheckModel(const THealthLimits& Limits, const TTriangleMesh& Mesh,
               THealthCheckReceiver& Receiver);
// The rows of the header offsets and the points outside the limits: the first part of
// CheckModel, for callers that check the triangles their own way.
int CheckLimits(const THealthLimits& Limits, const TTriangleMesh& Mesh,
                THealthCheckReceiver& Receiver);
// CheckLimits in two parts, for callers that read the vertices their own way: the rows
// of the header offsets, and whether a point lies outside the limits (its row follows).
int CheckHeaderOffsets(const THealthLimits& Limits, THealthCheckReceiver& Receiver);
inline bool OutsideLimits(const THealthLimits& Limits, double X, double Y) {
  if (!Limits.PlanAsBinary32)
    return X < Limits.MinEasting || X > Limits.MaxEasting || Y < Limits.MinNorthing ||
           Y > Limits.MaxNorthing;
  // The read point is its offset plus the stored binary32 value, so the difference
  // gives that value back; the limits' differences are rounded as the writer would.
  // Differences beyond binary32's range (a hostile header) become infinities, not an
  // undefined conversion.
  const auto Stored = [](double V, double Offset) {
    const double D = V - Offset;
    constexpr double Largest = std::numeric_limits<float>::max();
    constexpr float Infinity = std::numeric_limits<float>::infinity();
    return D > Largest ? Infinity : D < -Largest ? -Infinity : static_cast<float>(D);
  };
  const float E = Stored(X, Limits.EastingOffset), N = Stored(Y, Limits.NorthingOffset);
  return E < Stored(Limits.MinEasting, Limits.EastingOffset) ||
         E > Stored(Limits.MaxEasting, Limits.EastingOffset) ||
         N < Stored(Limits.MinNorthing, Limits.NorthingOffset) ||
         N > Stored(Limits.MaxNorthing, Limits.NorthingOffset);
}
// At most one row: the first test T fails. Returns whether a row was emitted.
bool CheckTriangle(TTriangle& T, THealthCheckReceiver& Receiver);

// The same tests in two steps, for callers that read a whole mesh at once. The first
// step reads a triangle, its corners and its neighbours' corner links, but no
// neighbour's far corner: that would be one more scattered read per side. The crossing
// tests then take each neighbour's turn bits, which the first pass over the list made
// for every triangle from its own corners. CheckTriangle is the two steps in one.
namespace health {
// Bit 2(j - 1): corners j, j + 1, j - 1 turn clockwise (IsClockwiseTurn); bit
// 2(j - 1) + 1: corners j + 1, j, j - 1 do.
std::uint8_t TurnBits(const TTriangle& T);
// The same from the corners' points, corner k at P[k - 1].
std::uint8_t TurnBits(const TPoint3D (&P)[3]);
// Everything but the crossing tests, packed: bits 0..1 a problem found on the
// triangle alone (1 duplicate vertex index, 2 duplicate vertex coordinates, 3 zero
// area), bit 2 thin, and four bits per side from bit 4: 0 no neighbour, 1..3 a
// neighbour problem (itself, duplicate, not sharing the points), 8 + b a crossing test
// against bit b of the neighbour's turn bits.
std::uint16_t FirstStep(const TTriangle& T);
// The same with the corners' points given (what T's corners hold, read elsewhere).
std::uint16_t FirstStep(const TTriangle& T, const TPoint3D (&P)[3]);
// The first problem, or nullptr. Own is TurnBits of the triangle; Neighbour[K - 1] the
// turn bits of its neighbour on side K, read only where side K has a crossing test.
const char* SecondStep(std::uint16_t First, std::uint8_t Own, const std::uint8_t Neighbour[3]);
// Whether side K (1..3) of a first step has a crossing test.
inline bool HasCrossingTest(std::uint16_t First, int K) { return (First >> (4 * K)) & 8; }
}  // namespace health

// A receiver that keeps the rows: for tests, benchmarks and simple callers.
class THealthCheckRows : public THealthCheckReceiver {
 public:
  struct TRow {
    std::string Entity;
    std::string Problem;
    TTriangle* Link;
  };
  void AddProblemRow(const std::string& Entity, const std::string& Problem) override {
    Rows.push_back(TRow{Entity, Problem, nullptr});
  }
  void AddEntityProblem(THealthEntityKind Kind, int Number, const std::string& Problem,
                        TTriangle* Triangle) override {
    Rows.push_back(
        TRow{HealthEntityText(Kind, Number), Problem, Kind == hekTriangle ? Triangle : nullptr});
  }
  std::vector<TRow> Rows;
};
