// Mouse zoom box, pan, the rubber band and the owner's mouse events.
#include <string>
#include <vector>

#include "TestView.h"

namespace {
using B = TMouseButton;

void Drag(TTestView& V, TDevicePoint From, TDevicePoint To, TShiftState UpShift = 0) {
  V.MouseDown(B::mbLeft, ssLeft, From.X, From.Y);
  V.MouseMove(ssLeft, To.X, To.Y);
  V.MouseUp(B::mbLeft, UpShift, To.X, To.Y, true);
}
}  // namespace

TEST(MapViewMouse, ZoomBoxTakesTheClientShape) {
  struct Case {
    TDevicePoint To, End;
  };
  // From (100, 100) in a 400 x 200 client.
  const Case Cases[] = {
      {{300, 110}, {300, 200}},  // flatter than the window: ey = (200 * 200) div 400
      {{300, 90}, {300, 0}},     // the same upwards
      {{300, 100}, {300, 0}},    // dy = 0: the box grows upwards
      {{-100, 100}, {-100, 0}},  // ... also to the left, beyond the edge
      {{110, 180}, {260, 180}},  // taller than the window: ex = (400 * 80) div 200
      {{100, 180}, {-60, 180}},  // dx = 0: it grows to the left
      {{95, 99}, {95, 98}},      // div truncates towards zero: ey = -(200 * 5) div 400
  };
  for (const Case& C : Cases) {
    TTestView View;
    TTestView::Show(View);
    View.MouseDown(B::mbLeft, ssLeft, 100, 100);
    View.MouseMove(ssLeft, C.To.X, C.To.Y);
    EXPECT_EQ(View.DragEnd(), C.End) << C.To.X << "," << C.To.Y;
  }
}

TEST(MapViewMouse, ReleasingTheBoxZoomsToIt) {
  TTestView View;
  TTestView::Show(View);
  const double WorldX = View.DeviceToWorldX(100), WorldY = View.DeviceToWorldY(200);
  const double Width = View.ViewWidth();
  Drag(View, {100, 100}, {300, 110});
  EXPECT_DOUBLE_EQ(View.Zoom(), 2);
  EXPECT_DOUBLE_EQ(View.ViewWidth(), Width / 2);
  EXPECT_NEAR(View.ViewLeft(), WorldX, 1e-3);  // the box's lower-left corner
  EXPECT_NEAR(View.ViewBottom(), WorldY, 1e-3);
  EXPECT_EQ(View.HistoryCount(), 1);
  EXPECT_EQ(View.ViewChanges, 1);
  EXPECT_EQ(View.DragMode(), mmNone);
  EXPECT_EQ(View.Captures, 0);
}

TEST(MapViewMouse, SmallBoxesAndHeldKeysAreDropped) {
  struct Case {
    const char* Name;
    int ToX;
    TShiftState UpShift;
    bool Zooms;
  };
  const Case Cases[] = {
      {"exactly MinZoomSize", 110, 0, true},
      {"one pixel less", 109, 0, false},
      {"a click", 100, 0, false},
      {"shift held", 300, ssShift, false},
      {"ctrl held", 300, ssCtrl, false},
      {"right button held", 300, ssRight, false},
      {"alt does not count", 300, ssAlt, true},
  };
  for (const Case& C : Cases) {
    TTestView View;
    TTestView::Show(View);
    const TViewState Before(View);
    Drag(View, {100, 100}, {C.ToX, 100}, C.UpShift);
    EXPECT_EQ(!(TViewState(View) == Before), C.Zooms) << C.Name;
    EXPECT_EQ(View.ViewChanges, C.Zooms ? 1 : 0) << C.Name;
    EXPECT_EQ(View.DragMode(), mmNone) << C.Name;
  }
}

