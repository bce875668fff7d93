// TfrmTINMap: the viewer's main window. It owns the widgets (toolbar, map view, menus,
// status bar) and forwards every event to TTINMapCore, which holds the behaviour.
#pragma once

#include <QMainWindow>
#include <QStringList>
#include <functional>
#include <memory>

#include "RecentFiles.h"
#include "TINMapCore.h"
#include "WorkProgress.h"

class QAction;
class QButtonGroup;
class QFileDialog;
class QLabel;
class QMenu;
class QPrinter;
class QProgressBar;
class QPushButton;
class QSettings;
class QTimer;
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

  // Loads a model file, reporting any error in the standard error box. The file is read
  // on a thread of its own while this window keeps running its events; a load that
  // takes longer than ProgressDelayMs shows its progress and a Cancel in the status bar,
  // and a cancelled load leaves the model shown as it was. The loaded model is shown
  // here, on the window's thread. One load at a time: a request while one runs is
  // ignored (the running one can be cancelled).
  void LoadModelFile(const QString& FileName);
  bool Loading() const { return FLoad != nullptr; }
  void CancelLoad();
  int ProgressDelayMs = 500;
  // Called on the loading thread at every progress report; tests cancel through it.
  std::function<void(TWorkProgress&)> OnLoadStep;
  QProgressBar* LoadProgressBar = nullptr;
  QPushButton* btnCancelLoad = nullptr;
  // The health rules after a load on a worker, so that the model is shown before they
  // are done (the program's way); off, they are done when LoadModelFile returns. A check
  // running longer than ProgressDelayMs shows its progress and a Cancel in the status
  // bar, like a load.
  void SetChecksInBackground(bool On) { FCore->SetHealthCheckInBackground(On); }
  QProgressBar* CheckProgressBar = nullptr;
  QPushButton* btnCancelCheck = nullptr;

  // The File > Open dialog: models only, a name typed without extension gets ".kvx".
  static std::unique_ptr<QFileDialog> MakeOpenDialog(QWidget* Parent);
  // Where printing without any printer installed offers its PDF: the documents folder
  // when it exists, else the home folder.
  static QString DefaultPdfFileName();

  // The print dialog; tests replace it. Returns whether the user confirmed.
  std::function<bool(QPrinter&)> RunPrintDialog;

  // The File > Export dialog: a save dialog with one type filter per export format.
  static std::unique_ptr<QFileDialog> MakeExportDialog(QWidget* Parent);
  // The export dialog as run; tests replace it. Fills the chosen file name and type
  // filter and returns whether the user confirmed.
  std::function<bool(QString& FileName, QString& Filter)> RunExportDialog;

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
  QAction* mnuFileExport;  // enabled while a model is loaded
  QLabel *StatusPanel0, *StatusPanel1;

  // Desktop habits (TINMapDesk.cpp): keyboard, the View menu, recent files, drag and
  // drop, and settings remembered between runs.
  QAction *Print1, *mnuViewZoomIn, *mnuViewZoomOut, *mnuViewZoomExtents, *mnuViewZoomPrevious,
      *GoTo1, *mnuOptionsElevations;
  // The recent-file items of the File menu, most recent first.
  QList<QAction*> RecentFileActions() const { return FRecentActions; }
  const TRecentFiles& RecentFiles() const { return FRecent; }
  // Go to a triangle number or an easting, northing pair; bad input gets the error box.
  void GoToText(const QString& Text);
  // Asks for the Go to text; false when cancelled. Tests replace it.
  std::function<bool(QString&)> RunGoToDialog;
  // Where the viewer keeps its settings (the platform's usual place).
  static std::unique_ptr<QSettings> OpenSettings();
  // Saves the window geometries, layer switches, mouse mode and recent files.
  void SaveSettings() const;

 public slots:
  void Open1Click();
  void mnuFileExportClick();
  void About1Click();
  void btnPrintClick();

 protected:
  void showEvent(QShowEvent* E) override;
  void closeEvent(QCloseEvent* E) override;
  void dragEnterEvent(QDragEnterEvent* E) override;
  void dropEvent(QDropEvent* E) override;

 private:
  void CreateToolBar(QWidget* Parent);
  void CreateMapView(QWidget* Parent);
  void CreateMenus();
  void CreateStatusBar();
  void CreateViewMenu();
  void CreateLabelOption(QMenu* Options);
  void CreateShortcuts(QMenu* File);
  void RestoreSettings();
  void RestoreToolWindows();
  void ShowRecentFiles();
  void OpenRecent(const QString& FileName);
  void FormShow();
  void CreateTerrainControls(QMenu* Options);
  void ShowProfile(const std::vector<TProfilePoint>& Line);
  void EditContourOptions();
  void CreateLoadProgress();
  void ShowLoadProgress(bool Shown);
  // Watches the health window's running check from ProgressDelayMs on.
  void WatchCheck();
  void ShowCheckProgress(bool Shown);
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
  bool FStartupLoad = false;                 // the model named on the command line is being loaded
  TProfileWindow* FProfileWindow = nullptr;  // owned as a child window
  QMenu* FFileMenu = nullptr;
  QAction* FRecentSeparator = nullptr;
  QList<QAction*> FRecentActions;
  TRecentFiles FRecent;
  TWorkProgress* FLoad = nullptr;  // the running load's, if any
  QTimer* FCheckWatch = nullptr;
  QString FModelFileName;  // the loaded model's file: an export never replaces it
};
