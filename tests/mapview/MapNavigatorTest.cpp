// Wheel zoom, key panning and middle-button drags, on the Qt-free core with a clock the
// tests step by hand.
#include <gtest/gtest.h>

#include <cmath>

#include "MapNavigator.h"
#include "TestView.h"

namespace {
struct TNav {
  TTestView View;
  double Time = 100;
  TMapNavigator Nav{View, [this] { return Time; }};
  TNav() { TTestView::Show(View); }
};
}  // namespace

TEST(MapNavigator, WheelKeepsTheWorldPointUnderThePointer) {
  TNav N;
  // Corners, centre and an off-centre point; in and out.
  const struct {
    int X, Y;
    double Steps;
  } Cases[] = {{0, 0, 1}, {399, 199, 1}, {200, 100, 2}, {37, 151, 3}, {37, 151, -1}};
  for (const auto& C : Cases) {
    N.View.ZoomAbout(false, 50, 50, 4);
    const double WX = N.View.DeviceToWorldX(C.X), WY = N.View.DeviceToWorldY(C.Y);
    const double Z = N.View.Zoom();
    N.Nav.Wheel(C.Steps, C.X, C.Y);
    EXPECT_DOUBLE_EQ(N.View.Zoom(), Z * std::pow(TMapNavigator::kStepFactor, C.Steps));
    const double PixelW = N.View.ViewWidth() / N.View.DrawWidth();
    EXPECT_NEAR(N.View.DeviceToWorldX(C.X), WX, PixelW) << C.X << "," << C.Y;
    EXPECT_NEAR(N.View.DeviceToWorldY(C.Y), WY, PixelW) << C.X << "," << C.Y;
  }
}

TEST(MapNavigator, ABurstOfStepsIsOneHistoryEntry) {
  TNav N;
  const TViewState Before(N.View);
  for (int i = 0; i < 5; ++i) {
    N.Nav.Wheel(1, 100, 50);
    N.Time += 0.3;  // each step within half a second of the last
  }
  EXPECT_EQ(N.View.HistoryCount(), 1);
  EXPECT_DOUBLE_EQ(N.View.History(0).Zoom, Before.Zoom);
  EXPECT_DOUBLE_EQ(N.View.History(0).Left, Before.Left);
  N.Time += 0.6;  // a pause starts a new entry
  N.Nav.Wheel(-1, 100, 50);
  EXPECT_EQ(N.View.HistoryCount(), 2);
  // Zoom previous goes back over the whole burst at once.
  N.View.ZoomPrevious();
  N.View.ZoomPrevious();
  EXPECT_EQ(TViewState(N.View), Before);
}

TEST(MapNavigator, ZoomIsClampedAndAtTheLimitNothingIsRemembered) {
  TNav N;
  N.View.SetMinZoom(0.5);
  for (int i = 0; i < 10; ++i, N.Time += 1) N.Nav.Wheel(-1, 10, 10);
  EXPECT_DOUBLE_EQ(N.View.Zoom(), 0.5);
  const int Entries = N.View.HistoryCount();
  N.Time += 1;
  N.Nav.Wheel(-1, 10, 10);
  EXPECT_EQ(N.View.HistoryCount(), Entries);
  for (int i = 0; i < 200; ++i, N.Time += 1) N.Nav.Wheel(3, 10, 10);
  EXPECT_DOUBLE_EQ(N.View.Zoom(), N.View.MaxZoom());
  // Nonsense deltas do nothing.
  const TViewState Still(N.View);
  for (double S : {0.0, double(NAN), double(INFINITY), -double(INFINITY)}) N.Nav.Wheel(S, 10, 10);
  EXPECT_EQ(TViewState(N.View), Still);
}

TEST(MapNavigator, TouchpadFractionsAddUpToWholeSteps) {
  TNav A, B;
  A.Nav.Wheel(1, 120, 80);
  for (int i = 0; i < 4; ++i) B.Nav.Wheel(0.25, 120, 80);
  EXPECT_NEAR(B.View.Zoom(), A.View.Zoom(), 1e-12);
  EXPECT_NEAR(B.View.ViewLeft(), A.View.ViewLeft(), 1e-9);
  EXPECT_EQ(B.View.HistoryCount(), 1);
}

TEST(MapNavigator, PanMovesByFractionsOfTheWindow) {
  TNav N;
  N.View.ZoomAbout(false, 50, 50, 4);
  const double L = N.View.ViewLeft(), B = N.View.ViewBottom(), W = N.View.ViewWidth();
  N.Nav.Pan(0.1, 0);
  EXPECT_NEAR(N.View.ViewLeft(), L + W / 10, W * 1e-4);
  N.Nav.Pan(0, -0.1);
  EXPECT_NEAR(N.View.ViewBottom(), B - N.View.ViewHeight() / 10, W * 1e-4);
  EXPECT_EQ(N.View.HistoryCount(), 1);  // quick presses are one entry
}

TEST(MapNavigator, MiddleDragPansOnlyBeyondTheClickDistance) {
  TNav N;
  N.View.ZoomAbout(false, 50, 50, 4);
  const TViewState Before(N.View);
  // Up to 4 pixels away it is a click: nothing moves.
  N.Nav.DragBegin(100, 100);
  N.Nav.DragMove(102, 102);
  EXPECT_FALSE(N.Nav.DragEnd());
  EXPECT_EQ(TViewState(N.View), Before);
  // Further, the world point under the press follows the pointer; one entry per drag.
  const double WX = N.View.DeviceToWorldX(100), WY = N.View.DeviceToWorldY(100);
  N.Nav.DragBegin(100, 100);
  N.Nav.DragMove(110, 100);
  N.Nav.DragMove(140, 120);
  EXPECT_TRUE(N.Nav.DragEnd());
  const double PixelW = N.View.ViewWidth() / N.View.DrawWidth();
  EXPECT_NEAR(N.View.DeviceToWorldX(140), WX, PixelW);
  EXPECT_NEAR(N.View.DeviceToWorldY(120), WY, PixelW);
  EXPECT_EQ(N.View.HistoryCount(), 1);
  N.View.ZoomPrevious();
  EXPECT_EQ(TViewState(N.View).Left, Before.Left);
  // Moves without a press do nothing.
  const TViewState Idle(N.View);
  N.Nav.DragMove(300, 10);
  EXPECT_EQ(TViewState(N.View), Idle);
}
