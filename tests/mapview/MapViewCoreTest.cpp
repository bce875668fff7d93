// Total area, transform, zoom and its limits, history, scroll requests and resizing.
#include <cmath>

#include "TestView.h"

namespace {
constexpr auto H = TScrollBarKind::sbHorizontal;
constexpr auto V = TScrollBarKind::sbVertical;
}  // namespace

TEST(MapViewTotals, FitsExtentsToTheClientShape) {
  struct Case {
    const char* Name;
    double MinX, MaxX, MinY, MaxY, YAspect;
    double Left, Bottom, Width, Height, MaxZoom;
  };
  const Case Cases[] = {
      // The height limits: 200 x 100 > 400 x 100 is false.
      {"default extents", 0, 100, 0, 100, 1, -61, -5.5, 220, 110, 220000},
      // A single point: the height becomes 10, the width follows the window's shape.
      {"single point", 5, 5, 5, 5, 1, -6.1, 4.45, 22, 11, 22000},
      // Relatively wider than the window: the width limits and the height is centred.
      {"wide extents", 0, 1000, 0, 100, 1, -55, -227.5, 1100, 550, 1100000},
      // Exaggerated Y: a unit in Y takes twice the pixels of one in X, so the same window
      // holds twice the world width.
      {"y aspect 2", 0, 100, 0, 100, 2, -172, -5.5, 440, 110, 440000},
      // Survey-sized coordinates.
      {"survey", 500000, 500400, 4000000, 4000100, 1, 499978, 3999939, 440, 220, 440000},
  };
  for (const Case& C : Cases) {
    TTestView View;
    View.Resize(400, 200);
    View.SetExtents(C.MinX, C.MaxX, C.MinY, C.MaxY);
    View.SetYAspect(C.YAspect);
    SCOPED_TRACE(C.Name);
    EXPECT_NEAR(View.TotalLeft(), C.Left, 1e-9);
    EXPECT_NEAR(View.TotalBottom(), C.Bottom, 1e-9);
    EXPECT_NEAR(View.TotalWidth(), C.Width, 1e-9);
    EXPECT_NEAR(View.TotalHeight(), C.Height, 1e-9);
    EXPECT_NEAR(View.MaxZoom(), C.MaxZoom, 1e-6);
  }
}

TEST(MapViewTotals, SetExtentsRecalculatesOnlyOnChangeAndNeverRepaints) {
  TTestView View;
  TTestView::Show(View);
  View.SetBorder(0);
  View.SetExtents(0, 100, 0, 100);  // same values: the old border still applies
  EXPECT_DOUBLE_EQ(View.TotalWidth(), 220);
  View.SetExtents(0, 100, 0, 100.5);
  EXPECT_DOUBLE_EQ(View.TotalHeight(), 100.5);
  EXPECT_EQ(View.Repaints, 0);
  EXPECT_EQ(View.ViewChanges, 0);
  // The window itself waits for SetView.
  EXPECT_DOUBLE_EQ(View.ViewLeft(), -61);
}

TEST(MapViewTransform, RoundsHalvesToEvenBothWays) {
  // One world unit per pixel: no border, extents the client's size.
  TTestView View;
  View.SetBorder(0);
  View.Resize(400, 200);
  View.SetExtents(0, 400, 0, 200);
  View.SetView(false, 0, 0, 1);
  struct Case {
    double World;
    int DevX, DevY;
  };
  const Case Cases[] = {
      {0, 0, 200}, {2.5, 2, 198}, {3.5, 4, 196}, {-0.5, 0, 200}, {-1.5, -2, 202}, {400, 400, -200},
  };
  for (const Case& C : Cases) {
    EXPECT_EQ(View.WorldToDeviceX(C.World), C.DevX) << C.World;
    EXPECT_EQ(View.WorldToDeviceY(C.World), C.DevY) << C.World;
  }
  EXPECT_EQ(View.WorldToDeviceLength(2.5), 2);
  EXPECT_DOUBLE_EQ(View.DeviceToWorldX(123), 123);
  EXPECT_DOUBLE_EQ(View.DeviceToWorldY(0), 200);
  // Far-off points saturate instead of overflowing.
  EXPECT_EQ(View.WorldToDeviceX(1e300), 2147483647);
  EXPECT_EQ(View.WorldToDeviceY(1e300), -2147483647 - 1);
}

