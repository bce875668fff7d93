#include "HealthRules.h"

#include <algorithm>
#include <cmath>

std::string HealthEntityText(THealthEntityKind Kind, int Number) {
  return std::string(Kind == hekTriangle ? "Triangle " : "Point ") + std::to_string(Number);
}

std::string HealthSummaryText(int Count) { return std::to_string(Count) + " problems found"; }

namespace {
// Counts the rows on their way to the real receiver.
class TCountingReceiver : public THealthCheckReceiver {
 public:
  explicit TCountingReceiver(THealthCheckReceiver& Target) : FTarget(Target) {}
  void AddProblemRow(const std::string& Entity, const std::string& Problem) override {
    ++Count;
    FTarget.AddProblemRow(Entity, Problem);
  }
  void AddEntityProblem(THealthEntityKind Kind, int Number, const std::string& Problem,
                        TTriangle* Triangle) override {
    ++Count;
    FTarget.AddEntityProblem(Kind, Number, Problem, Triangle);
  }
  int Count = 0;

 private:
  THealthCheckReceiver& FTarget;
};

constexpr const char* LocalProblems[] = {nullptr, health::DuplicateVertexIndex,
                                         health::DuplicateVertexCoordinates,
                                         health::ZeroAreaTriangle};
constexpr const char* NeighbourProblems[] = {nullptr, health::NeighbourIsItself,
                                             health::DuplicateNeighbours,
                                             health::NeighbourDoesNotSharePoints};

// The four bits of side K's neighbour tests (see FirstStep).
unsigned NeighbourCode(const TTriangle& T, int K) {
  const TTriangle* N = T.Neighbour(K);
  if (N == nullptr) return 0;
  if (N == &T) return 1;
  if (N == T.Neighbour(NextCorner(K))) return 2;
  const TTriVertex* Va = T.Vertex(K);
  const TTriVertex* Vb = T.Vertex(NextCorner(K));
  const int C = N->CornerOf(Va);
  if (N->Vertex(C) != Va || N->Vertex(N->CornerOf(Vb)) != Vb) return 3;
  // N's side J holds Va and Vb (as TTriangle::SideOf finds it), in the same order as
  // on T or reversed; T's side and N's far corner turn as that bit of N's turn bits says.
  const bool Same = Vb == N->Vertex(NextCorner(C));
  const int J = Same ? C : PrevCorner(C);
  return 8 + 2 * unsigned(J - 1) + (Same ? 0 : 1);
}

void CornerPoints(const TTriangle& T, TPoint3D (&P)[3]) {
  for (int K = 0; K < 3; ++K) P[K] = T.Vertex(K + 1)->AsPoint();
}
}  // namespace

std::uint8_t health::TurnBits(const TPoint3D (&P)[3]) {
  std::uint8_t Bits = 0;
  for (int J = 0; J < 3; ++J) {
    const TPoint3D &A = P[J], &B = P[(J + 1) % 3], &C = P[(J + 2) % 3];
    Bits |= static_cast<std::uint8_t>((IsClockwiseTurn(A, B, C) ? 1 : 0) << (2 * J));
    Bits |= static_cast<std::uint8_t>((IsClockwiseTurn(B, A, C) ? 1 : 0) << (2 * J + 1));
  }
  return Bits;
}

std::uint8_t health::TurnBits(const TTriangle& T) {
  TPoint3D P[3];
  CornerPoints(T, P);
  return TurnBits(P);
}

std::uint16_t health::FirstStep(const TTriangle& T, const TPoint3D (&P)[3]) {
  if (T.Vertex(1) == T.Vertex(2) || T.Vertex(1) == T.Vertex(3) || T.Vertex(2) == T.Vertex(3))
    return 1;
  // The sides' squared lengths, which NearPoints and TriangleSideLengths start from.
  const double S01 = SquaredDistance3D(P[0], P[1]), S12 = SquaredDistance3D(P[1], P[2]),
               S20 = SquaredDistance3D(P[2], P[0]);
  // NearPoints, as TTriVertex::SameAs: the same vertex was ruled out above.
  const double Tol = health::DuplicateTolerance;
  if (S01 <= Tol || S20 <= Tol || S12 <= Tol) return 2;
  // The longest side, as TriangleSideLengths finds it: a square root is correctly
  // rounded and never decreases, so the root of the largest square is the largest root.
  const double LongLength = std::sqrt(std::max({S01, S12, S20}));
  // The smallest altitude. The longest side cannot be zero here: coinciding corners
  // were reported above.
  const double H = TriangleArea3D(P[0], P[1], P[2]) / LongLength * 2;
  if (H < health::ZeroAreaLimit) return 3;
  unsigned First = H / LongLength < health::ThinLimit ? 4 : 0;
  for (int K = 1; K <= 3; ++K) First |= NeighbourCode(T, K) << (4 * K);
  return static_cast<std::uint16_t>(First);
}

