// The viewer on a real X screen at the device pixel ratio of the run (QT_SCALE_FACTOR 1,
// 1.5 or 2 under Xvfb; KVX_EXPECT_RATIO says which): the map picture has the screen's
// device pixels and is shown without scaling, the wireframe and the rubber band are one
// device pixel wide, and the pointer maps to the world exactly as at ratio 1.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "Icons.h"
#include "MapView.h"
#include "ModelFiles.h"
#include "ScreenShots.h"
#include "TINMap.h"
#include "TINModel.h"
#include "TempDir.h"

namespace {

double ExpectedRatio() {
  const char* R = std::getenv("KVX_EXPECT_RATIO");
  return R ? std::atof(R) : 1;
}

// Anything but the white background: the model's lines are green inside, blue round it.
bool IsInk(QRgb P) { return (P & 0xFFFFFF) != 0xFFFFFF; }
bool IsDark(QRgb P) { return qRed(P) < 90 && qGreen(P) < 90 && qBlue(P) < 90; }

// The lengths of the runs of drawn pixels down column X of Image, rows Top..Bottom-1.
std::vector<int> InkRunsDown(const QImage& Image, int X, int Top, int Bottom) {
  std::vector<int> Runs;
  int Run = 0;
  for (int Y = Top; Y < Bottom; ++Y) {
    if (IsInk(Image.pixel(X, Y))) {
      ++Run;
    } else if (Run) {
      Runs.push_back(Run);
      Run = 0;
    }
  }
  if (Run) Runs.push_back(Run);
  return Runs;
}

class HighDensityScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    File = Dir.File("two.kvx");
    WriteModelFile(File, TwoTriangles());
    Window.move(0, 0);
    Window.resize(501, 403);  // odd sides: the picture's far edges at ratio 1.5
    Window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Window));
    Window.LoadModelFile(QString::fromStdString(File));
    ASSERT_EQ(Window.Core().Model().Triangles().Count(), 2);
    QApplication::processEvents();
  }
  TMapView& View() { return *Window.MapView(); }
  QWidget* Port() { return View().viewport(); }

  TTempDir Dir;
  std::string File;
  TfrmTINMap Window;
};

}  // namespace

TEST_F(HighDensityScreen, PictureHasTheDevicePixelsAndTheWireframeIsOnePixelWide) {
  TMapView& V = View();
  const double Ratio = Port()->devicePixelRatio();
  ASSERT_DOUBLE_EQ(Ratio, ExpectedRatio()) << "the run is not at the ratio it is meant for";
  const QSize Client = Port()->size();
  ASSERT_EQ(QSize(V.ClientWidth(), V.ClientHeight()), Client);
  const QImage& Pic = V.Picture();
  EXPECT_EQ(Pic.size(), QSize(int(std::ceil(Client.width() * Ratio - 1e-6)),
                              int(std::ceil(Client.height() * Ratio - 1e-6))));
  EXPECT_DOUBLE_EQ(Pic.devicePixelRatio(), Ratio);

  // Down the middle of the model (world x = 5) the bottom side, the diagonal and the top
  // side each cross in exactly one device pixel, on the picture and on the screen.
  const int Column = static_cast<int>(std::floor((V.WorldToDeviceX(5) + 0.5) * Ratio));
  const std::vector<int> One{1, 1, 1};
  EXPECT_EQ(InkRunsDown(Pic, Column, 0, Pic.height()), One);
  // The same pixels on the screen: the picture is shown as it is, not scaled.
  const QImage Shot = ShotShowingPicture(V);
  const QPoint Origin = Port()->mapToGlobal(QPoint(0, 0));
  const int SX = static_cast<int>(std::round(Origin.x() * Ratio)),
            SY = static_cast<int>(std::round(Origin.y() * Ratio));
  const int SW = static_cast<int>(std::floor(Client.width() * Ratio)),
            SH = static_cast<int>(std::floor(Client.height() * Ratio));
  ASSERT_LE(SX + SW, Shot.width());
  ASSERT_LE(SY + SH, Shot.height());
  EXPECT_EQ(InkRunsDown(Shot, SX + Column, SY, SY + SH), One);
  int Differing = 0;
  for (int Y = 0; Y < SH; ++Y)
    for (int X = 0; X < SW; ++X) Differing += Shot.pixel(SX + X, SY + Y) != Pic.pixel(X, Y);
  EXPECT_EQ(Differing, 0) << "the screen shows the picture scaled or shifted";
}

