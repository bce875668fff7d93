#include "TINMap.h"

#include <sys/stat.h>

#include <QApplication>
#include <QButtonGroup>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QShowEvent>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "About.h"
#include "ContourDialog.h"
#include "Controls.h"
#include "ErrorBox.h"
#include "Icons.h"
#include "MapView.h"
#include "ModelExport.h"
#include "ProfileWindow.h"
#include "TINModel.h"
#include "Utils.h"

TfrmTINMap::TfrmTINMap(const QStringList& Arguments, QWidget* Parent)
    : QMainWindow(Parent), FArguments(Arguments) {
  setObjectName("frmTINMap");
  setWindowTitle(TTINMapCore::BaseCaption);
  setFont(QFont("MS Sans Serif", 8));
  auto* Central = new QWidget(this);
  auto* Layout = new QVBoxLayout(Central);
  Layout->setContentsMargins(0, 0, 0, 0);
  Layout->setSpacing(0);
  CreateToolBar(Central);
  CreateMapView(Central);
  Layout->addWidget(pnlToolBar);
  Layout->addWidget(MapView1, 1);
  setCentralWidget(Central);
  FCore = std::make_unique<TTINMapCore>(*MapView1, *this);
  CreateMenus();
  CreateStatusBar();
  // The first view: outer size 515 x 392 at (301, 107).
  move(301, 107);
  resize(515, 392);
  RestoreSettings();

  MapView1->OnPaint = [this] { FCore->MapPaint(); };
  MapView1->OnViewChanged = [this] { FCore->MapViewChanged(); };
  MapView1->OnMouseDown = [this](TMouseButton, TShiftState, int X, int Y) {
    FCore->MapMouseDown(X, Y);
  };
  MapView1->OnMouseMove = [this](TShiftState, int X, int Y) {
    FCore->MapMouseMove(X, Y);
    // Over the map near the section line, the profile marks the same place.
    if (FProfileWindow && FProfileWindow->isVisible()) {
      double D = 0;
      const bool Near = FCore->Terrain().ProfileDistanceNear(X, Y, 6, D);
      FProfileWindow->Plot()->SetMarker(Near, D);
    }
  };
  MapView1->OnMouseUp = [this](TMouseButton, TShiftState, int X, int Y) {
    Guarded([&] { FCore->MapMouseUp(X, Y); });
  };
  MapView1->OnDblClick = [this] { FCore->MapDblClick(); };
}

TfrmTINMap::~TfrmTINMap() {
  // The map view's handlers reach the core: silence them before either goes.
  MapView1->OnPaint = nullptr;
  MapView1->OnViewChanged = nullptr;
  // No hand-over may be posted once the core is going.
  FCore->Terrain().Contours().Stop();
  FCore->Terrain().Contours().OnReady = nullptr;
  FCore->Terrain().OnContourProblem = nullptr;
  FCore->Terrain().SetShadeInBackground(false);
  FCore->Terrain().OnShadeReady = nullptr;
}

