// The main window's desktop habits on real widgets (offscreen): wheel, keys, menus with
// their shortcuts, Go to, drag and drop, recent files and settings kept between runs.
// QtApp.cpp points the settings at a folder of the test process's own.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QWheelEvent>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "MapView.h"
#include "ModelFiles.h"
#include "TINMap.h"
#include "TINModel.h"
#include "TempDir.h"
#include "ToolWindows.h"

namespace {

// The text of the error box, closed as soon as it is up.
struct TBoxWatcher {
  QString Text;
  QTimer Timer;
  TBoxWatcher() {
    QObject::connect(&Timer, &QTimer::timeout, [this] {
      if (auto* Box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        Text = Box->text();
        Box->button(QMessageBox::Ok)->click();
      }
    });
    Timer.start(20);
  }
};

class DesktopWindow : public ::testing::Test {
 protected:
  void SetUp() override { TfrmTINMap::OpenSettings()->clear(); }
  void TearDown() override {
    Tools.reset();
    Window.reset();
    TfrmTINMap::OpenSettings()->clear();
  }
  void Open() {
    Tools.reset();
    Window = std::make_unique<TfrmTINMap>();
    Tools = std::make_unique<TToolWindows>(Window.get());
    Window->SetToolWindows(Tools->TriInfo(), Tools->HeaderInfo(), Tools->HealthCheck());
    Window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
  }
  QString Model(const std::string& Name = "two.kvx") {
    const std::string F = Dir.File(Name);
    WriteModelFile(F, TwoTriangles());
    return QString::fromStdString(F);
  }
  TMapView& Map() const { return *Window->MapView(); }
  QWidget* Port() const { return Map().viewport(); }
  void SendWheel(QPoint At, QPoint Angle, QPoint Pixels = {}) {
    QWheelEvent W(At, Port()->mapToGlobal(At), Pixels, Angle, Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(Port(), &W);
  }
  void Drop(const QList<QUrl>& Urls, bool* Accepted = nullptr) {
    QMimeData Data;
    Data.setUrls(Urls);
    const QPoint P = Window->rect().center();
    QDragEnterEvent Enter(P, Qt::CopyAction, &Data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Window.get(), &Enter);
    if (Accepted) *Accepted = Enter.isAccepted();
    if (!Enter.isAccepted()) return;
    QDropEvent D(P, Qt::CopyAction, &Data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Window.get(), &D);
  }

  TTempDir Dir;
  std::unique_ptr<TfrmTINMap> Window;
  std::unique_ptr<TToolWindows> Tools;
};

}  // namespace

TEST_F(DesktopWindow, WheelZoomsAboutThePointerAndABurstIsOneHistoryEntry) {
  Open();
  Window->LoadModelFile(Model());
  double Now = 10;
  Map().Navigator().SetClock([&] { return Now; });
  const QPoint P(60, 50);
  const double WX = Map().DeviceToWorldX(P.x()), WY = Map().DeviceToWorldY(P.y());
  for (int i = 0; i < 3; ++i, Now += 0.2) SendWheel(P, QPoint(0, 120));
  EXPECT_NEAR(Map().Zoom(), std::pow(TMapNavigator::kStepFactor, 3), 1e-9);
  const double PixelW = Map().ViewWidth() / Map().DrawWidth();
  EXPECT_NEAR(Map().DeviceToWorldX(P.x()), WX, PixelW);
  EXPECT_NEAR(Map().DeviceToWorldY(P.y()), WY, PixelW);
  EXPECT_TRUE(Window->btnZoomPrevious->isEnabled());
  QTest::mouseClick(Window->btnZoomPrevious, Qt::LeftButton);
  EXPECT_DOUBLE_EQ(Map().Zoom(), 1);
  EXPECT_FALSE(Window->btnZoomPrevious->isEnabled());
  // A touchpad's pixels zoom in proportion: 60 pixels are half a notch.
  Now += 1;
  SendWheel(P, QPoint(0, 15), QPoint(0, 60));
  EXPECT_NEAR(Map().Zoom(), std::sqrt(TMapNavigator::kStepFactor), 1e-9);
}

TEST_F(DesktopWindow, MiddleDragPansInZoomModeAndAMiddleClickStillPicks) {
  Open();
  Window->LoadModelFile(Model());
  Window->Core().ZoomIn();
  const double Left = Map().ViewLeft();
  const QPoint P(Map().WorldToDeviceX(2), Map().WorldToDeviceY(3));
  QTest::mouseMove(Port(), P);
  QTest::mousePress(Port(), Qt::MiddleButton, Qt::NoModifier, P);
  QTest::mouseRelease(Port(), Qt::MiddleButton, Qt::NoModifier, P);
  ASSERT_NE(Window->Core().SelectedTriangle(), nullptr);
  EXPECT_DOUBLE_EQ(Map().ViewLeft(), Left);

  Window->Core().SelectTriangle(nullptr);
  QTest::mousePress(Port(), Qt::MiddleButton, Qt::NoModifier, P);
  QMouseEvent Move(QEvent::MouseMove, P + QPoint(40, 0), Port()->mapToGlobal(P + QPoint(40, 0)),
                   Qt::NoButton, Qt::MiddleButton, Qt::NoModifier);
  QApplication::sendEvent(Port(), &Move);
  QTest::mouseRelease(Port(), Qt::MiddleButton, Qt::NoModifier, P + QPoint(40, 0));
  EXPECT_LT(Map().ViewLeft(), Left);  // the map followed the pointer to the right
  EXPECT_EQ(Window->Core().SelectedTriangle(), nullptr);
  EXPECT_EQ(Map().MouseMode(), mmZoom);
}

TEST_F(DesktopWindow, KeysZoomAndPanAndMenusShowTheirShortcuts) {
  Open();
  Window->LoadModelFile(Model());
  Window->activateWindow();
  Window->btnZoomIn->setFocus();  // away from the map: the window's shortcuts act
  QTest::keyClick(Window.get(), Qt::Key_Plus);
  EXPECT_DOUBLE_EQ(Map().Zoom(), 2);
  QTest::keyClick(Window.get(), Qt::Key_Equal);
  EXPECT_DOUBLE_EQ(Map().Zoom(), 4);
  QTest::keyClick(Window.get(), Qt::Key_Minus);
  EXPECT_DOUBLE_EQ(Map().Zoom(), 2);
  const double L = Map().ViewLeft(), W = Map().ViewWidth();
  QTest::keyClick(Window.get(), Qt::Key_Right);
  EXPECT_NEAR(Map().ViewLeft(), L + W / 10, W * 1e-4);
  QTest::keyClick(Window.get(), Qt::Key_Backspace);
  EXPECT_NEAR(Map().ViewLeft(), L, W * 1e-4);
  QTest::keyClick(Window.get(), Qt::Key_Home);
  EXPECT_DOUBLE_EQ(Map().Zoom(), 1);
  // With the focus in the map, the view takes the arrows and Home itself.
  Window->Core().ZoomIn();
  Port()->setFocus();
  Map().setFocus();
  const double L2 = Map().ViewLeft();
  QTest::keyClick(&Map(), Qt::Key_Left);
  EXPECT_NEAR(Map().ViewLeft(), L2 - Map().ViewWidth() / 10, W * 1e-4);
  QTest::keyClick(&Map(), Qt::Key_Home);
  EXPECT_DOUBLE_EQ(Map().Zoom(), 1);

  const std::pair<QAction*, QKeySequence> Shown[] = {
      {Window->Open1, QKeySequence("Ctrl+O")},
      {Window->Print1, QKeySequence("Ctrl+P")},
      {Window->Exit1, QKeySequence("Ctrl+Q")},
      {Window->About1, QKeySequence("F1")},
      {Window->GoTo1, QKeySequence("Ctrl+G")},
      {Window->mnuViewZoomIn, QKeySequence("+")},
      {Window->mnuViewZoomOut, QKeySequence("-")},
      {Window->mnuViewZoomExtents, QKeySequence("Home")},
      {Window->mnuViewZoomPrevious, QKeySequence("Backspace")}};
  for (const auto& [A, K] : Shown) EXPECT_EQ(A->shortcut(), K) << A->text().toStdString();
  // The View menu sits between Options and Help; the described menus keep their letters.
  QStringList Menus;
  for (QAction* A : Window->menuBar()->actions()) Menus << A->text();
  EXPECT_EQ(Menus, (QStringList{"&File", "&Options", "&View", "&Help"}));
}

TEST_F(DesktopWindow, GoToTakesANumberOrAPointAndRejectsBadText) {
  Open();
  Window->LoadModelFile(Model());
  Window->GoToText("2");
  ASSERT_NE(Window->Core().SelectedTriangle(), nullptr);
  EXPECT_EQ(Window->Core().SelectedTriangle()->Number, 2);
  // Centred on the triangle, all of it in view.
  EXPECT_NEAR(Map().ViewLeft() + Map().ViewWidth() / 2, 5, 1e-3 * Map().ViewWidth());
  EXPECT_LE(Map().ViewLeft(), 0);
  EXPECT_GE(Map().ViewRight(), 10);
  Window->GoToText(" 2.5, 3 ");
  EXPECT_EQ(Window->Core().SelectedTriangle()->Number, 1);
  EXPECT_TRUE(Window->Core().HasMark());
  EXPECT_NEAR(Map().ViewLeft() + Map().ViewWidth() / 2, 2.5, Map().ViewWidth() * 1e-3);

  const std::pair<const char*, const char*> Bad[] = {
      {"3", "There is no triangle 3: the numbers go from 1 to 2."},
      {"0", "There is no triangle 0: the numbers go from 1 to 2."},
      {"99999999999999999999", "There is no triangle 99999999999999999999"},
      {"abc", "\"abc\" is neither a triangle number"},
      {"1e999 5", "The easting 1e999 is too large."},
      {"1 2 3", "Enter a triangle number, or an easting and a northing."},
      {"", "Enter a triangle number"},
      {"5, x", "The northing \"x\" is not a number."}};
  for (const auto& [Text, Message] : Bad) {
    TBoxWatcher Box;
    const double Z = Map().Zoom();
    Window->GoToText(Text);
    EXPECT_TRUE(Box.Text.startsWith(Message)) << Text << ": " << Box.Text.toStdString();
    EXPECT_DOUBLE_EQ(Map().Zoom(), Z);
  }
  // Through the menu with its dialog.
  Window->RunGoToDialog = [](QString& T) {
    T = "1";
    return true;
  };
  Window->GoTo1->trigger();
  EXPECT_EQ(Window->Core().SelectedTriangle()->Number, 1);
}

TEST_F(DesktopWindow, DroppedModelLoadsAndABadOneGetsTheErrorBox) {
  Open();
  bool Accepted = true;
  Drop({QUrl::fromLocalFile(QString::fromStdString(Dir.File("notes.txt")))}, &Accepted);
  EXPECT_FALSE(Accepted);  // not a kind the viewer reads
  const QString F = Model();
  Drop({QUrl("https://example.invalid/x.kvx"), QUrl::fromLocalFile(F)}, &Accepted);
  EXPECT_TRUE(Accepted);
  ASSERT_TRUE(QTest::qWaitFor([&] { return Window->windowTitle() == "KVX Viewer - [" + F + "]"; }));
  EXPECT_EQ(Window->Core().Model().Triangles().Count(), 2);

  // A broken file: the error box, and the model shown before stays.
  const std::string Broken = Dir.File("broken.KVX");
  WriteFileText(Broken, "not a model");
  TBoxWatcher Box;
  Drop({QUrl::fromLocalFile(QString::fromStdString(Broken))}, &Accepted);
  EXPECT_TRUE(Accepted);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !Box.Text.isEmpty(); }));
  EXPECT_EQ(Window->Core().Model().Triangles().Count(), 2);
}

