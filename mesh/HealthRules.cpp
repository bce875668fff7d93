#include "HealthRules.h"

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

// The first problem of T's neighbour links, or nullptr.
const char* NeighbourProblem(const TTriangle& T) {
  for (int K = 1; K <= 3; ++K) {
    const TTriangle* N = T.Neighbour(K);
    if (N == nullptr) continue;
    if (N == &T) return health::NeighbourIsItself;
    if (N == T.Neighbour(NextCorner(K))) return health::DuplicateNeighbours;
    const TTriVertex* Va = T.Vertex(K);
    const TTriVertex* Vb = T.Vertex(NextCorner(K));
    if (N->Vertex(N->CornerOf(Va)) != Va || N->Vertex(N->CornerOf(Vb)) != Vb)
      return health::NeighbourDoesNotSharePoints;
    if (T.OverlapsNeighbour(K)) return health::CrossingTriangles;
  }
  return nullptr;
}

const char* TriangleProblem(const TTriangle& T) {
  const TTriVertex* V1 = T.Vertex(1);
  const TTriVertex* V2 = T.Vertex(2);
  const TTriVertex* V3 = T.Vertex(3);
  if (V1 == V2 || V1 == V3 || V2 == V3) return health::DuplicateVertexIndex;
  const double Tol = health::DuplicateTolerance;
  if (V1->SameAs(V2, Tol) || V1->SameAs(V3, Tol) || V2->SameAs(V3, Tol))
    return health::DuplicateVertexCoordinates;
  int ShortSide, LongSide;
  double ShortLength, LongLength;
  T.SideLengths(ShortSide, LongSide, ShortLength, LongLength);
  // The smallest altitude. The longest side cannot be zero here: coinciding corners
  // were reported above.
  const double H = T.Area() / LongLength * 2;
  if (H < health::ZeroAreaLimit) return health::ZeroAreaTriangle;
  if (const char* P = NeighbourProblem(T)) return P;
  if (H / LongLength < health::ThinLimit) return health::ThinTriangle;
  return nullptr;
}
}  // namespace

bool CheckTriangle(TTriangle& T, THealthCheckReceiver& Receiver) {
  const char* Problem = TriangleProblem(T);
  if (Problem == nullptr) return false;
  Receiver.AddEntityProblem(hekTriangle, T.Number, Problem, &T);
  return true;
}

int CheckLimits(const THealthLimits& Limits, const TTriangleMesh& Mesh,
                THealthCheckReceiver& Receiver) {
  TCountingReceiver R(Receiver);
  const double MinN = Limits.MinNorthing, MaxN = Limits.MaxNorthing;
  const double MinE = Limits.MinEasting, MaxE = Limits.MaxEasting;
  if (Limits.NorthingOffset < MinN || Limits.NorthingOffset > MaxN)
    R.AddProblemRow("NorthingOffsetValue", health::OutsideHeaderLimits);
  if (Limits.EastingOffset < MinE || Limits.EastingOffset > MaxE)
    R.AddProblemRow("EastingOffsetValue", health::OutsideHeaderLimits);

  const TTriVertices& Vertices = Mesh.Vertices();
  const int NV = Vertices.Count();
  for (int i = 0; i < NV; ++i) {
    const TTriVertex* V = Vertices.Vertex(i);
    if (V->X < MinE || V->X > MaxE || V->Y < MinN || V->Y > MaxN)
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
