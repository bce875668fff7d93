// The main window's desktop habits: shortcuts, the View menu with Go to, recent files,
// drag and drop of model files and the settings kept between runs. None of it changes
// what the toolbar, the described menus or the map's mouse modes do.
#include <QAction>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QInputDialog>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QSettings>
#include <QTimer>
#include <QToolButton>

#include "ErrorBox.h"
#include "GoToCore.h"
#include "MapView.h"
#include "ModelKinds.h"
#include "TINMap.h"
#include "TINModel.h"
#include "Utils.h"

namespace {
const char* const kLayerKeys[] = {"Layers/Limits", "Layers/Triangles", "Layers/Edges",
                                  "Layers/StartPoints"};
constexpr TLayer kLayers[] = {TLayer::Limits, TLayer::Triangles, TLayer::Edges,
                              TLayer::StartPoints};

// The first local file of a drag that the viewer reads; empty when there is none.
QString DroppedModel(const QMimeData* Data) {
  if (!Data || !Data->hasUrls()) return {};
  for (const QUrl& U : Data->urls()) {
    if (!U.isLocalFile()) continue;
    const QString Name = U.toLocalFile();
    if (IsReadableModelName(Name.toStdString())) return Name;
  }
  return {};
}
}  // namespace

std::unique_ptr<QSettings> TfrmTINMap::OpenSettings() {
  return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                     QStringLiteral("KVX"), QStringLiteral("KVXViewer"));
}

void TfrmTINMap::CreateViewMenu() {
  QMenu* View = menuBar()->addMenu("&View");
  mnuViewZoomIn =
      View->addAction("Zoom &in", this, [this] { Guarded([this] { FCore->ZoomIn(); }); });
  mnuViewZoomOut =
      View->addAction("Zoom &out", this, [this] { Guarded([this] { FCore->ZoomOut(); }); });
  mnuViewZoomExtents =
      View->addAction("Zoom &extents", this, [this] { Guarded([this] { FCore->ZoomExtents(); }); });
  mnuViewZoomPrevious = View->addAction("Zoom &previous", this,
                                        [this] { Guarded([this] { FCore->ZoomPrevious(); }); });
  View->addSeparator();
  GoTo1 = View->addAction("&Go to...", this, [this] {
    QString Text;
    const bool Ok = RunGoToDialog ? RunGoToDialog(Text) : [&] {
      bool Accepted = false;
      Text = QInputDialog::getText(this, "Go to",
                                   "Triangle number, or easting and northing:", QLineEdit::Normal,
                                   QString(), &Accepted);
      return Accepted;
    }();
    if (Ok) GoToText(Text);
  });
}

void TfrmTINMap::CreateLabelOption(QMenu* Options) {
  Options->addSeparator();
  mnuOptionsElevations = Options->addAction("&Vertex elevations");
  mnuOptionsElevations->setCheckable(true);
  connect(mnuOptionsElevations, &QAction::toggled, this,
          [this](bool On) { Guarded([&] { FCore->SetElevationLabels(On); }); });
}

void TfrmTINMap::CreateShortcuts(QMenu* File) {
  FFileMenu = File;
  // Print sits with the other file commands, so that its shortcut shows in a menu.
  Print1 = new QAction("&Print...", this);
  connect(Print1, &QAction::triggered, this, &TfrmTINMap::btnPrintClick);
  File->insertAction(Exit1, Print1);
  File->insertSeparator(Exit1);
  FRecentSeparator = File->insertSeparator(Exit1);
  FRecentSeparator->setVisible(false);

  Open1->setShortcut(QKeySequence::Open);
  Print1->setShortcut(QKeySequence::Print);
  Exit1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
  About1->setShortcut(QKeySequence(Qt::Key_F1));
  // "+" is Shift+= on many keyboards; "=" and the keypad's keys zoom as well.
  mnuViewZoomIn->setShortcuts({QKeySequence(Qt::Key_Plus), QKeySequence(Qt::Key_Equal),
                               QKeySequence(Qt::KeypadModifier | Qt::Key_Plus)});
  mnuViewZoomOut->setShortcuts(
      {QKeySequence(Qt::Key_Minus), QKeySequence(Qt::KeypadModifier | Qt::Key_Minus)});
  mnuViewZoomExtents->setShortcut(QKeySequence(Qt::Key_Home));
  mnuViewZoomPrevious->setShortcut(QKeySequence(Qt::Key_Backspace));
  GoTo1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));

  // The arrow keys pan by a tenth of the window; the map view does the same itself while
  // it has the focus.
  MapView1->SetDesktopNavigation(true);
  const struct {
    Qt::Key Key;
    double DX, DY;
  } Arrows[] = {{Qt::Key_Left, -0.1, 0},
                {Qt::Key_Right, 0.1, 0},
                {Qt::Key_Up, 0, 0.1},
                {Qt::Key_Down, 0, -0.1}};
  for (const auto& A : Arrows) {
    auto* Act = new QAction(this);
    Act->setShortcut(QKeySequence(A.Key));
    connect(Act, &QAction::triggered, this,
            [this, DX = A.DX, DY = A.DY] { Guarded([&] { MapView1->Navigator().Pan(DX, DY); }); });
    addAction(Act);
  }
  setAcceptDrops(true);
}

