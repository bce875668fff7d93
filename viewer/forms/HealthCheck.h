// The health check window: the summary "N problems found" and a grid with one row per
// problem of the loaded model. A click on a triangle's row selects it through the main
// window, a double click zooms to it. A thin shell over THealthCheckCore: the grid is a
// view straight onto the core's rows, so a refill costs one model reset, not a relayout
// per row.
//
// The whole-model check runs after the rules on a worker thread, over a private copy of
// the model: progress shows in the window, Cancel stops it, and its findings join the
// grid on the window's thread when done. Save report writes them (and the rules' rows)
// as CSV, or as a one-page PDF with an overview map.
#pragma once

#include <atomic>
#include <memory>
#include <thread>

#include "HealthCheckCore.h"
#include "ToolLinks.h"
#include "ToolWindow.h"

class QLabel;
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
  TToolWindowEvents& Events() override { return ToolEvents(); }
  void SetVisible(bool Visible) override { setVisible(Visible); }
  bool IsVisible() const override { return isVisible(); }

  const THealthCheckCore& Core() const { return FCore; }
  // Grid rows including the header row, and the text of a cell (column, row); row 0 is
  // the header row.
  int RowCount() const { return FCore.RowCount(); }
  QString Cells(int Col, int Row) const;

  // Waits for the whole-model check to finish (or be cancelled): for tests and callers
  // that need the findings now.
  void WaitForModelCheck();
  bool ModelCheckRunning() const { return FWorker.joinable() && !FDone; }
  void CancelModelCheck();
  // Writes the report: CSV unless the name ends in ".pdf". Raises on failure; the target
  // is replaced only by a complete file.
  void SaveReport(const QString& FileName) const;

  TResLabel* lblSummary;
  QTableView* StringGrid;
  QLabel* lblFindings;
  QPushButton* btnCancel;
  QPushButton* btnSaveReport;

 protected:
  void resizeEvent(QResizeEvent* Event) override;

 private:
  void CreateComponents();
  void StringGridClick(int Row) { FCore.StringGridClick(Row); }
  void StringGridDblClick() { FCore.StringGridDblClick(); }

  void StartModelCheck(TKelvaneTINModel& Model);
  void StopWorker();
  void ModelCheckDone(int Generation, bool Completed, std::vector<TModelFinding> Findings);
  void SaveReportClick();

  THealthCheckCore FCore;
  TProblemGridModel* FGridModel;
  std::thread FWorker;
  std::atomic<bool> FCancel{false}, FDone{true};
  int FGeneration = 0;
  std::vector<TModelFinding> FRuleFindings;           // the rules' rows, for the report
  double FMinX = 0, FMinY = 0, FMaxX = 0, FMaxY = 0;  // the model's plan extent
};