TEST_F(DesktopWindow, RecentFilesSettingsAndGeometryRoundTrip) {
  Open();
  // A first start keeps the design size.
  EXPECT_EQ(Window->size(), QSize(515, 392));
  QStringList Names;
  for (int i = 0; i < 10; ++i) Names << Model("m" + std::to_string(i) + ".kvx");
  for (const QString& N : Names) Window->LoadModelFile(N);
  Window->LoadModelFile(Names[5]);  // again: moves to the top, not listed twice
  ASSERT_EQ(Window->RecentFileActions().size(), 8);
  EXPECT_EQ(Window->RecentFileActions()[0]->data().toString(), Names[5]);
  EXPECT_EQ(Window->RecentFileActions()[1]->data().toString(), Names[9]);
  EXPECT_EQ(Window->RecentFileActions()[7]->data().toString(), Names[2]);  // 0 and 1 fell off

  Window->mnuOptionsEdges->trigger();  // off
  QTest::mouseClick(Window->btnPanMode, Qt::LeftButton);
  Window->resize(640, 480);
  Window->move(50, 60);
  const QSize Size = Window->size();
  Window->close();

  Open();
  EXPECT_EQ(Window->size(), Size);
  EXPECT_FALSE(Window->Core().LayerShown(TLayer::Edges));
  EXPECT_FALSE(Window->mnuOptionsEdges->isChecked());
  EXPECT_TRUE(Window->Core().LayerShown(TLayer::Triangles));
  EXPECT_EQ(Map().MouseMode(), mmPan);
  EXPECT_TRUE(Window->btnPanMode->isChecked());
  ASSERT_EQ(Window->RecentFileActions().size(), 8);
  EXPECT_EQ(Window->RecentFileActions()[0]->data().toString().toStdString(),
            Names[5].toStdString());

  // A recent file that has gone: a message, and it leaves the list.
  std::filesystem::remove(Names[9].toStdString());
  TBoxWatcher Box;
  Window->RecentFileActions()[1]->trigger();
  EXPECT_TRUE(Box.Text.contains(Names[9])) << Box.Text.toStdString();
  EXPECT_EQ(Window->RecentFileActions().size(), 7);
  EXPECT_NE(Window->RecentFileActions()[1]->data().toString(), Names[9]);
  Window->RecentFileActions()[0]->trigger();
  EXPECT_EQ(Window->windowTitle(), "KVX Viewer - [" + Names[5] + "]");
}

