#include "TriStore.h"

#include "TriPrefetch.h"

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
  const TPoint3D P[3] = {FVertex[0]->AsPoint(), FVertex[1]->AsPoint(), FVertex[2]->AsPoint()};
  TriangleSideLengths(P, ShortestSide, LongestSide, ShortestLength, LongestLength);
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
  FIndexStage = BuildingBoxes;
  FIndexBuildFailed = false;
  auto Reached = [this](int Stage) {
    FIndexStage.store(Stage, std::memory_order_release);
    FIndexStage.notify_all();
  };
  FIndexBuilder = std::thread([this, Reached] {
    try {
      FIndex.Build(*FTriangles, [&] { Reached(BoxesBuilt); });
    } catch (...) {
      // Out of memory, most likely: built again, and reported, when it is asked for.
      FIndexBuildFailed = true;
    }
    Reached(IndexBuilt);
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
  if (!FIndex.Covers(X, Y)) return FindTriangleLinear(X, Y, Z);
  int P = -1;
  if (FIndexBuilder.joinable() && FIndexStage.load(std::memory_order_acquire) != IndexBuilt) {
    // While the index is being built: until its boxes are made, a list of up to a few
    // million triangles is scanned (sooner than waiting for them), a stretch at a time;
    // once they are, the rest of the list is looked up in the boxes (sooner than waiting
    // for the rest of the build). The answer is the same.
    constexpr int ScanRatherThanWait = 1 << 22, Stretch = 1 << 15;
    const int N = FTriangles->Count();
    int From = 0;
    if (N <= ScanRatherThanWait)
      for (; From < N && P < 0 && FIndexStage.load(std::memory_order_acquire) == BuildingBoxes;
           From += Stretch)
        P = ScanPositions(From, std::min(N, From + Stretch), X, Y);
    if (P < 0 && From < N) {
      int Stage = FIndexStage.load(std::memory_order_acquire);
      while (Stage == BuildingBoxes) {
        FIndexStage.wait(Stage, std::memory_order_acquire);
        Stage = FIndexStage.load(std::memory_order_acquire);
      }
      // Positions before From hold no triangle with the point.
      P = Stage == BoxesBuilt ? FIndex.FindPositionByBoxes(*FTriangles, X, Y, From)
                              : Index().FindPosition(*FTriangles, X, Y);
    }
  } else {
    P = Index().FindPosition(*FTriangles, X, Y);
  }
  if (P < 0) return nullptr;
  TTriangle* T = FTriangles->Triangle(P);
  Z = T->HeightAt(X, Y);
  return T;
}

TTriangle* TTriangleMesh::FindTriangleLinear(double X, double Y, double& Z) const {
  const int P = ScanPositions(0, FTriangles->Count(), X, Y);
  if (P < 0) return nullptr;
  TTriangle* T = FTriangles->Triangle(P);
  Z = T->HeightAt(X, Y);
  return T;
}

int TTriangleMesh::ScanPositions(int From, int Stop, double X, double Y) const {
  // The corners of a triangle lie anywhere in memory in a large model: ask for those of a
  // triangle some steps ahead, so the scan is not one cache miss after another.
  constexpr int Ahead = 12;
  const TTriangles& List = *FTriangles;
  for (int i = From; i < Stop; ++i) {
    PrefetchTrianglesAhead<TAhead::Corners, Ahead>(
        i, Stop, [&](int j) { return static_cast<const TTriangle*>(List.Items(j)); });
    const TTriangle* T = List.Triangle(i);
    if (T != nullptr && T->ContainsPoint(X, Y)) return i;
  }
  return -1;
}

void TTriangleMesh::TrianglesInRect(double MinX, double MinY, double MaxX, double MaxY,
                                    std::vector<int>& Positions) const {
  Index().PositionsInRect(*FTriangles, MinX, MinY, MaxX, MaxY, Positions);
}
