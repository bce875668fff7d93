// The health check window: the summary "N problems found" and a grid with one row per
// problem of the loaded model. A click on a triangle's row selects it through the main
// window, a double click zooms to it. A thin shell over THealthCheckCore: the grid is a
// view straight onto the core's rows, so a refill costs one model reset, not a relayout
// per row.
//
// The whole-model check runs on a worker thread that reads the shown model itself (the
// main window stops it, through ModelChanging, before the model is refilled): it starts
// once the window is visible, runs once per model, shows its progress in the window,
// Cancel stops it, and its findings join the grid on the window's thread when done; the
// summary then counts them too, and the line beside it names the kinds of all the rows,
// as `kvx check` does for the same model.
// CheckShownModel runs the rules on such a worker too and fills the grid when they are
// done. Save report writes the findings (and the rules' rows) as CSV, or as a one-page
// PDF with an overview map.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include "HealthCheckCore.h"
#include "ToolLinks.h"
#include "ToolWindow.h"

class QLabel;
class QPainter;
class QRectF;
class QPushButton;
class QTableView;
class TProblemGridModel;
class TResLabel;

class TfrmHealthCheck : public TToolWindow, public IHealthCheck {
  Q_OBJECT
 public:
  explicit TfrmHealthCheck(QWidget* MainWindow);
  ~TfrmHealthCheck() override;

  void CheckModel(TKelvaneTINModel& Model) override;
  void CheckShownModel(TKelvaneTINModel& Model) override;
  void ModelChanging() override { StopWorker(); }
  int CheckPercent() const override;
  void CancelCheck() override { CancelModelCheck(); }
  TToolWindowEvents& Events() override { return ToolEvents(); }
  void SetVisible(bool Visible) override { setVisible(Visible); }
  bool IsVisible() const override { return isVisible(); }

  const THealthCheckCore& Core() const { return FCore; }
  // Grid rows including the header row, and the text of a cell (column, row); row 0 is
  // the header row.
  int RowCount() const { return FCore.RowCount(); }
  QString Cells(int Col, int Row) const;

  // Waits for the rules and the whole-model check of the model to finish (or be
  // cancelled), starting the latter if it has not run: for tests and callers that need
  // the findings now.
  void WaitForModelCheck();
  bool ModelCheckRunning() const { return FWorker.joinable() && !FDone; }
  // A check runs, or its result is still to be taken in by the window's thread.
  bool Checking() const { return FWorker.joinable(); }
  void CancelModelCheck();
  // Writes the report: CSV unless the name ends in ".pdf". Raises on failure; the target
  // is replaced only by a complete file. Save report... names the file by ReportFileName
  // first, so that the type chosen in its dialog decides.
  void SaveReport(const QString& FileName) const;
  // The PDF's overview map in Map: the model's outline (its sides without a neighbour)
  // and over it a circle where each finding lies.
  static void DrawOverviewMap(QPainter& P, const QRectF& Map, const TTriangleMesh* Model,
                              const std::vector<TModelFinding>& Findings);
  // Stands in for the save dialog when set (tests): the name as typed and the type
  // chosen; false for Cancel.
  std::function<bool(QString& FileName, QString& Filter)> RunSaveReportDialog;

  TResLabel* lblSummary;
  QTableView* StringGrid;
  QLabel* lblFindings;
  QPushButton* btnCancel;
  QPushButton* btnRun;  // in place of Cancel after a cancelled check: runs it again
  QPushButton* btnSaveReport;
  // Called on the worker at each progress report with the mesh it reads; tests hold or
  // inspect a running check through it.
  std::function<void(const TTriangleMesh&)> OnCheckStep;
  bool CancelRequested() const { return FCancel; }

 protected:
  void resizeEvent(QResizeEvent* Event) override;
  void showEvent(QShowEvent* Event) override;

 private:
  void CreateComponents();
  void StringGridClick(int Row) { FCore.StringGridClick(Row); }
  void StringGridDblClick() { FCore.StringGridDblClick(); }

  struct TRulesRun;
  // Runs Work on the worker (any earlier check stopped first); Done gets whether it
  // completed, on the window's thread, unless a newer check or a refill came between.
  // Progress goes to Show on the window's thread.
  void Launch(std::function<bool(const TModelCheckControl&)> Work,
              std::function<void(bool Completed)> Done, std::function<void(int)> Show);
  void StartRules();
  void RulesDone(bool Completed, TRulesRun& Run);
  void StartModelCheck();
  // Starts the whole-model check if the window is visible and the model has none yet.
  void StartModelCheckIfShown();
  void StopWorker();
  void ModelCheckDone(bool Completed, std::vector<TModelFinding> Findings);
  void ShowCancelled(bool Cancelled);
  void RunAgain();
  void SaveReportClick();

  THealthCheckCore FCore;
  TProblemGridModel* FGridModel;
  TKelvaneTINModel* FModel = nullptr;  // the model checked; not owned
  std::thread FWorker;
  std::atomic<bool> FCancel{false}, FDone{true};
  std::atomic<int> FPercent{0};
  int FGeneration = 0;
  // This model's state: rules still on the worker, or cancelled; whole-model check done
  // or cancelled.
  bool FRulesPending = false, FRulesCancelled = false;
  bool FModelChecked = false, FModelCheckCancelled = false;
};