TEST(MapViewTransform, SurveyCoordinatesRoundTrip) {
  TTestView View;
  View.SetExtents(500000, 501000, 4000000, 4000500);
  TTestView::Show(View, 800, 600);
  View.ZoomAbout(false, 500400, 4000200, 37);
  for (int X : {0, 1, 399, 800}) EXPECT_EQ(View.WorldToDeviceX(View.DeviceToWorldX(X)), X);
  for (int Y : {0, 1, 299, 600}) EXPECT_EQ(View.WorldToDeviceY(View.DeviceToWorldY(Y)), Y);
}

TEST(MapViewZoom, ZoomOneShowsTheTotalAreaWhateverThePosition) {
  TTestView View;
  TTestView::Show(View);
  for (double Left : {-1000.0, 0.0, 1000.0}) {
    View.SetView(false, Left, -Left, 1);
    EXPECT_DOUBLE_EQ(View.ViewLeft(), View.TotalLeft());
    EXPECT_DOUBLE_EQ(View.ViewBottom(), View.TotalBottom());
    EXPECT_DOUBLE_EQ(View.ViewRight(), View.TotalLeft() + View.TotalWidth());
    EXPECT_DOUBLE_EQ(View.ViewTop(), View.TotalBottom() + View.TotalHeight());
  }
}

TEST(MapViewZoom, ClampsToMinZoomAndMaxZoom) {
  TTestView View;
  TTestView::Show(View);
  View.SetZoom(0.0001);
  EXPECT_DOUBLE_EQ(View.Zoom(), 0.001);
  View.SetZoom(1e12);
  EXPECT_DOUBLE_EQ(View.Zoom(), 220000);
  EXPECT_NEAR(View.ViewWidth(), 0.001, 1e-12);  // MinZoomDist
  // MaxZoom below MinZoom: the lower bound is tested first.
  View.SetMinZoomDist(1e6);  // MaxZoom 0.00022 from the next recalculation
  View.SetZoom(1);
  EXPECT_DOUBLE_EQ(View.Zoom(), 1);  // clamped with the MaxZoom of before
  EXPECT_DOUBLE_EQ(View.ClampZoom(0.0001), 0.001);
  EXPECT_DOUBLE_EQ(View.ClampZoom(0.001), View.MaxZoom());
  EXPECT_DOUBLE_EQ(View.ClampZoom(5), View.MaxZoom());
}

TEST(MapViewZoom, ZoomAboutAndZoomToRectCentre) {
  TTestView View;
  TTestView::Show(View);
  View.ZoomAbout(true, 50, 50, 4);
  EXPECT_DOUBLE_EQ(View.Zoom(), 4);
  EXPECT_NEAR(View.ViewLeft() + View.ViewWidth() / 2, 50, 1e-3);
  EXPECT_NEAR(View.ViewBottom() + View.ViewHeight() / 2, 50, 1e-3);
  // The smaller of the two fits wins: 20 wide would allow 11, 20 high only 5.5.
  View.ZoomToRect(true, 10, 30, 40, 60);
  EXPECT_DOUBLE_EQ(View.Zoom(), 5.5);
  EXPECT_NEAR(View.ViewLeft() + View.ViewWidth() / 2, 20, 1e-3);
  EXPECT_NEAR(View.ViewBottom() + View.ViewHeight() / 2, 50, 1e-3);
  EXPECT_EQ(View.HistoryCount(), 2);
  EXPECT_EQ(View.ViewChanges, 2);
  EXPECT_EQ(View.Repaints, 2);
}

TEST(MapViewZoom, RequestLeftOfTheTotalAreaLandsAtTheLeftEnd) {
  TTestView View;
  TTestView::Show(View);
  View.SetView(false, -1000, 0, 2);
  EXPECT_EQ(View.ScrollPos(H), 0);
  EXPECT_DOUBLE_EQ(View.ViewLeft(), View.TotalLeft());
  View.SetView(false, 1000, -1000, 2);  // right of it and below it
  EXPECT_EQ(View.ScrollPos(H), kScrollMax);
  EXPECT_EQ(View.ScrollPos(V), kScrollMax);
  EXPECT_DOUBLE_EQ(View.ViewRight(), View.TotalLeft() + View.TotalWidth());
  EXPECT_DOUBLE_EQ(View.ViewBottom(), View.TotalBottom());
}

