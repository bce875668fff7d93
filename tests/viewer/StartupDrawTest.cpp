// The program started with a model: the window may still be settling at its size (a
// saved geometry, then the window manager's) when the model arrives; the model is drawn
// once before the first complete picture.
#include <gtest/gtest.h>

#include <QApplication>
#include <QSettings>
#include <QTest>

#include "MapView.h"
#include "ModelFiles.h"
#include "TINMap.h"
#include "TINModel.h"
#include "TempDir.h"
#include "ToolWindows.h"

namespace {

// Stands in for the window manager: once the model is shown (the caption names it), a
// new size arrives as a queued event, as the manager's would.
class TLateResize : public QObject {
 public:
  TLateResize(QWidget& Window, const QString& Model, QSize Size)
      : FWindow(Window), FModel(Model), FSize(Size) {
    Window.installEventFilter(this);
  }
  bool Sent = false;

 protected:
  bool eventFilter(QObject*, QEvent* E) override {
    if (E->type() == QEvent::WindowTitleChange && !Sent && FWindow.windowTitle().contains(FModel)) {
      Sent = true;
      QMetaObject::invokeMethod(
          this, [this] { FWindow.resize(FSize); }, Qt::QueuedConnection);
    }
    return false;
  }

 private:
  QWidget& FWindow;
  QString FModel;
  QSize FSize;
};

TEST(StartupDraw, ModelGivenOnTheCommandLineIsDrawnOnceAtTheSettledSize) {
  TfrmTINMap::OpenSettings()->clear();
  TTempDir Dir;
  const QString Model = QString::fromStdString(Dir.File("two.kvx"));
  WriteModelFile(Model.toStdString(), TwoTriangles());
  {
    // A previous run left a size other than the design size.
    TfrmTINMap Previous;
    Previous.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Previous));
    Previous.resize(640, 470);
    Previous.close();
  }
  TfrmTINMap W(QStringList{Model});
  TToolWindows Tools(&W);
  W.SetToolWindows(Tools.TriInfo(), Tools.HeaderInfo(), Tools.HealthCheck());
  TMapView& Map = *W.MapView();
  int Draws = 0;
  const auto Paint = Map.OnPaint;
  Map.OnPaint = [&] {
    if (W.Core().Model().Triangles().Count() > 0) ++Draws;
    Paint();
  };
  TLateResize Manager(W, Model, QSize(700, 530));
  W.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&W));
  EXPECT_EQ(W.size(), QSize(640, 470));
  (void)QTest::qWaitFor([&] { return Manager.Sent && Draws > 0; });
  QTest::qWait(100);  // anything still queued, the manager's size and the paint included
  ASSERT_TRUE(Manager.Sent);
  EXPECT_EQ(W.size(), QSize(700, 530));
  EXPECT_EQ(Draws, 1);

  // That one picture is the complete one: the view's size, and what a fresh draw gives.
  const QImage Shown = Map.Picture().copy();
  EXPECT_EQ(Shown.size(), Map.viewport()->size());
  Map.Repaint();
  EXPECT_EQ(Draws, 2);  // drawing at once again, as every other path expects
  EXPECT_EQ(Shown, Map.Picture());
  Map.OnPaint = Paint;
  TfrmTINMap::OpenSettings()->clear();
}

}  // namespace
