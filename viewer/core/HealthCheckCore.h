// The behaviour of the health check window without any widget: it receives the rows of
// the mesh health check (HealthRules.h) into the grid's rows, keeps the summary, and
// turns a click on a triangle row into a request to the main window.
//
// Grid rows are numbered as shown: row 0 is the header row ("Entity", "Problem"), the
// problems start at row 1, and the grid grows by 5 rows whenever it is full, so the rows
// after the last problem are empty.
//
// Links: a triangle row keeps the triangle's list position in the model examined, and
// a click resolves it against that model's current list; no row can reach a triangle of
// a cleared model. The model is not owned.
#pragma once

#include <string>
#include <vector>

#include "HealthRules.h"
#include "ModelCheck.h"
#include "ToolLinks.h"

class TTriangleMesh;

// The formats of the saved report, in the order the save dialog lists them.
enum class TReportFormat { Csv, Pdf };
// The name a report is saved under and its format, from the name typed and the type
// chosen in the dialog: a name that ends in a report's extension (".csv", ".pdf", in any
// case) keeps it, and that decides, as File > Export does with its types; any other name
// takes the chosen type and gets its extension added.
TReportFormat ReportFileName(std::string& Name, TReportFormat Chosen);

class THealthCheckCore : public THealthCheckReceiver {
 public:
  struct TRow {
    std::string Entity, Problem;
    int Link = -1;  // list position of the triangle, -1 for none
  };

  explicit THealthCheckCore(TToolWindowEvents& Events);
  THealthCheckCore(const THealthCheckCore&) = delete;
  THealthCheckCore& operator=(const THealthCheckCore&) = delete;

  // Empties the grid (header row and one empty row), runs the rules on the model and
  // sets the summary.
  void CheckModel(const TKVXFileHeader& Header, const TTriangleMesh& Model);
  // The same on any thread, with progress and an early stop (Control's): returns false
  // when cancelled, the rows so far then being incomplete. The header is read once.
  bool CheckModel(const TKVXFileHeader& Header, const TTriangleMesh& Model,
                  const TModelCheckControl& Control);
  // Takes over the rows, count, summary and model of a core filled on another thread
  // (which is left empty), with its rule findings; the whole-model findings go. This
  // core keeps its events.
  void TakeRules(THealthCheckCore& From);

  // The rules' way in.
  void AddProblemRow(const std::string& Entity, const std::string& Problem) override;
  void AddEntityProblem(THealthEntityKind Kind, int Number, const std::string& Problem,
                        TTriangle* Triangle) override;

  // The whole-model check's findings as further rows after the rules' rows ("Triangle 7",
  // "Plan overlap: overlaps triangle 9 in plan"), linked like them. They are problems like
  // the rules' rows: the count and the summary take them in, so that the window shows one
  // number, the one `kvx check` gives for the same model.
  void AddFindings(std::vector<TModelFinding> Findings);
  const std::vector<TModelFinding>& Findings() const { return FFindings; }
  // The rules' rows of the last CheckModel as findings (for the report), made from the
  // same run that filled the grid.
  const std::vector<TModelFinding>& RuleFindings() const { return FRuleFindings; }
  // Every row as a finding, in grid order: the rules' rows, then the whole-model check's;
  // what the report holds and what `kvx check` lists.
  std::vector<TModelFinding> AllFindings() const;
  // The count by kind of AllFindings, as `kvx check` ends ("3 findings: ...").
  std::string FindingsSummary() const { return FindingsSummaryText(AllFindings()); }

  // A click on grid row Row: selects its triangle, if it has one.
  void StringGridClick(int Row);
  // A double click: zoom to the selected triangle (the first click selected it).
  void StringGridDblClick();

  int RowCount() const { return static_cast<int>(FRows.size()); }
  const TRow& Row(int Index) const { return FRows[Index]; }
  // The triangle of row Index, or nullptr (no link, or the model no longer has it).
  TTriangle* RowTriangle(int Index) const;
  int ProblemCount() const { return FProblemCount; }
  int NextRow() const { return FNextRow; }
  const std::string& SummaryText() const { return FSummary; }

 private:
  void AddRow(const std::string& Entity, const std::string& Problem);

  TToolWindowEvents& FEvents;
  const TTriangleMesh* FModel = nullptr;
  std::vector<TRow> FRows;
  int FProblemCount = 0;
  int FNextRow = 1;
  std::string FSummary;
  std::vector<TModelFinding> FFindings;
  std::vector<TModelFinding> FRuleFindings;
};