void TfrmTINMap::CreateToolBar(QWidget* Parent) {
  pnlToolBar = new QWidget(Parent);
  pnlToolBar->setObjectName("pnlToolBar");
  pnlToolBar->setFixedHeight(33);
  auto Button = [this](const char* Name, int X, const char* Hint, const QIcon& Icon) {
    auto* B = MakeControl<QToolButton>(pnlToolBar, Name, X, 4, 24, 24);
    B->setToolTip(Hint);
    B->setIcon(Icon);
    B->setIconSize(QSize(20, 19));
    B->setAutoRaise(true);
    return B;
  };
  btnZoomIn = Button("btnZoomIn", 4, "Zoom in x2", icons::ZoomIn());
  btnZoomOut = Button("btnZoomOut", 28, "Zoom out x2", icons::ZoomOut());
  btnZoomExtents = Button("btnZoomExtents", 52, "Zoom extents", icons::ZoomExtents());
  btnZoomPrevious = Button("btnZoomPrevious", 76, "Zoom previous", icons::ZoomPrevious());
  btnZoomToTriangle =
      Button("btnZoomToTriangle", 100, "Zoom to selected triangle", icons::ZoomToTriangle());
  btnZoomMode = Button("btnZoomMode", 131, "Zoom mode", icons::ZoomMode());
  btnPanMode = Button("btnPanMode", 155, "Pan mode", icons::PanMode());
  btnPrint = Button("btnPrint", 186, "Print", icons::Print());
  btnZoomPrevious->setEnabled(false);
  btnZoomToTriangle->setEnabled(false);
  // Zoom and pan mode: one radio group; a pressed button stays down when clicked again.
  FModeGroup = new QButtonGroup(this);
  FModeGroup->setExclusive(true);
  for (QToolButton* B : {btnZoomMode, btnPanMode}) {
    B->setCheckable(true);
    FModeGroup->addButton(B);
  }
  btnZoomMode->setChecked(true);

  connect(btnZoomIn, &QToolButton::clicked, this, [this] { Guarded([this] { FCore->ZoomIn(); }); });
  connect(btnZoomOut, &QToolButton::clicked, this,
          [this] { Guarded([this] { FCore->ZoomOut(); }); });
  connect(btnZoomExtents, &QToolButton::clicked, this,
          [this] { Guarded([this] { FCore->ZoomExtents(); }); });
  connect(btnZoomPrevious, &QToolButton::clicked, this,
          [this] { Guarded([this] { FCore->ZoomPrevious(); }); });
  connect(btnZoomToTriangle, &QToolButton::clicked, this,
          [this] { Guarded([this] { FCore->ZoomToSelectedTriangle(); }); });
  connect(btnZoomMode, &QToolButton::clicked, this, [this] { MapView1->SetMouseMode(mmZoom); });
  connect(btnPanMode, &QToolButton::clicked, this, [this] { MapView1->SetMouseMode(mmPan); });
  connect(btnPrint, &QToolButton::clicked, this, &TfrmTINMap::btnPrintClick);

  // Profile: a third mouse mode beside zoom and pan; leaving it (another mode chosen)
  // gives the map its own mode back.
  btnProfile = Button("btnProfile", 217, "Section profile", icons::Profile());
  btnProfile->setCheckable(true);
  FModeGroup->addButton(btnProfile);
  connect(btnProfile, &QToolButton::toggled, this, [this](bool On) {
    FCore->Terrain().SetProfileMode(On);
    if (On) MapView1->SetMouseMode(mmNone);
  });
}

namespace {
// How long a contour run's problem stays in the status bar, in milliseconds.
constexpr int ContourProblemShownFor = 15000;
}  // namespace

void TfrmTINMap::CreateTerrainControls(QMenu* Options) {
  TTerrainViews& T = FCore->Terrain();
  mnuOptionsColours = Options->addAction("Elevation &colours");
  mnuOptionsColours->setCheckable(true);
  connect(mnuOptionsColours, &QAction::toggled, this,
          [this](bool On) { Guarded([&] { FCore->Terrain().SetColoursShown(On); }); });
  mnuOptionsContours = Options->addAction("C&ontours");
  mnuOptionsContours->setCheckable(true);
  connect(mnuOptionsContours, &QAction::toggled, this,
          [this](bool On) { Guarded([&] { FCore->Terrain().SetContoursShown(On); }); });
  mnuOptionsContourSettings =
      Options->addAction("Co&ntour settings...", this, &TfrmTINMap::EditContourOptions);
  // The worker finishes on its own thread; the set lands on this one, in event order, so
  // a load that came in between has already discarded it.
  T.Contours().OnReady = [this] {
    QMetaObject::invokeMethod(
        this, [this] { FCore->Terrain().ContoursReady(); }, Qt::QueuedConnection);
  };
  // Colours of a large view are shaded off this thread and land here, in event order.
  T.OnShadeReady = [this] {
    QMetaObject::invokeMethod(
        this, [this] { FCore->Terrain().ShadingReady(); }, Qt::QueuedConnection);
  };
  T.SetShadeInBackground(true);
  T.OnProfileDone = [this](const std::vector<TProfilePoint>& Line) { ShowProfile(Line); };
  // A run that failed (out of memory, or levels the model cannot take) says so here; the
  // map keeps what it showed.
  T.OnContourProblem = [this](const std::string& Text) {
    statusBar()->showMessage(QString::fromStdString(Text), ContourProblemShownFor);
  };
}

