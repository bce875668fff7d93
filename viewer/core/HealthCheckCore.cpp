#include "HealthCheckCore.h"

#include "KVXModelCheck.h"
#include "TINModel.h"
#include "TriStore.h"
#include "TriangleLink.h"

namespace {
constexpr int GrowBy = 5;
}

THealthCheckCore::THealthCheckCore(TToolWindowEvents& Events) : FEvents(Events) {
  FRows.resize(2);
  FRows[0] = TRow{"Entity", "Problem", -1};
}

void THealthCheckCore::CheckModel(const TKVXFileHeader& Header, const TTriangleMesh& Model) {
  FProblemCount = 0;
  FNextRow = 1;
  FRows.resize(1);
  FRows.resize(2);  // a fresh empty row: nothing of the earlier run is left
  FModel = &Model;
  FFindings.clear();
  ::CheckModel(Header, Model, *this);
  FSummary = HealthSummaryText(FProblemCount);
}

void THealthCheckCore::AddProblemRow(const std::string& Entity, const std::string& Problem) {
  if (FNextRow >= RowCount()) FRows.resize(FNextRow + GrowBy);
  TRow& R = FRows[FNextRow];
  R.Entity = Entity;
  R.Problem = Problem;
  R.Link = -1;
  ++FNextRow;
  ++FProblemCount;
}

void THealthCheckCore::AddEntityProblem(THealthEntityKind Kind, int Number,
                                        const std::string& Problem, TTriangle* Triangle) {
  AddProblemRow(HealthEntityText(Kind, Number), Problem);
  if (Kind == hekTriangle && FModel) FRows[FNextRow - 1].Link = TrianglePosition(*FModel, Triangle);
}

TTriangle* THealthCheckCore::RowTriangle(int Index) const {
  if (Index < 1 || Index >= RowCount() || FModel == nullptr) return nullptr;
  return TriangleAt(*FModel, FRows[Index].Link);
}

void THealthCheckCore::StringGridClick(int Row) {
  TTriangle* T = RowTriangle(Row);
  if (T && FEvents.OnSelectTriangle) FEvents.OnSelectTriangle(T);
}

void THealthCheckCore::StringGridDblClick() {
  if (FEvents.OnZoomToTriangle) FEvents.OnZoomToTriangle();
}

void THealthCheckCore::AddFindings(std::vector<TModelFinding> Findings) {
  const int Count = FModel ? FModel->Triangles().Count() : 0;
  for (const TModelFinding& F : Findings) {
    if (FNextRow >= RowCount()) FRows.resize(FNextRow + GrowBy);
    TRow& R = FRows[FNextRow++];
    R.Entity = F.Triangle ? HealthEntityText(hekTriangle, F.Triangle)
               : F.Vertex ? HealthEntityText(hekPoint, F.Vertex)
                          : std::string("Model");
    R.Problem = F.KindText + ": " + F.Detail;
    R.Link = F.Triangle >= 1 && F.Triangle <= Count ? F.Triangle - 1 : -1;
  }
  FFindings.insert(FFindings.end(), std::make_move_iterator(Findings.begin()),
                   std::make_move_iterator(Findings.end()));
}

std::unique_ptr<TModelCheckCopy> CopyForModelCheck(const TKelvaneTINModel& Model) {
  auto C = std::make_unique<TModelCheckCopy>();
  const TTriVertices& SV = Model.Vertices();
  const TTriangles& ST = Model.Triangles();
  TTriVertices& V = C->Mesh.Vertices();
  TTriangles& T = C->Mesh.Triangles();
  V.SetCapacity(SV.Count());
  for (int i = 0; i < SV.Count(); ++i) {
    const TTriVertex& S = *SV.Vertex(i);
    auto* N = new TTriVertex(S.X, S.Y, S.Z);
    N->Number = i + 1;
    V.Add(N);
  }
  T.SetCapacity(ST.Count());
  for (int i = 0; i < ST.Count(); ++i) {
    auto* N = new TTriangle();
    N->Number = i + 1;
    T.Add(N);
  }
  // The loader numbers vertices and triangles by list position.
  for (int i = 0; i < ST.Count(); ++i) {
    const TTriangle& S = *ST.Triangle(i);
    TTriangle& N = *T.Triangle(i);
    for (int K = 1; K <= 3; ++K) {
      N.SetVertex(K, V.Vertex(S.Vertex(K)->Number - 1));
      if (const TTriangle* B = S.Neighbour(K)) N.SetNeighbour(K, T.Triangle(B->Number - 1));
    }
  }
  C->Input = ModelCheckInputOf(Model);
  return C;
}
