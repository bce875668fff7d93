#include "HealthCheckCore.h"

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