void TfrmTINMap::EditContourOptions() {
  TTerrainViews& T = FCore->Terrain();
  TContourOptions O = T.ContourOptions();
  const bool Apply = RunContourDialog ? RunContourDialog(O) : [&] {
    TContourDialog D(this, O, T.MinZ(), T.MaxZ());
    if (D.exec() != QDialog::Accepted) return false;
    O = D.Options();
    return true;
  }();
  if (!Apply) return;
  Guarded([&] { T.SetContourOptions(O); });
  // Choosing an interval is asking to see the lines.
  mnuOptionsContours->setChecked(true);
}

void TfrmTINMap::ShowProfile(const std::vector<TProfilePoint>& Line) {
  if (!FProfileWindow) {
    FProfileWindow = new TProfileWindow(this);
    FProfileWindow->OnMarkPlace = [this](bool Shown, double X, double Y) {
      FCore->Terrain().SetProfileMarker(Shown, X, Y);
    };
  }
  FProfileWindow->SetProfile(SectionProfile(FCore->Model(), Line));
  FProfileWindow->show();
  FProfileWindow->raise();
}

void TfrmTINMap::CreateMapView(QWidget* Parent) {
  MapView1 = new TMapView(Parent);
  MapView1->setObjectName("MapView1");
  MapView1->SetMinZoom(0.001);
  MapView1->SetMinZoomDist(0.001);
  MapView1->SetBorder(0.1);
  MapView1->SetYAspect(1);
  MapView1->SetCrossSize(6);
  MapView1->SetDumbellSize(10);
  MapView1->SetMinZoomSize(10);
  MapView1->SetDisplayConversion(1);
  MapView1->SetOptions(static_cast<TMapViewOptions>(moMouseZoom | moShowScale));
  MapView1->SetMargins(25, 25, 25, 25);
  const QColor Window = QApplication::palette().color(QPalette::Base);
  MapView1->SetColor(TColor{static_cast<std::uint8_t>(Window.red()),
                            static_cast<std::uint8_t>(Window.green()),
                            static_cast<std::uint8_t>(Window.blue())});
}

void TfrmTINMap::CreateMenus() {
  QMenu* File = menuBar()->addMenu("&File");
  Open1 = File->addAction("&Open...", this, &TfrmTINMap::Open1Click);
  mnuFileExport = File->addAction("&Export...", this, &TfrmTINMap::mnuFileExportClick);
  mnuFileExport->setShortcut(QKeySequence());
  mnuFileExport->setEnabled(false);
  File->addSeparator();
  mnuFileHealthCheck = File->addAction("&Health check", this, [this] { FCore->ShowHealthCheck(); });
  File->addSeparator();
  Exit1 = File->addAction("E&xit", this, &QWidget::close);

  QMenu* Options = menuBar()->addMenu("&Options");
  auto Layer = [&](const char* Text, TLayer L) {
    QAction* A = Options->addAction(Text);
    A->setCheckable(true);
    A->setChecked(true);
    connect(A, &QAction::triggered, this, [this, A, L] {
      FCore->ToggleLayer(L);
      A->setChecked(FCore->LayerShown(L));
    });
    return A;
  };
  // Access keys: the described items keep theirs (E, T, S, L, I, H); items added since
  // take letters still free in this menu (C, O, N, V), so each key picks one item.
  mnuOptionsEdges = Layer("&Edges", TLayer::Edges);
  mnuOptionsTriangles = Layer("&Triangles", TLayer::Triangles);
  mnuOptionsStartPoints = Layer("&Start points", TLayer::StartPoints);
  mnuOptionsLimits = Layer("&Limits", TLayer::Limits);
  CreateTerrainControls(Options);
  Options->addSeparator();
  TriangleInfo1 =
      Options->addAction("Triangle &Info", this, [this] { FCore->ToggleTriangleInfo(); });
  TriangleInfo1->setCheckable(true);
  mnuOptionsFileHeader =
      Options->addAction("File &Header", this, [this] { FCore->ToggleFileHeader(); });
  mnuOptionsFileHeader->setCheckable(true);
  CreateLabelOption(Options);

  CreateViewMenu();

  QMenu* Help = menuBar()->addMenu("&Help");
  About1 = Help->addAction("&About", this, &TfrmTINMap::About1Click);
  for (QAction* A :
       {Open1, mnuFileHealthCheck, Exit1, mnuOptionsEdges, mnuOptionsTriangles,
        mnuOptionsStartPoints, mnuOptionsLimits, TriangleInfo1, mnuOptionsFileHeader, About1})
    A->setShortcut(QKeySequence());
  CreateShortcuts(File);
}