TEST_F(HighDensityScreen, PointerMapsToTheWorldAsAtRatioOne) {
  TMapView& V = View();
  // The same model's extents in a view of the same client size, with no screen at all.
  TMapViewCore Plain;
  Plain.SetExtents(V.ExtentMinX(), V.ExtentMaxX(), V.ExtentMinY(), V.ExtentMaxY());
  Plain.Resize(Port()->width(), Port()->height());
  Plain.SetView(true, Plain.TotalLeft(), Plain.TotalBottom(), 1);
  EXPECT_EQ(V.ViewLeft(), Plain.ViewLeft());
  EXPECT_EQ(V.ViewBottom(), Plain.ViewBottom());
  EXPECT_EQ(V.ViewWidth(), Plain.ViewWidth());
  EXPECT_EQ(V.ViewHeight(), Plain.ViewHeight());
  EXPECT_EQ(V.DrawRect(), Plain.DrawRect());
  // Points whose screen positions are whole device pixels at ratio 1.5 too (even
  // global coordinates), so the X server cannot round them to a neighbour.
  const QPoint Origin = Port()->mapToGlobal(QPoint(0, 0));
  auto Even = [&](QPoint P) {
    return P - QPoint((Origin.x() + P.x()) % 2, (Origin.y() + P.y()) % 2);
  };
  const std::vector<QPoint> Points{QPoint(2, 2), QPoint(137, 91),
                                   QPoint(Port()->width() / 2, Port()->height() / 3),
                                   QPoint(Port()->width() - 1, Port()->height() - 1)};
  for (QPoint P : Points) {
    P = Even(P);
    QTest::mouseMove(Port(), P);
    const double X = Plain.DeviceToWorldX(P.x()), Y = Plain.DeviceToWorldY(P.y());
    double Z = 0;
    const bool On = Window.Core().Model().FindTriangle(X, Y, Z) != nullptr;
    const std::string Expected = TTINMapCore::PositionText(X, Y, On, Z);
    // The move may come round through the X server.
    (void)QTest::qWaitFor([&] { return Window.StatusPanel0->text().toStdString() == Expected; },
                          2000);
    EXPECT_EQ(Window.StatusPanel0->text().toStdString(), Expected) << P.x() << "," << P.y();
    EXPECT_EQ(V.WorldToDeviceX(X), Plain.WorldToDeviceX(X));
    EXPECT_EQ(V.WorldToDeviceY(Y), Plain.WorldToDeviceY(Y));
  }
}

TEST_F(HighDensityScreen, RubberBandIsOneDevicePixelWideAndErasesItself) {
  TMapView& V = View();
  const double Ratio = Port()->devicePixelRatio();
  ASSERT_EQ(V.MouseMode(), mmZoom);
  const QImage Before = V.Picture().copy();
  const QPoint From(101, 77), To(301, 233);
  QTest::mousePress(Port(), Qt::LeftButton, Qt::NoModifier, From);
  QTest::mouseMove(Port(), To);
  QApplication::processEvents();
  const QImage& Pic = V.Picture();
  const int Top = static_cast<int>(std::floor(From.y() * Ratio));
  const int Left = static_cast<int>(std::floor(From.x() * Ratio));
  const int Right = static_cast<int>(std::floor(V.DragEnd().X * Ratio));
  auto DarkInRow = [&](int Y) {
    int N = 0;
    for (int X = Left + 2; X < Right - 2; ++X)
      N += IsDark(Pic.pixel(X, Y)) && !IsDark(Before.pixel(X, Y));
    return N;
  };
  // The dotted top side: every other device pixel of one row, nothing in the rows beside.
  EXPECT_GE(DarkInRow(Top), (Right - Left - 4) / 2 - 2);
  EXPECT_EQ(DarkInRow(Top - 1), 0);
  EXPECT_EQ(DarkInRow(Top + 1), 0);
  // Back to the start and let go: too small a box to zoom, and the band is gone.
  QTest::mouseMove(Port(), From);
  QTest::mouseRelease(Port(), Qt::LeftButton, Qt::NoModifier, From);
  QApplication::processEvents();
  EXPECT_TRUE(V.Picture() == Before);
}

TEST(HighDensityIcons, ToolbarIconsAreDrawnAtTheDevicePixels) {
  const QIcon Icon = icons::ZoomIn();
  // At ratio 1 the picture is its own size, as ever.
  const QPixmap Plain = Icon.pixmap(QSize(20, 19), 1.0);
  EXPECT_EQ(Plain.size(), QSize(16, 16));
  for (double Ratio : {1.5, 2.0}) {
    const QPixmap P = Icon.pixmap(QSize(20, 19), Ratio);
    // The button's whole icon area in device pixels, so Qt shows it unscaled.
    EXPECT_EQ(P.size(), QSize(20, 19) * Ratio) << Ratio;
    EXPECT_DOUBLE_EQ(P.devicePixelRatio(), Ratio);
    // The drawing spans its 16 x 16 logical pixels in device pixels, centred as a style
    // centres the small picture: drawn at the ratio, not a scaled-up 16 x 16.
    const QImage I = P.toImage();
    QRect Ink;
    for (int Y = 0; Y < I.height(); ++Y)
      for (int X = 0; X < I.width(); ++X)
        if (qAlpha(I.pixel(X, Y)) > 0) Ink |= QRect(X, Y, 1, 1);
    EXPECT_GE(Ink.width(), int(13 * Ratio)) << Ratio;
    EXPECT_LE(Ink.right(), int((2 + 16) * Ratio)) << Ratio;
    EXPECT_GE(Ink.left(), int(2 * Ratio)) << Ratio;
  }
}