std::uint16_t health::FirstStep(const TTriangle& T) {
  TPoint3D P[3];
  CornerPoints(T, P);
  return FirstStep(T, P);
}

const char* health::SecondStep(std::uint16_t First, std::uint8_t Own,
                               const std::uint8_t Neighbour[3]) {
  if (First & 3) return LocalProblems[First & 3];
  for (int K = 1; K <= 3; ++K) {
    const unsigned Code = (First >> (4 * K)) & 15;
    if (Code == 0) continue;
    if (Code < 8) return NeighbourProblems[Code];
    // The neighbour lies on the same side of the shared side as T's opposite corner.
    if ((Own >> (2 * (K - 1)) & 1) == (Neighbour[K - 1] >> (Code - 8) & 1))
      return health::CrossingTriangles;
  }
  return First & 4 ? health::ThinTriangle : nullptr;
}

namespace {
const char* TriangleProblem(const TTriangle& T) {
  const std::uint16_t First = health::FirstStep(T);
  std::uint8_t Neighbour[3] = {0, 0, 0};
  for (int K = 1; K <= 3; ++K)
    if (health::HasCrossingTest(First, K)) Neighbour[K - 1] = health::TurnBits(*T.Neighbour(K));
  return health::SecondStep(First, health::TurnBits(T), Neighbour);
}
}  // namespace

bool CheckTriangle(TTriangle& T, THealthCheckReceiver& Receiver) {
  const char* Problem = TriangleProblem(T);
  if (Problem == nullptr) return false;
  Receiver.AddEntityProblem(hekTriangle, T.Number, Problem, &T);
  return true;
}

int CheckHeaderOffsets(const THealthLimits& Limits, THealthCheckReceiver& Receiver) {
  TCountingReceiver R(Receiver);
  const double MinN = Limits.MinNorthing, MaxN = Limits.MaxNorthing;
  const double MinE = Limits.MinEasting, MaxE = Limits.MaxEasting;
  if (Limits.NorthingOffset < MinN || Limits.NorthingOffset > MaxN)
    R.AddProblemRow("NorthingOffsetValue", health::OutsideHeaderLimits);
  if (Limits.EastingOffset < MinE || Limits.EastingOffset > MaxE)
    R.AddProblemRow("EastingOffsetValue", health::OutsideHeaderLimits);
  return R.Count;
}

int CheckLimits(const THealthLimits& Limits, const TTriangleMesh& Mesh,
                THealthCheckReceiver& Receiver) {
  TCountingReceiver R(Receiver);
  CheckHeaderOffsets(Limits, R);
  const TTriVertices& Vertices = Mesh.Vertices();
  const int NV = Vertices.Count();
  for (int i = 0; i < NV; ++i) {
    const TTriVertex* V = Vertices.Vertex(i);
    if (OutsideLimits(Limits, V->X, V->Y))
      R.AddEntityProblem(hekPoint, V->Number, health::CoordinatesOutsideLimits, nullptr);
  }
  return R.Count;
}

int CheckModel(const THealthLimits& Limits, const TTriangleMesh& Mesh,
               THealthCheckReceiver& Receiver) {
  TCountingReceiver R(Receiver);
  CheckLimits(Limits, Mesh, R);
  const TTriangles& Triangles = Mesh.Triangles();
  const int NT = Triangles.Count();
  for (int i = 0; i < NT; ++i) CheckTriangle(*Triangles.Triangle(i), R);
  return R.Count;
}
