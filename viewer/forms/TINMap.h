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
class QPrinter;
class QToolButton;
class TMapView;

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
  QAction *Open1, *mnuFileHealthCheck, *Exit1, *mnuOptionsEdges, *mnuOptionsTriangles,
      *mnuOptionsStartPoints, *mnuOptionsLimits, *TriangleInfo1, *mnuOptionsFileHeader, *About1;
  QAction* mnuFileExport;  // enabled while a model is loaded
  QLabel *StatusPanel0, *StatusPanel1;

 public slots:
  void Open1Click();
  void mnuFileExportClick();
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
  QString FModelFileName;  // the loaded model's file: an export never replaces it
};
