// The map's picture written straight into memory against the picture drawn through the
// painter (the reference): the same pixels for every layer, at several zooms and window
// sizes, on a model large enough to be drawn on all cores.
#include <gtest/gtest.h>

#include <QTest>
#include <algorithm>
#include <limits>
#include <random>

#include "MapView.h"
#include "ModelFiles.h"
#include "TINMap.h"
#include "TINModel.h"
#include "TempDir.h"

namespace {

// A jittered grid of Cells x Cells squares, two triangles each, in shuffled order, and a
// few long slivers across it whose sides reach beyond the lines written directly.
std::vector<TTriangleCorners> JitteredGrid(int Cells) {
  std::mt19937 Rng(3);
  std::uniform_real_distribution<double> Jitter(-0.3, 0.3);
  std::vector<std::vector<TCorner>> P(Cells + 1, std::vector<TCorner>(Cells + 1));
  for (int i = 0; i <= Cells; ++i)
    for (int j = 0; j <= Cells; ++j)
      P[i][j] = {1000 + i + Jitter(Rng), 5000 + j + Jitter(Rng), (i * j) % 17 * 0.5};
  std::vector<TTriangleCorners> T;
  for (int i = 0; i < Cells; ++i)
    for (int j = 0; j < Cells; ++j) {
      T.push_back({P[i][j], P[i + 1][j], P[i][j + 1]});
      T.push_back({P[i + 1][j], P[i + 1][j + 1], P[i][j + 1]});
    }
  std::shuffle(T.begin(), T.end(), Rng);
  const double E = 1000 + Cells + 40;
  for (int k = 0; k < 6; ++k)
    T.push_back(
        {{{E, 5000.0 + k * 30, 0}, {E + 300, 5010.0 + k * 30, 1}, {E + 10, 5020.0 + k * 30, 2}}});
  return T;
}

// Sizes the main window so that its map's client area is Client.
void ResizeMapClient(TfrmTINMap& W, QSize Client) {
  const TMapView& V = *W.MapView();
  W.resize(W.width() - V.viewport()->width() + Client.width(),
           W.height() - V.viewport()->height() + Client.height());
  QCoreApplication::processEvents();
}

int DifferingPixels(const QImage& A, const QImage& B) {
  if (A.size() != B.size()) return -1;
  int N = 0;
  for (int Y = 0; Y < A.height(); ++Y)
    for (int X = 0; X < A.width(); ++X) N += A.pixel(X, Y) != B.pixel(X, Y);
  return N;
}

}  // namespace

TEST(MapPicture, DirectPixelsMatchThePainterAtEveryZoomAndSize) {
  TTempDir Dir;
  const std::string F = Dir.File("grid.kvx");
  WriteModelFile(F, JitteredGrid(330));  // 217,800 triangles: drawn in parts
  TfrmTINMap W;
  W.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&W));
  W.LoadModelFile(QString::fromStdString(F));
  TTINMapCore& Core = W.Core();
  ASSERT_GT(Core.Model().Triangles().Count(), 3 * 65536);  // four parts or more
  TMapView& V = *W.MapView();
  for (TLayer L : {TLayer::Edges, TLayer::StartPoints, TLayer::Limits})
    if (!Core.LayerShown(L)) Core.ToggleLayer(L);
  Core.SelectTriangle(Core.Model().Triangles().Triangle(1000));

  int Pictures = 0;
  for (QSize Client : {QSize(640, 480), QSize(1023, 701), QSize(333, 517)}) {
    ResizeMapClient(W, Client);
    for (double Zoom : {1.0, 1.7, 4.0, 16.0, 64.0}) {
      Core.ZoomExtents();
      if (Zoom > 1)
        V.ZoomAbout(false, V.ExtentMinX() + 0.37 * (V.ExtentMaxX() - V.ExtentMinX()),
                    V.ExtentMinY() + 0.61 * (V.ExtentMaxY() - V.ExtentMinY()), Zoom);
      V.SetDirectPixels(false);
      V.Repaint();
      const QImage Reference = V.Picture().copy();
      V.SetDirectPixels(true);
      V.Repaint();
      EXPECT_EQ(DifferingPixels(Reference, V.Picture()), 0)
          << Client.width() << "x" << Client.height() << " zoom " << Zoom;
      ++Pictures;
    }
  }
  EXPECT_EQ(Pictures, 15);
}

TEST(MapPicture, CornerTableDrawsWhatReadingTheCornersDraws) {
#ifdef KVX_PORTABLE
  GTEST_SKIP() << "the portable vertex pool is not laid out in 2 MB-aligned chunks, so no "
                  "corner table is made and both pictures would be drawn the same way";
#endif
  TTempDir Dir;
  const std::string F = Dir.File("grid.kvx");
  WriteModelFile(F, JitteredGrid(330));
  TfrmTINMap W;
  W.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&W));
  W.LoadModelFile(QString::fromStdString(F));
  TTINMapCore& Core = W.Core();
  TMapView& V = *W.MapView();
  if (!Core.LayerShown(TLayer::Edges)) Core.ToggleLayer(TLayer::Edges);
  // The picture with the corners read, then with the table (made for this view, or kept).
  auto Compare = [&](const std::string& What) {
    Core.SetCornerTableFrom(std::numeric_limits<int>::max());
    V.Repaint();
    const QImage Reference = V.Picture().copy();
    ASSERT_FALSE(Core.CornerTableDrew()) << What;
    Core.SetCornerTableFrom(0);
    V.Repaint();
    ASSERT_TRUE(Core.CornerTableDrew()) << What;
    EXPECT_EQ(DifferingPixels(Reference, V.Picture()), 0) << What;
  };
  for (QSize Client : {QSize(640, 480), QSize(1023, 701)}) {
    ResizeMapClient(W, Client);
    // Whole model; zoomed in far enough that many sides cross the window's edges, yet
    // still walked whole.
    for (double Zoom : {1.0, 1.7, 2.0}) {
      Core.ZoomExtents();
      if (Zoom > 1)
        V.ZoomAbout(false, V.ExtentMinX() + 0.37 * (V.ExtentMaxX() - V.ExtentMinX()),
                    V.ExtentMinY() + 0.61 * (V.ExtentMaxY() - V.ExtentMinY()), Zoom);
      Compare(std::to_string(Client.width()) + " zoom " + std::to_string(Zoom));
    }
  }
  // The same view again after the model is opened again: the vertices now lie elsewhere
  // in memory, so the table kept for the view must not be used.
  Core.SetCornerTableFrom(0);
  Core.ZoomExtents();
  V.Repaint();
  W.LoadModelFile(QString::fromStdString(F));
  Core.ZoomExtents();
  Compare("opened again");
}
