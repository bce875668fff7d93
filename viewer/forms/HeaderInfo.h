// The file header window: every field of the loaded file's header record as a name and
// a value, one row per field, under a "Field" / "Value" header control whose dragged
// dividers resize the grid's columns. Centred on the main window whenever it is shown.
// A thin shell over THeaderInfoCore.
#pragma once

#include "HeaderInfoCore.h"
#include "ToolLinks.h"
#include "ToolWindow.h"

class QHeaderView;
class QTableWidget;

class TfrmHeaderInfo : public TToolWindow, public IHeaderInfo {
  Q_OBJECT
 public:
  explicit TfrmHeaderInfo(QWidget* MainWindow);

  void ShowHeader(const TKVXFileHeader& Header) override;
  TToolWindowEvents& Events() override { return ToolEvents(); }
  void SetVisible(bool Visible) override { setVisible(Visible); }
  bool IsVisible() const override { return isVisible(); }

  const THeaderInfoCore& Core() const { return FCore; }
  // The text of a grid cell (column, row).
  QString Cells(int Col, int Row) const;

  QHeaderView* HeaderControl1;
  QTableWidget* StringGrid;

 protected:
  void showEvent(QShowEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;

 private:
  void CreateComponents();
  void HeaderControl1SectionTrack();

  THeaderInfoCore FCore;
};
