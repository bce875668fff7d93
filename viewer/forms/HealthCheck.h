// The health check window: the summary "N problems found" and a grid with one row per
// problem of the loaded model. A click on a triangle's row selects it through the main
// window, a double click zooms to it. A thin shell over THealthCheckCore: the grid is a
// view straight onto the core's rows, so a refill costs one model reset, not a relayout
// per row.
#pragma once

#include "HealthCheckCore.h"
#include "ToolLinks.h"
#include "ToolWindow.h"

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

  TResLabel* lblSummary;
  QTableView* StringGrid;

 protected:
  void resizeEvent(QResizeEvent* Event) override;

 private:
  void CreateComponents();
  void StringGridClick(int Row) { FCore.StringGridClick(Row); }
  void StringGridDblClick() { FCore.StringGridDblClick(); }

  THealthCheckCore FCore;
  TProblemGridModel* FGridModel;
};
