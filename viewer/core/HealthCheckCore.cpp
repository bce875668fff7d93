/*
 * Collects the problems found in a model as grid rows and, in parallel, as findings for the
 * report. A check resets the state, sets FModel and then runs the rules, which call back into
 * AddProblemRow and AddEntityProblem; both go through AddRow, which fills the row at FNextRow.
 * AddFindings appends further rows afterwards, so it must follow the check or TakeRules, as these
 * clear FFindings. Clicks go the other way, from a row's link through the model to the events.
 */
#include "HealthCheckCore.h"

#include <algorithm>
#include <cctype>
#include <cstddef>

#include "TINModel.h"
#include "TriangleLink.h"

namespace {
constexpr int GrowBy = 5;

// End must be given in lower case, since only Name's characters are lowered. The cast to unsigned
// char keeps std::tolower defined for bytes above 127.
bool EndsWithNoCase(const std::string& Name, const std::string& End) {
  if (Name.size() <= End.size()) return false;  // ".pdf" alone is no name with a suffix
  return std::equal(
      End.begin(), End.end(), Name.end() - static_cast<std::ptrdiff_t>(End.size()),
      [](char Lower, char C) { return std::tolower(static_cast<unsigned char>(C)) == Lower; });
}
}  // namespace

// "Site.CSV" stays as it is and gives Csv even when Pdf was chosen; "site.txt" with Pdf becomes
// "site.txt.pdf".
TReportFormat ReportFileName(std::string& Name, TReportFormat Chosen) {
  if (EndsWithNoCase(Name, ".csv")) return TReportFormat::Csv;
  if (EndsWithNoCase(Name, ".pdf")) return TReportFormat::Pdf;
  Name += Chosen == TReportFormat::Pdf ? ".pdf" : ".csv";
  return Chosen;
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
  // Set before the rules run, because their callbacks need the model for links and findings.
  FModel = &Model;
  FFindings.clear();
  FRuleFindings.clear();
  ::CheckModel(Header, Model, *this);
  FSummary = HealthSummaryText(FProblemCount);
}

bool THealthCheckCore::CheckModel(const TKVXFileHeader& Header, const TTriangleMesh& Model,
                                  const TModelCheckControl& Control) {
  FProblemCount = 0;
  FNextRow = 1;
  FRows.resize(1);
  FRows.resize(2);
  FModel = &Model;
  FFindings.clear();
  FRuleFindings.clear();
  // ::CheckModel's rows in its order, in steps that can be stopped between them.
  CheckLimits(HealthLimitsOf(Header), Model, *this);
  const TTriangles& List = Model.Triangles();
  const int Count = List.Count();
  // 16384 triangles between looks at the cancel flag. With 40000 triangles the progress reported
  // is 0, 40 and 81; 100 is not reported, as First stays below Count.
  constexpr int Step = 1 << 14;
  for (int First = 0; First < Count; First += Step) {
    if (Control.Cancel && Control.Cancel->load(std::memory_order_relaxed)) return false;
    if (Control.OnProgress) Control.OnProgress(static_cast<int>(100.0 * First / Count));
    const int Stop = std::min(Count, First + Step);
    for (int i = First; i < Stop; ++i) CheckTriangle(*List.Triangle(i), *this);
  }
  // Catches a cancel that came during the last step, so true means the flag was still clear after
  // every triangle was checked.
  if (Control.Cancel && Control.Cancel->load(std::memory_order_relaxed)) return false;
  FSummary = HealthSummaryText(FProblemCount);
  return true;
}

void THealthCheckCore::TakeRules(THealthCheckCore& From) {
  FRows = std::move(From.FRows);
  FProblemCount = From.FProblemCount;
  FNextRow = From.FNextRow;
  FSummary = std::move(From.FSummary);
  // Only the pointer is handed over, so the model must outlive its use by this core.
  FModel = From.FModel;
  FFindings.clear();
  FRuleFindings = std::move(From.FRuleFindings);
  From.FRuleFindings.clear();
  // A moved-from vector has unspecified content, so the header row and the empty row are built
  // anew.
  From.FRows.assign(2, TRow{});
  From.FRows[0] = TRow{"Entity", "Problem", -1};
  From.FProblemCount = 0;
  From.FNextRow = 1;
  From.FModel = nullptr;
}

void THealthCheckCore::AddProblemRow(const std::string& Entity, const std::string& Problem) {
  AddRow(Entity, Problem);
  if (FModel) THealthFindingReceiver(*FModel, FRuleFindings).AddProblemRow(Entity, Problem);
}

void THealthCheckCore::AddRow(const std::string& Entity, const std::string& Problem) {
  // Two rows hold one problem; the second grows the grid to 7 rows and the seventh to 12.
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
  AddRow(HealthEntityText(Kind, Number), Problem);
  if (!FModel) return;
  // AddRow has already advanced FNextRow, so the row just written is the one before it.
  if (Kind == hekTriangle) FRows[FNextRow - 1].Link = TrianglePosition(*FModel, Triangle);
  THealthFindingReceiver(*FModel, FRuleFindings).AddEntityProblem(Kind, Number, Problem, Triangle);
}

TTriangle* THealthCheckCore::RowTriangle(int Index) const {
  // Row 0 is the header and is refused like an index past the end.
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
    // Numbers count from 1 and positions from 0: triangle 7 links to position 6, provided the
    // model has at least 7 triangles.
    R.Link = F.Triangle >= 1 && F.Triangle <= Count ? F.Triangle - 1 : -1;
    ++FProblemCount;
  }
  FSummary = HealthSummaryText(FProblemCount);
  // The findings are moved out only now, after the loop above has read them.
  FFindings.insert(FFindings.end(), std::make_move_iterator(Findings.begin()),
                   std::make_move_iterator(Findings.end()));
}

std::vector<TModelFinding> THealthCheckCore::AllFindings() const {
  std::vector<TModelFinding> All = FRuleFindings;
  All.insert(All.end(), FFindings.begin(), FFindings.end());
  return All;
}
