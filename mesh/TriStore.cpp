#include "TriStore.h"

void TTriVertex::UpdateExtents(double& MinX, double& MinY, double& MinZ, double& MaxX, double& MaxY,
                               double& MaxZ) const {
  if (X < MinX) MinX = X;
  if (Y < MinY) MinY = Y;
  if (Z < MinZ) MinZ = Z;
  if (X > MaxX) MaxX = X;
  if (Y > MaxY) MaxY = Y;
  if (Z > MaxZ) MaxZ = Z;
}

void TTriVertices::GetExtents(double& MinX, double& MinY, double& MinZ, double& MaxX, double& MaxY,
                              double& MaxZ) const {
  TExtents E;
  const int N = Count();
  for (int i = 0; i < N; ++i) {
    const TTriVertex* V = Vertex(i);
    E.Add(V->X, V->Y, V->Z);
  }
  E.Finish();
  MinX = E.MinX, MinY = E.MinY, MinZ = E.MinZ;
  MaxX = E.MaxX, MaxY = E.MaxY, MaxZ = E.MaxZ;
}

double TTriangle::Area() const {
  return TriangleArea3D(FVertex[0]->AsPoint(), FVertex[1]->AsPoint(), FVertex[2]->AsPoint());
}

void TTriangle::SideLengths(int& ShortestSide, int& LongestSide, double& ShortestLength,
                            double& LongestLength) const {
  ShortestSide = LongestSide = 1;
  ShortestLength = LongestLength = Distance3D(FVertex[0]->AsPoint(), FVertex[1]->AsPoint());
  for (int K = 2; K <= 3; ++K) {
    const double D = Distance3D(Vertex(K)->AsPoint(), Vertex(NextCorner(K))->AsPoint());
    if (D > LongestLength) {
      LongestLength = D;
      LongestSide = K;
    }
    if (D < ShortestLength) {
      ShortestLength = D;
      ShortestSide = K;
    }
  }
}

bool TTriangle::OverlapsNeighbour(int Side) const {
  const TTriangle* N = Neighbour(Side);
  if (N == nullptr) return false;
  const TTriVertex* Va = Vertex(Side);
  const TTriVertex* Vb = Vertex(NextCorner(Side));
  const TTriVertex* Vc = Vertex(PrevCorner(Side));
  const int J = N->SideOf(Va, Vb);
  const TTriVertex* Vd = N->Vertex(PrevCorner(J));
  const TPoint3D A = Va->AsPoint(), B = Vb->AsPoint();
  return IsClockwiseTurn(A, B, Vc->AsPoint()) == IsClockwiseTurn(A, B, Vd->AsPoint());
}

TTriangleMesh::TTriangleMesh()
    : TTriangleMesh(std::make_unique<TTriVertices>(), std::make_unique<TTriangles>()) {}

TTriangleMesh::TTriangleMesh(std::unique_ptr<TTriVertices> AVertices,
                             std::unique_ptr<TTriangles> ATriangles)
    : FVertices(std::move(AVertices)), FTriangles(std::move(ATriangles)) {}

TTriangleMesh::~TTriangleMesh() {
  AdoptIndex();
  FVertices.reset();
  FTriangles.reset();
}

void TTriangleMesh::Clear() {
  InvalidateIndex();  // after any background build has stopped
  FIndex.Reset();
  FTriangles->FreeAll();
  FVertices->FreeAll();
}

void TTriangleMesh::ExchangeContent(TTriangleMesh& Other) {
  AdoptIndex();
  Other.AdoptIndex();
  FVertices->Exchange(*Other.FVertices);
  FTriangles->Exchange(*Other.FTriangles);
  std::swap(FIndex, Other.FIndex);
  std::swap(FIndexValid, Other.FIndexValid);
}

void TTriangleMesh::BuildIndex() const {
  AdoptIndex();
  FIndex.Build(*FTriangles);
  FIndexValid = true;
}

void TTriangleMesh::BuildIndexInBackground() {
  AdoptIndex();
  if (FIndexValid && FIndex.Count() == FTriangles->Count()) return;
  FIndexValid = false;
  FIndexBuilt = false;
  FIndexBuildFailed = false;
  FIndexBuilder = std::thread([this] {
    try {
      FIndex.Build(*FTriangles);
    } catch (...) {
      // Out of memory, most likely: built again, and reported, when it is asked for.
      FIndexBuildFailed = true;
    }
    FIndexBuilt.store(true, std::memory_order_release);
  });
}

void TTriangleMesh::AdoptIndex() const {
  if (!FIndexBuilder.joinable()) return;
  FIndexBuilder.join();
  FIndexValid = !FIndexBuildFailed;
  if (FIndexBuildFailed) FIndex.Reset();
}

const TTriangleIndex& TTriangleMesh::Index() const {
  AdoptIndex();
  if (!FIndexValid || FIndex.Count() != FTriangles->Count()) BuildIndex();
  return FIndex;
}

TTriangle* TTriangleMesh::FindTriangle(double X, double Y, double& Z) const {
  // While the index is being built, a scan of a list of up to a few million triangles
  // (some milliseconds) answers sooner than waiting for it; the answer is the same.
  constexpr int ScanRatherThanWait = 1 << 22;
  if (FIndexBuilder.joinable() && !FIndexBuilt.load(std::memory_order_acquire) &&
      FTriangles->Count() <= ScanRatherThanWait)
    return FindTriangleLinear(X, Y, Z);
  const TTriangleIndex& Ix = Index();
  if (!Ix.Covers(X, Y)) return FindTriangleLinear(X, Y, Z);
  const int P = Ix.FindPosition(*FTriangles, X, Y);
  if (P < 0) return nullptr;
  TTriangle* T = FTriangles->Triangle(P);
  Z = T->HeightAt(X, Y);
  return T;
}

TTriangle* TTriangleMesh::FindTriangleLinear(double X, double Y, double& Z) const {
  const int N = FTriangles->Count();
  // The corners of a triangle lie anywhere in memory in a large model: ask for those of a
  // triangle some steps ahead, so the scan is not one cache miss after another.
  constexpr int Ahead = 12;
  const TTriangles& List = *FTriangles;
  for (int i = 0; i < N; ++i) {
    if (i + Ahead < N)
      if (const auto* Next = static_cast<const TTriangle*>(List.Items(i + Ahead)))
        for (int k = 1; k <= 3; ++k) __builtin_prefetch(Next->Vertex(k));
    TTriangle* T = List.Triangle(i);
    if (T != nullptr && T->ContainsPoint(X, Y)) {
      Z = T->HeightAt(X, Y);
      return T;
    }
  }
  return nullptr;
}

void TTriangleMesh::TrianglesInRect(double MinX, double MinY, double MaxX, double MaxY,
                                    std::vector<int>& Positions) const {
  Index().PositionsInRect(*FTriangles, MinX, MinY, MaxX, MaxY, Positions);
}