TEST(MapViewMouse, OnlyTheLeftButtonAloneStartsADrag) {
  const TShiftState Shifts[] = {ssLeft | ssShift, ssLeft | ssCtrl, ssLeft | ssRight,
                                ssLeft | ssDouble};
  for (TShiftState S : Shifts) {
    TTestView View;
    TTestView::Show(View);
    View.MouseDown(B::mbLeft, S, 10, 10);
    EXPECT_EQ(View.DragMode(), mmNone) << S;
  }
  TTestView View;
  TTestView::Show(View);
  View.MouseDown(B::mbRight, ssRight, 10, 10);
  EXPECT_EQ(View.DragMode(), mmNone);
  View.MouseDown(B::mbLeft, ssLeft | ssAlt, 10, 10);
  EXPECT_EQ(View.DragMode(), mmZoom);
  EXPECT_EQ(View.Captures, 1);
}

TEST(MapViewMouse, PanMovesByTheDragDistanceAndStopsAtTheEnds) {
  TTestView View;
  TTestView::Show(View);
  View.SetMouseMode(mmPan);
  View.ZoomAbout(false, 50, 50, 4);
  View.ResetCounters();
  const double Left = View.ViewLeft(), Bottom = View.ViewBottom();
  const double PerPixel = View.ViewWidth() / 400;
  // Right and up by (-40, -20): the map follows the pointer, the window goes east and south.
  Drag(View, {200, 100}, {160, 80});
  EXPECT_NEAR(View.ViewLeft(), Left + 40 * PerPixel, 1e-3);
  EXPECT_NEAR(View.ViewBottom(), Bottom - 20 * PerPixel, 1e-3);
  EXPECT_EQ(View.HistoryCount(), 1);
  // Far beyond the window while captured: negative positions, the window stops at the end.
  Drag(View, {200, 100}, {-5000, 100});
  EXPECT_DOUBLE_EQ(View.ViewRight(), View.TotalLeft() + View.TotalWidth());
  // Keys are not looked at.
  Drag(View, {200, 100}, {210, 100}, ssShift);
  EXPECT_EQ(View.HistoryCount(), 3);
}

TEST(MapViewMouse, AClickIsNothingInZoomModeAndAHistoryEntryInPanMode) {
  TTestView View;
  TTestView::Show(View);
  View.ZoomAbout(false, 20, 20, 3);
  View.ResetCounters();
  const TViewState Before(View);
  Drag(View, {50, 50}, {50, 50});
  EXPECT_TRUE(TViewState(View) == Before);
  EXPECT_EQ(View.ViewChanges, 0);

  View.SetMouseMode(mmPan);
  View.MouseDown(B::mbLeft, ssLeft, 50, 50);
  View.MouseUp(B::mbLeft, 0, 50, 50, true);
  EXPECT_EQ(View.ViewChanges, 1);
  ASSERT_EQ(View.HistoryCount(), 1);
  EXPECT_DOUBLE_EQ(View.History(0).Left, Before.Left);
  EXPECT_DOUBLE_EQ(View.History(0).Bottom, Before.Bottom);
  EXPECT_DOUBLE_EQ(View.History(0).Zoom, Before.Zoom);
  EXPECT_NEAR(View.ViewLeft(), Before.Left, 1e-4);
}

TEST(MapViewMouse, WithoutMouseZoomDragsOnlyReachTheOwner) {
  TTestView View;
  TTestView::Show(View);
  std::vector<std::string> Events;
  View.OnMouseDown = [&](B, TShiftState, int X, int Y) {
    Events.push_back("down " + std::to_string(X) + "," + std::to_string(Y));
  };
  View.OnMouseMove = [&](TShiftState, int X, int) {
    Events.push_back("move " + std::to_string(X));
  };
  View.OnMouseUp = [&](B, TShiftState, int, int) { Events.push_back("up"); };
  View.OnClick = [&] { Events.push_back("click"); };
  View.SetOptions(moShowScale);
  EXPECT_EQ(View.MouseMode(), mmNone);
  EXPECT_FALSE(View.PanCursor());
  View.SetMouseMode(mmPan);
  EXPECT_EQ(View.MouseMode(), mmNone);
  const TViewState Before(View);
  Drag(View, {100, 100}, {300, 110});
  EXPECT_TRUE(TViewState(View) == Before);
  EXPECT_EQ(Events, (std::vector<std::string>{"down 100,100", "move 300", "up", "click"}));
  EXPECT_TRUE(View.Band.Lines().empty());
  // Back on: the mode can be set again; mmPan asks for the hand cursor.
  View.SetOptions(moMouseZoom);
  View.SetMouseMode(mmPan);
  EXPECT_TRUE(View.PanCursor());
  EXPECT_GE(View.CursorChanges, 2);
}