void TfrmTINMap::CreateStatusBar() {
  StatusPanel0 = new QLabel(this);
  StatusPanel1 = new QLabel(this);
  for (QLabel* L : {StatusPanel0, StatusPanel1}) {
    L->setFixedWidth(200);
    L->setFrameShape(QFrame::Panel);
    L->setFrameShadow(QFrame::Sunken);
    statusBar()->addWidget(L);
  }
  CreateLoadProgress();
  StatusPanel0->setObjectName("StatusPanel0");
  StatusPanel1->setObjectName("StatusPanel1");
}

void TfrmTINMap::SetToolWindows(ITriangleInfo* TriInfo, IHeaderInfo* HeaderInfo,
                                IHealthCheck* Health) {
  FTriInfo = TriInfo;
  FHeaderInfo = HeaderInfo;
  FHealthCheck = Health;
}

void TfrmTINMap::showEvent(QShowEvent* E) {
  QMainWindow::showEvent(E);
  if (FShown) return;
  FShown = true;
  FormShow();
}

void TfrmTINMap::FormShow() {
  FCore->AttachToolWindows(FTriInfo, FHeaderInfo, FHealthCheck);
  if (FHealthCheck) FHealthCheck->Events().OnCheckStarted = [this] { WatchCheck(); };
  RestoreToolWindows();
  if (FArguments.isEmpty()) return;
  // After the window is up, so that an error box has the window behind it.
  const QString First = FArguments.first();
  QTimer::singleShot(0, this, [this, First] {
    FStartupLoad = true;
    LoadModelFile(First);
    FStartupLoad = false;
  });
}

void TfrmTINMap::Guarded(const std::function<void()>& Action) { ReportErrors(this, Action); }

namespace {
// "second" opens second.kvx, unless a file named just "second" is there: the name as
// typed wins when that file exists. The name goes into the name field itself, which the
// accept reads: selectFile would leave a field that has the focus alone, as it has
// whenever a user typed into it on a real screen. (Qt's default suffix does not serve:
// while a name is typed into a field without the focus, the dialog selects the file
// with the suffix and writes that name into the field, so a file named just "second"
// could not be opened by its name.)
class TOpenModelDialog : public QFileDialog {
 public:
  using QFileDialog::QFileDialog;
  void accept() override {
    auto* Edit = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    const QString Typed = Edit ? Edit->text() : QString();
    const QString WithSuffix = Typed + QStringLiteral(".kvx");
    if (!Typed.isEmpty() && QFileInfo(Typed).suffix().isEmpty() &&
        !QFileInfo(directory(), Typed).exists() && QFileInfo(directory(), WithSuffix).isFile())
      Edit->setText(WithSuffix);
    QFileDialog::accept();
  }
};
}  // namespace

std::unique_ptr<QFileDialog> TfrmTINMap::MakeOpenDialog(QWidget* Parent) {
  std::unique_ptr<QFileDialog> D = std::make_unique<TOpenModelDialog>(Parent);
  D->setAcceptMode(QFileDialog::AcceptOpen);
  D->setFileMode(QFileDialog::ExistingFile);
  D->setNameFilter(QStringLiteral("Kelvane TIN Models (*.kvx)"));
  return D;
}

void TfrmTINMap::Open1Click() {
  const auto Dialog = MakeOpenDialog(this);
  if (Dialog->exec() != QDialog::Accepted || Dialog->selectedFiles().isEmpty()) return;
  LoadModelFile(Dialog->selectedFiles().first());
}

std::unique_ptr<QFileDialog> TfrmTINMap::MakeExportDialog(QWidget* Parent) {
  auto D = std::make_unique<QFileDialog>(Parent, QStringLiteral("Export"));
  D->setAcceptMode(QFileDialog::AcceptSave);
  D->setFileMode(QFileDialog::AnyFile);
  QStringList Filters;
  for (const TExportFormatInfo& F : ExportFormats()) Filters << QString::fromUtf8(F.Filter);
  D->setNameFilters(Filters);
  return D;
}