void TfrmTINMap::GoToText(const QString& Text) {
  Guarded([&] {
    const TGoToTarget T =
        ParseGoTo(Text.toStdString(), FCore->Model().Triangles().Count(), DecimalSeparator());
    if (T.IsTriangle)
      FCore->GoToTriangle(T.Triangle);
    else
      FCore->GoToPoint(T.X, T.Y);
  });
}

void TfrmTINMap::ShowRecentFiles() {
  for (QAction* A : FRecentActions) {
    FFileMenu->removeAction(A);
    A->deleteLater();
  }
  FRecentActions.clear();
  int N = 0;
  for (const std::string& Name : FRecent.Items()) {
    const QString Path = QString::fromStdString(Name);
    // "&1 /full/path"; an ampersand in the path is doubled so it is no access key.
    QString Label = QString("&%1 %2").arg(++N).arg(QString(Path).replace("&", "&&"));
    auto* A = new QAction(Label, this);
    A->setData(Path);
    connect(A, &QAction::triggered, this, [this, Path] { OpenRecent(Path); });
    FFileMenu->insertAction(FRecentSeparator, A);
    FRecentActions.append(A);
  }
  FRecentSeparator->setVisible(!FRecentActions.isEmpty());
  const auto S = OpenSettings();
  QStringList Names;
  for (const std::string& Name : FRecent.Items()) Names << QString::fromStdString(Name);
  S->setValue("RecentFiles", Names);
}

void TfrmTINMap::OpenRecent(const QString& FileName) {
  if (!QFileInfo::exists(FileName)) {
    FRecent.Remove(FileName.toStdString());
    ShowRecentFiles();
    ShowErrorBox(this, "The file " + FileName.toStdString() +
                           " is no longer there; it has been removed from the recent files");
    return;
  }
  LoadModelFile(FileName);
}

void TfrmTINMap::SaveSettings() const {
  const auto S = OpenSettings();
  S->setValue("MainWindow/Geometry", saveGeometry());
  const std::pair<const char*, QWidget*> Tools[] = {
      {"TriangleInfo/Geometry", dynamic_cast<QWidget*>(FTriInfo)},
      {"FileHeader/Geometry", dynamic_cast<QWidget*>(FHeaderInfo)},
      {"HealthCheck/Geometry", dynamic_cast<QWidget*>(FHealthCheck)}};
  for (const auto& [Key, W] : Tools)
    if (W) S->setValue(Key, W->saveGeometry());
  for (int i = 0; i < 4; ++i) S->setValue(kLayerKeys[i], FCore->LayerShown(kLayers[i]));
  S->setValue("MouseMode", MapView1->MouseMode() == mmPan ? "pan" : "zoom");
  S->setValue("Labels/Elevations", FCore->ElevationLabels());
}

void TfrmTINMap::RestoreSettings() {
  const auto S = OpenSettings();
  // Without saved values, the design size and position stand.
  if (S->contains("MainWindow/Geometry"))
    restoreGeometry(S->value("MainWindow/Geometry").toByteArray());
  QAction* LayerItems[] = {mnuOptionsLimits, mnuOptionsTriangles, mnuOptionsEdges,
                           mnuOptionsStartPoints};
  for (int i = 0; i < 4; ++i) {
    if (!S->contains(kLayerKeys[i])) continue;
    if (S->value(kLayerKeys[i]).toBool() != FCore->LayerShown(kLayers[i]))
      FCore->ToggleLayer(kLayers[i]);
    LayerItems[i]->setChecked(FCore->LayerShown(kLayers[i]));
  }
  mnuOptionsElevations->setChecked(S->value("Labels/Elevations", false).toBool());
  if (S->value("MouseMode").toString() == "pan") {
    btnPanMode->setChecked(true);
    MapView1->SetMouseMode(mmPan);
  }
  std::vector<std::string> Names;
  for (const QString& N : S->value("RecentFiles").toStringList()) Names.push_back(N.toStdString());
  FRecent.Assign(Names);
  ShowRecentFiles();
}

void TfrmTINMap::RestoreToolWindows() {
  const auto S = OpenSettings();
  const std::pair<const char*, QWidget*> Tools[] = {
      {"TriangleInfo/Geometry", dynamic_cast<QWidget*>(FTriInfo)},
      {"FileHeader/Geometry", dynamic_cast<QWidget*>(FHeaderInfo)},
      {"HealthCheck/Geometry", dynamic_cast<QWidget*>(FHealthCheck)}};
  for (const auto& [Key, W] : Tools)
    if (W && S->contains(Key)) W->restoreGeometry(S->value(Key).toByteArray());
}

void TfrmTINMap::closeEvent(QCloseEvent* E) {
  // A load still running would show its model in a closed window; a check reading the
  // model stops before the model goes.
  CancelLoad();
  if (FHealthCheck) FHealthCheck->ModelChanging();
  SaveSettings();
  QMainWindow::closeEvent(E);
}

void TfrmTINMap::dragEnterEvent(QDragEnterEvent* E) {
  if (!DroppedModel(E->mimeData()).isEmpty()) E->acceptProposedAction();
}

void TfrmTINMap::dropEvent(QDropEvent* E) {
  const QString Name = DroppedModel(E->mimeData());
  if (Name.isEmpty()) return;
  E->acceptProposedAction();
  // After the drop has finished: the file manager is not kept waiting by the load or by
  // an error box.
  QTimer::singleShot(0, this, [this, Name] { LoadModelFile(Name); });
}
