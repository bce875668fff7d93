// TfrmTINMap: the viewer's main window. It owns the widgets (toolbar, map view, menus,
// status bar) and forwards every event to TTINMapCore, which holds the behaviour.
#pragma once

#include <QMainWindow>
#include <QStringList>
#include <functional>
#include <memory>

#include "TINMapCore.h"

class QAction;
class QButtonGroup;
class QFileDialog;
class QLabel;
class QMenu;
class QPrinter;
class QToolButton;
class TMapView;
class TProfileWindow;

class TfrmTINMap : public QMainWindow, public IMainWindowShell {
  Q_OBJECT

 public:
  // Arguments: the command line without the program name; the first names a model
  // file that is opened when the window is first shown.
  explicit TfrmTINMap(const QStringList& Arguments = {}, QWidget* Parent = nullptr);
  ~TfrmTINMap() override;

  // The tool windows (created after this window, as the program does); wired when the
  // window is first shown.
  void SetToolWindows(ITriangleInfo* TriInfo, IHeaderInfo* HeaderInfo, IHealthCheck* Health);

  TTINMapCore& Core() { return *FCore; }
  TMapView* MapView() const { return MapView1; }

  // Loads a model file, reporting any error in the standard error box.
  void LoadModelFile(const QString& FileName);

  // The File > Open dialog: models only, a name typed without extension gets ".kvx".
  static std::unique_ptr<QFileDialog> MakeOpenDialog(QWidget* Parent);
  // Where printing without any printer installed offers its PDF: the documents folder
  // when it exists, else the home folder.
  static QString DefaultPdfFileName();

  // The print dialog; tests replace it. Returns whether the user confirmed.
  std::function<bool(QPrinter&)> RunPrintDialog;

  // IMainWindowShell
  void SetCaption(const std::string& Caption) override;
  void SetPositionText(const std::string& Text) override;
  void SetModelNameText(const std::string& Text) override;
  void SetZoomPreviousEnabled(bool Enabled) override;
  void SetZoomToTriangleEnabled(bool Enabled) override;
  void SetTriangleInfoChecked(bool Checked) override;
  void SetFileHeaderChecked(bool Checked) override;
  bool IsShowing() const override { return isVisible(); }

  // Components, by their design names (public for the wiring tests).
  QToolButton *btnZoomIn, *btnZoomOut, *btnZoomExtents, *btnZoomPrevious, *btnZoomToTriangle,
      *btnZoomMode, *btnPanMode, *btnPrint;
  // The terrain views (TerrainViews.h): a mouse mode that draws a section line, and the
  // Options items; the profile window is made with the first finished line.
  QToolButton* btnProfile;
  QAction *mnuOptionsColours, *mnuOptionsContours, *mnuOptionsContourSettings;
  TProfileWindow* ProfileWindow() const { return FProfileWindow; }
  // The Options > Contour settings dialog; tests replace it. Returns whether to apply.
  std::function<bool(TContourOptions&)> RunContourDialog;
  QAction *Open1, *mnuFileHealthCheck, *Exit1, *mnuOptionsEdges, *mnuOptionsTriangles,
      *mnuOptionsStartPoints, *mnuOptionsLimits, *TriangleInfo1, *mnuOptionsFileHeader, *About1;
  QLabel *StatusPanel0, *StatusPanel1;

 public slots:
  void Open1Click();
  void About1Click();
  void btnPrintClick();

 protected:
  void showEvent(QShowEvent* E) override;

 private:
  void CreateToolBar(QWidget* Parent);
  void CreateMapView(QWidget* Parent);
  void CreateMenus();
  void CreateStatusBar();
  void FormShow();
  void CreateTerrainControls(QMenu* Options);
  void ShowProfile(const std::vector<TProfilePoint>& Line);
  void EditContourOptions();
  // Runs a handler and reports what it throws.
  void Guarded(const std::function<void()>& Action);

  TMapView* MapView1;
  QWidget* pnlToolBar;
  QButtonGroup* FModeGroup;
  std::unique_ptr<TTINMapCore> FCore;  // made once the map view exists
  QStringList FArguments;
  ITriangleInfo* FTriInfo = nullptr;
  IHeaderInfo* FHeaderInfo = nullptr;
  IHealthCheck* FHealthCheck = nullptr;
  bool FShown = false;
  TProfileWindow* FProfileWindow = nullptr;  // owned as a child window
};