TEST(MapViewZoom, BelowZoomOneTheTotalAreaLiesInsideTheWindow) {
  TTestView View;
  TTestView::Show(View);
  View.ZoomAbout(false, 0, 0, 0.5);
  EXPECT_LE(View.ViewLeft(), View.TotalLeft());
  EXPECT_GE(View.ViewRight(), View.TotalLeft() + View.TotalWidth());
  EXPECT_DOUBLE_EQ(View.ViewWidth(), 440);
}

TEST(MapViewHistory, TwentyOnePushesKeepTheLastTwenty) {
  TTestView View;
  TTestView::Show(View);
  for (int I = 1; I <= 21; ++I) View.SetZoom(1 + I);  // pushes zoom 1, 2, ..., 21
  EXPECT_EQ(View.HistoryCount(), 20);
  EXPECT_DOUBLE_EQ(View.History(0).Zoom, 2);  // zoom 1 was lost
  EXPECT_DOUBLE_EQ(View.History(19).Zoom, 21);
  View.ResetCounters();
  for (int I = 20; I >= 1; --I) {
    ASSERT_TRUE(View.ZoomPrevious());
    EXPECT_DOUBLE_EQ(View.Zoom(), 1 + I);
  }
  EXPECT_EQ(View.ViewChanges, 20);
  EXPECT_FALSE(View.CanZoomPrevious());
  EXPECT_FALSE(View.ZoomPrevious());
  EXPECT_EQ(View.ViewChanges, 20);
  EXPECT_EQ(View.HistoryCount(), 0);
}

TEST(MapViewHistory, OnlyRequestsWithSaveHistoryPush) {
  TTestView View;
  TTestView::Show(View);
  int CountSeen = -1;
  View.OnViewChanged = [&] { CountSeen = View.HistoryCount(); };
  View.SetZoom(2);
  EXPECT_EQ(View.HistoryCount(), 1);
  View.SetView(false, 0, 0, 3);
  View.ZoomAbout(false, 0, 0, 3);
  View.SetYAspect(1.5);
  View.HandleScroll(H, TScrollRequest::srPageDown);
  View.Resize(300, 300);
  EXPECT_EQ(View.HistoryCount(), 1);
  // The entry is the window shown before the zoom; ZoomPrevious counts down before its
  // event fires, so an owner enabling a button sees the shorter history.
  EXPECT_DOUBLE_EQ(View.History(0).Zoom, 1);
  EXPECT_TRUE(View.ZoomPrevious());
  EXPECT_EQ(CountSeen, 0);
  View.SetZoom(2);
  View.ClearHistory();
  EXPECT_FALSE(View.CanZoomPrevious());
}

TEST(MapViewScroll, StepsFollowTheZoom) {
  struct Case {
    double Zoom;
    TScrollRequest Request;
    int From, To;
  };
  using R = TScrollRequest;
  const Case Cases[] = {
      {1, R::srPageDown, 0, 700000},
      {1, R::srLineDown, 0, 70000},
      {4, R::srPageDown, 0, 175000},
      {4, R::srLineDown, 0, 17500},
      {4, R::srPageUp, 500000, 325000},
      {4, R::srLineUp, 500000, 482500},
      {4, R::srPageUp, 100000, 0},
      {4, R::srPageDown, 900000, kScrollMax},
      {4, R::srTop, 500000, 0},
      {4, R::srBottom, 500000, kScrollMax},
      // Tiny zoom: the page exceeds the range, the line step is a tenth of it.
      {0.001, R::srLineDown, 0, kScrollMax},
      // Huge zoom: steps never fall to zero.
      {200000, R::srLineDown, 0, 1},
      {200000, R::srPageDown, 0, 4},
  };
  for (const Case& C : Cases) {
    TTestView View;
    TTestView::Show(View);
    View.ZoomAbout(false, 0, 0, C.Zoom);
    View.HandleScroll(H, R::srThumbPosition, C.From);
    View.ResetCounters();
    EXPECT_TRUE(View.HandleScroll(H, C.Request));
    EXPECT_EQ(View.ScrollPos(H), C.To) << C.Zoom << " " << static_cast<int>(C.Request);
    EXPECT_EQ(View.ViewChanges, 1);
    EXPECT_EQ(View.Repaints, 1);
  }
}