TEST_F(DesktopWindow, LoadRunsOffTheWindowsThreadAndShowsTheModel) {
  Open();
  std::thread::id StepThread;
  int Steps = 0;
  // Written on the loading thread, read once the load has returned (the thread is joined).
  Window->OnLoadStep = [&](TWorkProgress&) {
    StepThread = std::this_thread::get_id();
    ++Steps;
  };
  const QString F = Model();
  Window->LoadModelFile(F);
  EXPECT_GT(Steps, 0);
  EXPECT_NE(StepThread, std::this_thread::get_id());
  EXPECT_EQ(Window->Core().Model().Triangles().Count(), 2);
  EXPECT_EQ(Window->windowTitle(), "KVX Viewer - [" + F + "]");
  EXPECT_FALSE(Window->Loading());
  EXPECT_FALSE(Window->LoadProgressBar->isVisible());
  // The search index came with the model.
  double Z = 0;
  EXPECT_EQ(Window->Core().Model().FindTriangle(1, 1, Z),
            Window->Core().Model().Triangles().Triangle(0));
}

TEST_F(DesktopWindow, CancelledLoadLeavesThePreviousModelShown) {
  Open();
  const QString First = Model();
  Window->LoadModelFile(First);
  TTriangle* Kept = Window->Core().Model().Triangles().Triangle(1);
  Window->Core().SelectTriangle(Kept);
  const std::string Other = Dir.File("other.kvx");
  WriteModelFile(Other, {{{{0, 0, 5}, {4, 0, 5}, {0, 4, 5}}}});
  Window->OnLoadStep = [](TWorkProgress& P) { P.Cancel(); };
  TBoxWatcher Box;
  Window->LoadModelFile(QString::fromStdString(Other));
  EXPECT_TRUE(Box.Text.isEmpty()) << Box.Text.toStdString();
  EXPECT_EQ(Window->Core().Model().Triangles().Count(), 2);
  EXPECT_EQ(Window->Core().Model().Triangles().Triangle(1), Kept);
  EXPECT_EQ(Window->Core().SelectedTriangle(), Kept);
  EXPECT_EQ(Window->windowTitle(), "KVX Viewer - [" + First + "]");
  ASSERT_EQ(Window->RecentFileActions().size(), 1);
  // Not cancelled, the same file loads.
  Window->OnLoadStep = nullptr;
  Window->LoadModelFile(QString::fromStdString(Other));
  EXPECT_EQ(Window->Core().Model().Triangles().Count(), 1);
  EXPECT_EQ(Window->Core().SelectedTriangle(), nullptr);
}

