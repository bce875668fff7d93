// Painting at a device pixel ratio (a high-density screen): the owner and the decorations
// draw in device pixels, while the transform outside the paint, the mouse and the zoom
// stay in client pixels.
#include <vector>

#include "TestView.h"

namespace {
// A view that paints its screen at a ratio, on a surface of the matching resolution,
// and records what DrawRect and PaintScale were while the owner drew.
class TRatioView : public TTestView {
 public:
  explicit TRatioView(double R) : Ratio(R), Device(int(96 * R), int(96 * R)) {
    OnPaint = [this] {
      RectInPaint = DrawRect();
      ScaleInPaint = PaintScale();
      DrawCanvas()->SetPenColor(clGreen);
      DrawLine(10, 20, 30, 40);
      DrawLine(0, 100, 400, 100);
    };
  }
  double Ratio;
  TRecordingSurface Device;
  TDeviceRect RectInPaint;
  double ScaleInPaint = 0;

 protected:
  void DoRepaint() override {
    ++Repaints;
    Device.Clear();
    Paint(Device, Ratio);
  }
  void DoDrawDragShape() override { DrawDragShape(Band, Ratio); }
};
}  // namespace

TEST(MapViewPixelRatio, DeviceExtentCoversTheClientToTheNextWholePixel) {
  struct Case {
    int Client;
    double Ratio;
    int Device;
  };
  const Case Cases[] = {{100, 1, 100},
                        {100, 2, 200},
                        {100, 1.5, 150},
                        {101, 1.5, 152},
                        {100, 1.1, 110},
                        {7, 1.25, 9},
                        {0, 2, 0},
                        {100, 0, 100},
                        {100, -2, 100},
                        {1, 1.75, 2},
                        {2000000000, 2, 2147483647}};
  for (const Case& C : Cases)
    EXPECT_EQ(TMapViewCore::DeviceExtent(C.Client, C.Ratio), C.Device)
        << C.Client << " at " << C.Ratio;
}

TEST(MapViewPixelRatio, OwnerDrawsInDevicePixelsAndTheClientMappingStays) {
  struct Case {
    double Ratio;
    TDeviceRect Rect;
    std::vector<int> Short, Across;
  };
  const Case Cases[] = {
      {1, {0, 0, 400, 200}, {10, 180, 30, 160}, {0, 100, 400, 100}},
      {2, {0, 0, 800, 400}, {20, 360, 60, 320}, {0, 200, 800, 200}},
      {1.5, {0, 0, 600, 300}, {15, 270, 45, 240}, {0, 150, 600, 150}},
  };
  for (const Case& C : Cases) {
    TRatioView View(C.Ratio);
    ShowUnitView(View);
    View.Repaint();
    EXPECT_EQ(View.RectInPaint, C.Rect) << C.Ratio;
    EXPECT_EQ(View.ScaleInPaint, C.Ratio);
    const auto& L = View.Device.Lines();
    ASSERT_EQ(L.size(), 2u) << C.Ratio;
    EXPECT_EQ(Coords(L[0]), C.Short) << C.Ratio;
    EXPECT_EQ(Coords(L[1]), C.Across) << C.Ratio;
    // After the paint everything is in client pixels again.
    EXPECT_EQ(View.DrawRect(), (TDeviceRect{0, 0, 400, 200}));
    EXPECT_EQ(View.PaintScale(), 1);
    EXPECT_EQ(View.WorldToDeviceX(10), 10);
    EXPECT_EQ(View.WorldToDeviceY(20), 180);
    EXPECT_EQ(View.DeviceToWorldX(137), 137);
    EXPECT_EQ(View.DeviceToWorldY(50), 150);
  }
}

TEST(MapViewPixelRatio, ScaleBarKeepsItsScreenSizeAtRatioTwo) {
  // The same bar as at ratio 1 (DrawnAtTheBottomLeft), its insets, ticks and length
  // doubled (the ticks reach one device pixel past their length, as there).
  TRatioView View(2);
  View.OnPaint = nullptr;
  ShowUnitView(View);
  View.SetOptions(moShowScale);
  const auto& L = View.Device.Lines();
  ASSERT_EQ(L.size(), 3u);
  EXPECT_EQ(Coords(L[0]), (std::vector<int>{20, 387, 20, 372}));
  EXPECT_EQ(Coords(L[1]), (std::vector<int>{20, 380, 120, 380}));
  EXPECT_EQ(Coords(L[2]), (std::vector<int>{120, 387, 120, 372}));
}

TEST(MapViewPixelRatio, RubberBandLandsOnTheDevicePixelsOfTheClientPoints) {
  TRatioView View(1.5);
  ShowUnitView(View);
  View.MouseDown(TMouseButton::mbLeft, ssLeft, 101, 51);
  View.MouseMove(ssLeft, 301, 151);
  // The last four lines are the box at its new place, from client (101, 51) to
  // (301, 151): device (151, 76) to (451, 226), each point's first device pixel.
  const auto& B = View.Band.Lines();
  ASSERT_GE(B.size(), 4u);
  const auto& Last = B[B.size() - 4];
  EXPECT_EQ(Coords(Last), (std::vector<int>{151, 76, 151, 226}));
  EXPECT_EQ(Coords(B[B.size() - 3]), (std::vector<int>{151, 226, 451, 226}));
  EXPECT_EQ(Coords(B.back()), (std::vector<int>{451, 76, 151, 76}));
  EXPECT_EQ(Last.Pen.Mode, TPenMode::pmXor);
  // The zoom itself is worked out in client pixels, as at ratio 1.
  View.MouseUp(TMouseButton::mbLeft, 0, 301, 151, false);
  EXPECT_DOUBLE_EQ(View.ViewLeft(), 101);
  EXPECT_DOUBLE_EQ(View.ViewWidth(), 200);
}