void TfrmTINMap::mnuFileExportClick() {
  QString FileName, Filter;
  const bool Confirmed = RunExportDialog ? RunExportDialog(FileName, Filter) : [&] {
    const auto Dialog = MakeExportDialog(this);
    if (Dialog->exec() != QDialog::Accepted || Dialog->selectedFiles().isEmpty()) return false;
    FileName = Dialog->selectedFiles().first();
    Filter = Dialog->selectedNameFilter();
    return true;
  }();
  if (!Confirmed || FileName.isEmpty()) return;
  // A name's own known extension decides the format; otherwise the chosen type does, and
  // a name without any extension gets that type's.
  const TExportFormatInfo* Format = ExportFormatOfFile(FileName.toStdString());
  if (!Format) {
    Format = &ExportFormats().front();
    for (const TExportFormatInfo& F : ExportFormats())
      if (Filter == QString::fromUtf8(F.Filter)) Format = &F;
    if (QFileInfo(FileName).suffix().isEmpty()) FileName += QString::fromUtf8(Format->Extension);
  }
  QApplication::setOverrideCursor(Qt::WaitCursor);
  Guarded([&] {
    struct stat Source {};
    const bool HaveSource =
        !FModelFileName.isEmpty() && ::stat(FModelFileName.toStdString().c_str(), &Source) == 0;
    // Contours at the levels the map shows (or would show): the lines already traced
    // when they are for those levels, else traced here under the wait cursor.
    const TTerrainViews& Terrain = FCore->Terrain();
    const TContourExport Contours{Terrain.ContourOptions(), Terrain.ReadyContours()};
    ExportModel(FCore->Model(), Format->Format, FileName.toStdString(),
                HaveSource ? &Source : nullptr, Contours);
  });
  QApplication::restoreOverrideCursor();
}

QString TfrmTINMap::DefaultPdfFileName() {
  // The documents folder only when it is there: a fresh account may have none, and
  // printing must not stop at an unwritable name nor make the folder unasked.
  const QString Documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  const bool Usable = !Documents.isEmpty() && QFileInfo(Documents).isDir();
  return (Usable ? Documents : QDir::homePath()) + "/KVXViewer.pdf";
}

void TfrmTINMap::About1Click() { TfrmAboutBox::ShowAboutBox(this); }

void TfrmTINMap::btnPrintClick() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  Guarded([this] {
    QPrinter Printer(QPrinter::HighResolution);
    // Without any printer installed, the dialog offers its PDF file output.
    if (QPrinterInfo::availablePrinterNames().isEmpty()) {
      Printer.setOutputFormat(QPrinter::PdfFormat);
      Printer.setOutputFileName(DefaultPdfFileName());
    }
    const bool Confirmed = RunPrintDialog ? RunPrintDialog(Printer) : [&] {
      QPrintDialog Dialog(&Printer, this);
      return Dialog.exec() == QDialog::Accepted;
    }();
    if (!Confirmed) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    struct TRestore {
      ~TRestore() { QApplication::restoreOverrideCursor(); }
    } Restore;
    MapView1->LeftCaption = "Origin: " + FormatFixed(MapView1->ViewLeft(), 3) + ", " +
                            FormatFixed(MapView1->ViewBottom(), 3);
    MapView1->MiddleCaption = FCore->Model().ModelName();
    MapView1->RightCaption = "Printed by KVXViewer";
    MapView1->Print(Printer);
  });
  QApplication::restoreOverrideCursor();
}

void TfrmTINMap::SetCaption(const std::string& Caption) {
  setWindowTitle(QString::fromStdString(Caption));
}
void TfrmTINMap::SetPositionText(const std::string& Text) {
  StatusPanel0->setText(QString::fromStdString(Text));
}
void TfrmTINMap::SetModelNameText(const std::string& Text) {
  StatusPanel1->setText(QString::fromStdString(Text));
}
void TfrmTINMap::SetZoomPreviousEnabled(bool Enabled) { btnZoomPrevious->setEnabled(Enabled); }
void TfrmTINMap::SetZoomToTriangleEnabled(bool Enabled) { btnZoomToTriangle->setEnabled(Enabled); }
void TfrmTINMap::SetTriangleInfoChecked(bool Checked) { TriangleInfo1->setChecked(Checked); }
void TfrmTINMap::SetFileHeaderChecked(bool Checked) { mnuOptionsFileHeader->setChecked(Checked); }