TEST_F(DesktopWindow, CancelAtAnyMomentOfALoadKeepsThePreviousModel) {
  Open();
  const QString First = Model();
  // A model with every section, so that its load reports several times.
  const std::string Other = Dir.File("other.kvx");
  WriteModelFile(Other, {{{{0, 0, 5}, {4, 0, 5}, {0, 4, 5}}}, {{{4, 0, 5}, {4, 4, 6}, {0, 4, 5}}}});
  int Reports = 0;
  Window->OnLoadStep = [&](TWorkProgress&) { ++Reports; };
  Window->LoadModelFile(QString::fromStdString(Other));
  Window->OnLoadStep = nullptr;
  Window->LoadModelFile(First);
  ASSERT_GT(Reports, 1);
  TTriangle* Kept = Window->Core().Model().Triangles().Triangle(1);
  // The status bar's Cancel clicked at each report, the last one included: that click
  // reaches the window after the worker's last look at the cancel flag, while it is
  // still finishing the model.
  for (int At = 1; At <= Reports; ++At) {
    SCOPED_TRACE("cancel at report " + std::to_string(At));
    int Seen = 0;
    Window->OnLoadStep = [&](TWorkProgress&) {
      if (++Seen == At)
        QMetaObject::invokeMethod(
            Window->btnCancelLoad, [this] { Window->btnCancelLoad->click(); },
            Qt::QueuedConnection);
    };
    TBoxWatcher Box;
    Window->LoadModelFile(QString::fromStdString(Other));
    EXPECT_TRUE(Box.Text.isEmpty()) << Box.Text.toStdString();
    EXPECT_EQ(Window->Core().Model().Triangles().Triangle(1), Kept);
    EXPECT_EQ(Window->windowTitle(), "KVX Viewer - [" + First + "]");
    EXPECT_FALSE(Window->Loading());
  }
}