TEST(MapViewScroll, RequestsThatDoNotMoveDoNothing) {
  TTestView View;
  TTestView::Show(View);
  View.ZoomAbout(false, 0, 0, 2);
  View.HandleScroll(V, TScrollRequest::srTop);
  View.ResetCounters();
  for (auto R : {TScrollRequest::srLineUp, TScrollRequest::srPageUp, TScrollRequest::srTop,
                 TScrollRequest::srThumbTrack, TScrollRequest::srEndScroll})
    EXPECT_FALSE(View.HandleScroll(V, R, 123456));
  EXPECT_EQ(View.ViewChanges, 0);
  EXPECT_EQ(View.Repaints, 0);
  // Dragging the thumb moves nothing until it is released.
  EXPECT_FALSE(View.HandleScroll(V, TScrollRequest::srThumbTrack, 400000));
  EXPECT_EQ(View.ScrollPos(V), 0);
  EXPECT_TRUE(View.HandleScroll(V, TScrollRequest::srThumbPosition, 400000));
  EXPECT_EQ(View.ScrollPos(V), 400000);
}

TEST(MapViewScroll, BarsMoveTheWindowAndLineDownGoesSouth) {
  TTestView View;
  TTestView::Show(View);
  // At zoom 1 the bar moves and the event fires, but the window stays.
  EXPECT_TRUE(View.HandleScroll(V, TScrollRequest::srPageDown));
  EXPECT_EQ(View.ScrollPos(V), 700000);
  EXPECT_DOUBLE_EQ(View.ViewBottom(), View.TotalBottom());
  EXPECT_EQ(View.ViewChanges, 1);

  View.ZoomAbout(false, 50, 50, 2);
  const double Bottom = View.ViewBottom(), Left = View.ViewLeft();
  View.HandleScroll(V, TScrollRequest::srLineDown);
  EXPECT_LT(View.ViewBottom(), Bottom);
  View.HandleScroll(H, TScrollRequest::srLineDown);
  EXPECT_GT(View.ViewLeft(), Left);
  View.HandleScroll(H, TScrollRequest::srBottom);
  View.HandleScroll(V, TScrollRequest::srBottom);
  EXPECT_DOUBLE_EQ(View.ViewRight(), View.TotalLeft() + View.TotalWidth());
  EXPECT_DOUBLE_EQ(View.ViewBottom(), View.TotalBottom());
  EXPECT_EQ(View.HistoryCount(), 0);
}

TEST(MapViewResize, KeepsTheCentreAndZoomWithoutHistory) {
  TTestView View;
  TTestView::Show(View);
  View.ZoomAbout(false, 30, 70, 3);
  View.ResetCounters();
  View.Resize(600, 500);
  EXPECT_DOUBLE_EQ(View.Zoom(), 3);
  EXPECT_NEAR(View.ViewLeft() + View.ViewWidth() / 2, 30, 1e-3);
  EXPECT_NEAR(View.ViewBottom() + View.ViewHeight() / 2, 70, 1e-3);
  EXPECT_EQ(View.HistoryCount(), 0);
  EXPECT_EQ(View.ViewChanges, 1);
  EXPECT_EQ(View.RangeSets, 1);
  EXPECT_EQ(View.DrawRect(), (TDeviceRect{0, 0, 600, 500}));
  // The world keeps one scale on both axes.
  EXPECT_NEAR(View.ViewWidth() / 600, View.ViewHeight() / 500, 1e-12);
}

