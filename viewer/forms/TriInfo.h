// The triangle info window: the selected triangle's number, corner points, direction
// and neighbours (as links), with a history of the triangles shown, Back and Forward,
// a number edit and a zoom button. A thin shell over TTriInfoCore: every handler
// forwards to the core and the window renders what the core says.
//
// The main window creates it hidden and reaches it through ITriangleInfo.
#pragma once

#include <QPixmap>

#include "ToolLinks.h"
#include "ToolWindow.h"
#include "TriInfoCore.h"

class QLineEdit;
class TResLabel;
class TResSpeedButton;

class TfrmTriInfo : public TToolWindow, public ITriangleInfo {
  Q_OBJECT
 public:
  explicit TfrmTriInfo(QWidget* MainWindow);

  void SetModel(TKelvaneTINModel* Model) override;
  void ResetTriangleInfo() override;
  void ShowTriangle(TTriangle* Triangle) override;
  TToolWindowEvents& Events() override { return ToolEvents(); }
  void SetVisible(bool Visible) override { setVisible(Visible); }
  bool IsVisible() const override { return isVisible(); }

  const TTriInfoCore& Core() const { return FCore; }

  TResLabel* Label1;
  QLineEdit* txtTriNum;
  TResSpeedButton* sbBack;
  TResSpeedButton* sbForward;
  TResSpeedButton* btnZoom;
  TResLabel* Label2;
  TResLabel* lblPoints;
  TResLabel* Label3;
  TResLabel* lblDirection;
  TResLabel* Label4;
  TResLabel* lblNeighbour1;
  TResLabel* lblNeighbour2;
  TResLabel* lblNeighbour3;

 protected:
  void paintEvent(QPaintEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void CreateComponents();
  TResLabel* MakeLabel(const char* Name, int X, int Y, const char* Caption, bool Bold);
  TResLabel* MakeNeighbourLabel(const char* Name, int X);
  void Render();

  void NeighbourClick(int Side) { FCore.NeighbourClick(Side); }
  void sbBackClick() { FCore.BackClick(); }
  void sbForwardClick() { FCore.ForwardClick(); }
  void txtTriNumExit();
  void txtTriNumKeyPress();
  void btnZoomClick() { FCore.ZoomClick(); }

  TTriInfoCore FCore;
};

// 15 x 15 picture of a magnifying glass with a red triangle in the lens (the zoom
// button's; the main window's "Zoom to selected triangle" button may use it too).
QPixmap ZoomToTrianglePicture();