TEST_F(DesktopWindow, LoadProgressNamesItsPhaseAndOnlyClimbs) {
  Open();
  Window->ProgressDelayMs = 0;
  std::vector<int> Values;
  std::atomic<bool> Climbed{false};
  QObject::connect(Window->LoadProgressBar, &QProgressBar::valueChanged, [&](int V) {
    if (Window->LoadProgressBar->isVisible()) Values.push_back(V);
    if (V > 0) Climbed = true;
  });
  // The load waits past half way until the window has shown some progress, so that the
  // bar is up when the load ends.
  Window->OnLoadStep = [&](TWorkProgress& P) {
    for (auto Until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
         P.Fraction() > 0.5 && !Climbed && std::chrono::steady_clock::now() < Until;)
      std::this_thread::yield();
  };
  Window->LoadModelFile(Model());
  ASSERT_FALSE(Values.empty());
  EXPECT_TRUE(std::is_sorted(Values.begin(), Values.end())) << ::testing::PrintToString(Values);
  EXPECT_EQ(Window->LoadProgressBar->format(), "Reading %p%");
}

TEST_F(DesktopWindow, StatusBarCancelStopsALoadWhileTheWindowKeepsAnswering) {
  Open();
  const QString First = Model();
  Window->LoadModelFile(First);
  Window->ProgressDelayMs = 0;
  // The load waits at its first report until it is cancelled: it can only end by the
  // status bar's Cancel, which the window must show and answer while the load runs.
  Window->OnLoadStep = [](TWorkProgress& P) {
    while (!P.Cancelled()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  };
  bool Clicked = false, IgnoredSecond = false;
  QTimer User;
  QObject::connect(&User, &QTimer::timeout, [&] {
    if (Clicked || !Window->btnCancelLoad->isVisible()) return;
    // Meanwhile the keys still zoom the model shown, and a second load is refused.
    QTest::keyClick(Window.get(), Qt::Key_Plus);
    Window->LoadModelFile(First);
    IgnoredSecond = Window->Loading();
    Clicked = true;
    QTest::mouseClick(Window->btnCancelLoad, Qt::LeftButton);
  });
  User.start(5);
  TBoxWatcher Box;  // a cancel that ends in an error box fails here rather than hanging
  Window->LoadModelFile(Model("second.kvx"));
  EXPECT_TRUE(Box.Text.isEmpty()) << Box.Text.toStdString();
  EXPECT_TRUE(Clicked);
  EXPECT_TRUE(IgnoredSecond);
  EXPECT_DOUBLE_EQ(Map().Zoom(), 2);
  EXPECT_EQ(Window->windowTitle(), "KVX Viewer - [" + First + "]");
  EXPECT_FALSE(Window->LoadProgressBar->isVisible());
  EXPECT_FALSE(Window->btnCancelLoad->isVisible());
}