TEST(MapViewMouse, OwnerEventsFireBeforeTheViewZooms) {
  TTestView View;
  TTestView::Show(View);
  double ZoomAtUp = 0, ZoomAtClick = 0;
  View.OnMouseUp = [&](B, TShiftState, int, int) { ZoomAtUp = View.Zoom(); };
  View.OnClick = [&] { ZoomAtClick = View.Zoom(); };
  Drag(View, {100, 100}, {300, 110});
  EXPECT_DOUBLE_EQ(ZoomAtUp, 1);
  EXPECT_DOUBLE_EQ(ZoomAtClick, 1);
  EXPECT_DOUBLE_EQ(View.Zoom(), 2);
}

TEST(MapViewMouse, TheDragKeepsTheModeItStartedWith) {
  TTestView View;
  TTestView::Show(View);
  View.MouseDown(B::mbLeft, ssLeft, 100, 100);
  View.SetMouseMode(mmPan);
  View.MouseMove(ssLeft, 300, 110);
  EXPECT_EQ(View.DragEnd(), (TDevicePoint{300, 200}));  // still a box
  View.MouseUp(B::mbLeft, 0, 300, 110, true);
  EXPECT_DOUBLE_EQ(View.Zoom(), 2);
}

TEST(MapViewMouse, RubberBandIsDrawnByXorAndErasedInItsOldPlace) {
  TTestView View;
  TTestView::Show(View);
  View.MouseDown(B::mbLeft, ssLeft, 100, 100);
  View.MouseMove(ssLeft, 300, 110);
  View.MouseMove(ssLeft, 200, 150);
  // Each move erases the old band and draws the new one: four sides each, every side
  // from the corner before.
  const auto& L = View.Band.Lines();
  ASSERT_EQ(L.size(), 16u);
  const int Expected[4][4][4] = {
      {{100, 100, 100, 100}, {100, 100, 100, 100}, {100, 100, 100, 100}, {100, 100, 100, 100}},
      {{100, 100, 100, 200}, {100, 200, 300, 200}, {300, 200, 300, 100}, {300, 100, 100, 100}},
      {{100, 100, 100, 200}, {100, 200, 300, 200}, {300, 200, 300, 100}, {300, 100, 100, 100}},
      {{100, 100, 100, 150}, {100, 150, 200, 150}, {200, 150, 200, 100}, {200, 100, 100, 100}},
  };
  for (int Shape = 0; Shape < 4; ++Shape)
    for (int Side = 0; Side < 4; ++Side) {
      const auto& Line = L[Shape * 4 + Side];
      const int* E = Expected[Shape][Side];
      EXPECT_EQ((std::vector<int>{Line.X1, Line.Y1, Line.X2, Line.Y2}),
                (std::vector<int>(E, E + 4)))
          << Shape << "/" << Side;
      EXPECT_EQ(Line.Pen, (TRecordingSurface::TPen{clWhite, TPenMode::pmXor, 1, TPenStyle::psDot}));
    }
  // A repaint during the drag draws the band again on top of the picture.
  View.Repaint();
  ASSERT_EQ(View.Screen.Lines().size(), 4u);
  EXPECT_EQ(View.Screen.Lines()[1].X2, 200);
  // The release erases the band once more; a pan band is a single line.
  View.Band.Clear();
  View.MouseUp(B::mbLeft, 0, 200, 150, true);
  EXPECT_EQ(View.Band.Lines().size(), 4u);
  View.Band.Clear();
  View.SetMouseMode(mmPan);
  Drag(View, {10, 10}, {20, 30});
  ASSERT_EQ(View.Band.Lines().size(), 3u);  // erase, draw, erase at the release
  EXPECT_EQ(View.Band.Lines()[1].X2, 20);
  EXPECT_EQ(View.Band.Lines()[2].Y2, 30);
}