TEST(MapViewResize, ZeroSizeIsSkippedUntilTheViewHasOne) {
  TTestView View;
  int Paints = 0;
  View.OnPaint = [&] { ++Paints; };
  // Before any size: requests are accepted, nothing is painted, nothing throws. The
  // zoom stays at most 1 (MaxZoom before the first fit).
  View.SetView(true, 0, 0, 2);
  View.SetZoom(4);
  EXPECT_DOUBLE_EQ(View.Zoom(), 1);
  EXPECT_EQ(View.Repaints, 2);
  EXPECT_EQ(Paints, 0);
  View.Resize(0, 300);
  EXPECT_EQ(View.RangeSets, 0);
  EXPECT_EQ(View.ViewChanges, 2);
  View.Resize(400, 200);
  EXPECT_EQ(View.RangeSets, 1);
  EXPECT_DOUBLE_EQ(View.ViewLeft(), -61);
  EXPECT_DOUBLE_EQ(View.ViewWidth(), 220);
  EXPECT_EQ(Paints, 1);
}

TEST(MapViewYAspect, ZeroIsStoredAsOneAndTheViewIsPlacedAgain) {
  TTestView View;
  TTestView::Show(View);
  View.SetYAspect(0);
  EXPECT_DOUBLE_EQ(View.YAspect(), 1);
  View.SetYAspect(2);
  EXPECT_DOUBLE_EQ(View.YAspect(), 2);
  EXPECT_DOUBLE_EQ(View.TotalWidth(), 440);
  EXPECT_EQ(View.ViewChanges, 2);
  EXPECT_EQ(View.HistoryCount(), 0);
}

TEST(MapViewErrors, FailuresLeaveTheViewAsItWas) {
  TTestView View;
  TTestView::Show(View);
  View.ZoomAbout(true, 20, 30, 3);
  View.ResetCounters();
  const TViewState Before(View);

  // A rectangle without width or height.
  EXPECT_THROW(View.ZoomToRect(true, 5, 5, 0, 10), EMapViewError);
  EXPECT_THROW(View.ZoomToRect(true, 0, 10, 7, 7), EMapViewError);
  // A zoom of zero (possible only once MinZoom allows it).
  View.SetMinZoom(0);
  EXPECT_THROW(View.SetZoom(0), EMapViewError);
  View.SetMinZoom(0.001);
  // Extents without width, width-limited through a negative aspect.
  View.SetExtents(10, 10, 0, 100);
  EXPECT_THROW(View.SetYAspect(-1), EMapViewError);
  EXPECT_DOUBLE_EQ(View.YAspect(), 1);
  View.SetExtents(0, 100, 0, 100);

  EXPECT_TRUE(TViewState(View) == Before);
  EXPECT_EQ(View.ViewChanges, 0);
  EXPECT_EQ(View.Repaints, 0);

  TTestView Negative;
  TTestView::Show(Negative);
  Negative.SetYAspect(-1);  // allowed: the fit is width-limited and has a width
  EXPECT_THROW(Negative.SetExtents(10, 10, 0, 100), EMapViewError);
  EXPECT_DOUBLE_EQ(Negative.ExtentMinX(), 0);
  EXPECT_DOUBLE_EQ(Negative.ExtentMaxX(), 100);
}

TEST(MapViewSettings, DefaultsAndRefusedBarFraction) {
  TTestView View;
  EXPECT_DOUBLE_EQ(View.MinZoom(), 0.001);
  EXPECT_DOUBLE_EQ(View.MinZoomDist(), 0.001);
  EXPECT_DOUBLE_EQ(View.Border(), 0.1);
  EXPECT_DOUBLE_EQ(View.YAspect(), 1);
  EXPECT_EQ(View.CrossSize(), 6);
  EXPECT_EQ(View.DumbellSize(), 10);
  EXPECT_EQ(View.MinZoomSize(), 10);
  EXPECT_EQ(View.MarginLeft() + View.MarginTop() + View.MarginRight() + View.MarginBottom(), 100);
  EXPECT_EQ(View.BarFraction(), 10);
  EXPECT_DOUBLE_EQ(View.DisplayConversion(), 1);
  EXPECT_EQ(View.Options(), moMouseZoom);
  EXPECT_EQ(View.MouseMode(), mmZoom);
  EXPECT_EQ(View.DragMode(), mmNone);
  EXPECT_EQ(View.DrawRect(), (TDeviceRect{0, 0, 100, 100}));
  EXPECT_EQ(View.DrawCanvas(), nullptr);
  EXPECT_THROW(View.SetBarFraction(0), EMapViewError);
  EXPECT_THROW(View.SetBarFraction(-3), EMapViewError);
  EXPECT_EQ(View.BarFraction(), 10);
}
