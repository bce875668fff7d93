// The viewer on a real X screen (run under Xvfb, also at QT_SCALE_FACTOR=2): a shot of
// the screen at high zoom shows the triangle numbers at the triangles' centres.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "MapView.h"
#include "ModelFiles.h"
#include "ScreenShots.h"
#include "TINMap.h"
#include "TINModel.h"
#include "TempDir.h"

namespace {
// Dark, colourless pixels of the shot within R (device pixels): the labels' ink. The
// model's lines are coloured, and the map's own texts are given a colour below.
int InkPixels(const QImage& Shot, const QRect& R) {
  int N = 0;
  for (int y = std::max(R.top(), 0); y <= std::min(R.bottom(), Shot.height() - 1); ++y)
    for (int x = std::max(R.left(), 0); x <= std::min(R.right(), Shot.width() - 1); ++x) {
      const QColor C = Shot.pixelColor(x, y);
      if (C.red() < 90 && C.green() < 90 && C.blue() < 90) ++N;
    }
  return N;
}
}  // namespace

TEST(ViewerScreen, LabelsAtHighZoomAppearAtTheTriangleCentres) {
  TTempDir Dir;
  const std::string F = Dir.File("two.kvx");
  WriteModelFile(F, TwoTriangles());
  TfrmTINMap W;
  // Wholly on the screen at either ratio.
  W.move(0, 0);
  W.resize(500, 400);
  W.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&W));
  TMapView& V = *W.MapView();
  V.SetFontColor(TColor{200, 0, 200});
  W.mnuOptionsStartPoints->trigger();  // its crosses are black
  W.LoadModelFile(QString::fromStdString(F));
  ASSERT_EQ(W.Core().Model().Triangles().Count(), 2);
  W.Core().ZoomIn();
  QApplication::processEvents();
  const qreal Ratio = W.devicePixelRatioF();
  // A triangle's label box around the device point of a world point, on the shot.
  auto Around = [&](double X, double Y) {
    const QPoint P = V.viewport()->mapToGlobal(QPoint(V.WorldToDeviceX(X), V.WorldToDeviceY(Y)));
    return QRect(QPoint(int((P.x() - 20) * Ratio), int((P.y() - 12) * Ratio)),
                 QSize(int(40 * Ratio), int(24 * Ratio)));
  };
  const QPoint Map0 = V.viewport()->mapToGlobal(QPoint(0, 0));
  const QRect Map(Map0 * Ratio, V.viewport()->size() * Ratio);
  // The inscribed circles of the two right triangles (legs of 10) are centred at
  // (2.93, 2.93) and (7.07, 7.07), both in view at twice the full extent.
  const double In = 10 - 10 / std::sqrt(2.0);
  const QImage Shot = ShotShowingPicture(V);
  if (const char* Keep = std::getenv("KVX_SHOT")) Shot.save(Keep);  // to look at by hand
  const int One = InkPixels(Shot, Around(In, In)), Two = InkPixels(Shot, Around(10 - In, 10 - In));
  EXPECT_GT(One, 5) << "no label at triangle 1's centre";
  EXPECT_GT(Two, 5) << "no label at triangle 2's centre";
  // And nowhere else.
  EXPECT_EQ(InkPixels(Shot, Map), One + Two);

  // Without the triangles layer there are no labels, and no ink at all.
  W.mnuOptionsTriangles->trigger();
  EXPECT_EQ(InkPixels(ShotWhen([&] { return W.screen()->grabWindow(0).toImage(); },
                               [&](const QImage& S) { return InkPixels(S, Map) == 0; }),
                      Map),
            0);
}
