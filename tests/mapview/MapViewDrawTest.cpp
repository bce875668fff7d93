// DrawLine clipping, DrawCross, the drawing order, the scale bar and the aspect marker.
#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

#include "TestView.h"
#include "Utils.h"

// In this view one world unit is one pixel and device Y is 200 minus world Y. A line is refused
// when both ends lie on or beyond the same edge. Otherwise each end is cut on X first, then on Y.
TEST(MapViewDrawLine, RejectsClipsAndTransforms) {
  struct Case {
    const char* Name;
    double X1, Y1, X2, Y2;
    bool Drawn;
    // X1, Y1, X2, Y2 in pixels; left empty for a refused line, since the comparison below is then
    // skipped.
    std::vector<int> Device;
  };
  // For "both ends on Y" the slope is -4, so Y 200 is reached at X 75 and Y 0 at X 125. For
  // "outside a corner" the line is X + Y = -50: cutting end 1 at X 0 gives Y -50, then cutting at
  // Y 0 moves X back to -50, which is where end 2 lands too.
  const Case Cases[] = {
      {"inside", 10, 20, 30, 40, true, {10, 180, 30, 160}},
      {"left of the window", -10, 50, 0, 60, false, {}},
      {"exactly on ViewLeft", 0, 10, 0, 100, false, {}},
      {"right of it", 400, 10, 500, 100, false, {}},
      {"below it", 10, 0, 100, -5, false, {}},
      {"above it", 10, 200, 100, 300, false, {}},
      {"far left to far right", -1000, 100, 1000, 100, true, {0, 100, 400, 100}},
      {"through a corner", -100, -100, 100, 100, true, {0, 200, 100, 100}},
      {"end 2 clipped on X then inside", 200, 100, 500, 250, true, {200, 100, 400, 0}},
      {"vertical through", 100, -50, 100, 250, true, {100, 200, 100, 0}},
      {"both ends on Y", 50, 300, 150, -100, true, {75, 0, 125, 200}},
      // Passes below the lower-left corner: not rejected, clipped to a single point.
      {"outside a corner", -100, 50, 50, -100, true, {-50, 200, -50, 200}},
  };
  for (const Case& C : Cases) {
    TTestView View;
    ShowUnitView(View);
    bool Result = false;
    // The canvas exists only while the view paints; DrawCanvas() is null at other times, so both
    // the pen colour and the line have to be set from the callback.
    View.OnPaint = [&] {
      View.DrawCanvas()->SetPenColor(clGreen);
      Result = View.DrawLine(C.X1, C.Y1, C.X2, C.Y2);
    };
    View.Repaint();
    SCOPED_TRACE(C.Name);
    EXPECT_EQ(Result, C.Drawn);
    // Stops the case on a wrong count, because the next check indexes the first line.
    ASSERT_EQ(View.Screen.Lines().size(), C.Drawn ? 1u : 0u);
    if (C.Drawn) {
      EXPECT_EQ(Coords(View.Screen.Lines()[0]), C.Device);
      EXPECT_EQ(View.Screen.Lines()[0].Pen.Color, clGreen);
    }
  }
}

// DrawLine, InsideToDevice and the WorldToDevice functions must agree to the exact pixel,
// otherwise lines would miss symbols placed at the same world point.
TEST(MapViewDrawLine, EndsLandWhereTheTransformPutsThem) {
  // Survey coordinates at an odd zoom; and a 4/7 pixel-per-unit view whose world points
  // 7 (2k + 1) / 8 fall exactly on half pixels, where only the product-then-division
  // of the transform rounds the same way.
  TTestView Survey;
  Survey.SetExtents(500000, 501000, 4000000, 4000700);
  TTestView::Show(Survey, 1913, 1061);
  Survey.ZoomAbout(false, 500400.3, 4000300.7, 3.7);
  TTestView Sevenths;
  // Without a border the total area is exactly 700 x 350, which on 400 x 200 pixels gives the 4/7
  // scale on both axes.
  Sevenths.SetBorder(0);
  Sevenths.SetExtents(0, 700, 0, 350);
  TTestView::Show(Sevenths);
  for (TTestView* View : {&Survey, &Sevenths}) {
    // The fixed seed is set again for each view, so a failing index names the same segment on the
    // next run.
    unsigned long long Seed = 7;
    auto Next = [&] {
      // The unsigned product wraps by definition. Shifting by 11 leaves 53 bits, as many as a
      // double holds exactly, and dividing by 2^53 gives a value from 0 up to but not including 1.
      Seed = Seed * 6364136223846793005ULL + 1442695040888963407ULL;
      return static_cast<double>(Seed >> 11) / 9007199254740992.0;
    };
    auto Point = [&]() -> std::pair<double, double> {
      // Times 4/7 this is k + 0.5 pixels. The largest k, 399, gives X 699.125, still below 700, so
      // the points are strictly inside.
      if (View == &Sevenths)
        return {7 * (2 * std::floor(Next() * 400) + 1) / 8,
                7 * (2 * std::floor(Next() * 200) + 1) / 8};
      // The margin of one percent on each side keeps both ends off the edges, so no clipping can
      // shift them.
      return {View->ViewLeft() + (0.01 + 0.98 * Next()) * View->ViewWidth(),
              View->ViewBottom() + (0.01 + 0.98 * Next()) * View->ViewHeight()};
    };
    std::vector<std::vector<int>> Expected;
    // The callback refers to locals of this loop pass, so the view must not paint again once the
    // pass is over. The calls after the loop only transform.
    View->OnPaint = [&] {
      for (int I = 0; I < 2000; ++I) {
        const auto [X1, Y1] = Point();
        const auto [X2, Y2] = Point();
        // A failed ASSERT in here leaves just the callback; the test itself goes on to the
        // comparisons after Repaint.
        ASSERT_TRUE(View->DrawLine(X1, Y1, X2, Y2));
        Expected.push_back({View->WorldToDeviceX(X1), View->WorldToDeviceY(Y1),
                            View->WorldToDeviceX(X2), View->WorldToDeviceY(Y2)});
        // The ends of a segment inside the window, one point at a time.
        std::vector<int> Ends(4);
        ASSERT_TRUE(View->InsideToDevice(X1, Y1, Ends[0], Ends[1]));
        ASSERT_TRUE(View->InsideToDevice(X2, Y2, Ends[2], Ends[3]));
        ASSERT_EQ(Ends, Expected.back());
      }
    };
    View->Repaint();
    ASSERT_EQ(View->Screen.Lines().size(), Expected.size());
    for (size_t I = 0; I < Expected.size(); ++I)
      ASSERT_EQ(Coords(View->Screen.Lines()[I]), Expected[I]) << I;
  }
  // Halves to even: 7 * 3 / 8 is pixel 1.5, drawn at 2; 7 * 5 / 8 is 2.5, drawn at 2.
  EXPECT_EQ(Sevenths.WorldToDeviceX(7 * 3 / 8.0), 2);
  EXPECT_EQ(Sevenths.WorldToDeviceX(7 * 5 / 8.0), 2);
}

// Points on an edge count as outside, and so does NaN, for which no comparison holds. The device
// values are checked only when the result is true.
TEST(MapViewDrawLine, InsideToDeviceOnlyForPointsStrictlyInside) {
  TTestView View;
  ShowUnitView(View);
  const double NaN = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double X, Y;
    bool Inside;
  };
  const Case Cases[] = {{100, 100, true},  {0.001, 199.999, true}, {0, 100, false},
                        {400, 100, false}, {100, 0, false},        {100, 200, false},
                        {-5, 100, false},  {NaN, 100, false},      {100, 1e308, false}};
  for (const Case& C : Cases) {
    int DX = -1, DY = -1;
    EXPECT_EQ(View.InsideToDevice(C.X, C.Y, DX, DY), C.Inside) << C.X << ", " << C.Y;
    if (C.Inside) {
      EXPECT_EQ((std::vector<int>{DX, DY}),
                (std::vector<int>{View.WorldToDeviceX(C.X), View.WorldToDeviceY(C.Y)}));
    }
  }
  // A window so wide that DrawLineOn may work its ends out the long way: no point.
  TTestView Wide;
  Wide.SetExtents(-1e300, 1e300, -1e300, 1e300);
  TTestView::Show(Wide);
  int DX = 0, DY = 0;
  // The origin is the middle of this window, so false does not prove that a point is outside. It
  // can also mean that this short way gives no answer.
  EXPECT_FALSE(Wide.InsideToDevice(0, 0, DX, DY));
}

TEST(MapViewDrawCross, StrictlyInsideAndSizedByResolution) {
  TTestView View;
  ShowUnitView(View);
  std::vector<bool> Results;
  View.OnPaint = [&] {
    for (auto [X, Y] : {std::pair{100.0, 100.0},
                        {0.0, 100.0},
                        {100.0, 200.0},
                        {400.0, 50.0},
                        {100.0, 0.0},
                        {0.001, 199.999}})
      Results.push_back(View.DrawCross(X, Y));
  };
  View.Repaint();
  EXPECT_EQ(Results, (std::vector<bool>{true, false, false, false, false, true}));
  // At 96 dpi and CrossSize 6 each arm is 7 pixels: the end pixel is left out.
  const auto& L = View.Screen.Lines();
  // Two of the six crosses are drawn, with two lines each: first the horizontal arm, then the
  // vertical one.
  ASSERT_EQ(L.size(), 4u);
  // The half cross is 96 * 6 / 192 = 3 pixels, so the arm runs from 97 to 103 and the line's end
  // is given as 104.
  EXPECT_EQ(Coords(L[0]), (std::vector<int>{97, 100, 104, 100}));
  EXPECT_EQ(Coords(L[1]), (std::vector<int>{100, 97, 100, 104}));

  // On a 600 dpi surface the half cross is 600 * 6 div 192 = 18 pixels.
  TRecordingSurface Page(600, 300);
  View.OnPaint = [&] { View.DrawCross(100, 100); };
  View.Paint(Page);
  ASSERT_EQ(Page.Lines().size(), 2u);
  EXPECT_EQ(Coords(Page.Lines()[0]), (std::vector<int>{82, 100, 119, 100}));
  // The vertical arm uses the vertical resolution: 300 * 6 div 192 = 9, hence 91 to 110. Both arms
  // thus have about the same printed length although the pixels are not square.
  EXPECT_EQ(Coords(Page.Lines()[1]), (std::vector<int>{100, 91, 100, 110}));
}

TEST(MapViewPaint, ResetsThePenButNotItsColourAndDrawsDecorationsLast) {
  TTestView View;
  ShowUnitView(View);
  View.SetFontColor(clBlue);
  View.SetOptions(moMouseZoom | moShowScale | moShowAspect);
  TRecordingSurface S;
  // All four pen properties start away from the defaults, so the check below can tell the three
  // that Paint resets from the colour it keeps.
  S.SetPenColor(clRed);
  S.SetPenMode(TPenMode::pmXor);
  S.SetPenWidth(3);
  S.SetPenStyle(TPenStyle::psDot);
  TRecordingSurface::TPen Seen;
  View.OnPaint = [&] {
    EXPECT_EQ(View.DrawCanvas(), &S);
    EXPECT_EQ(View.DrawRect(), (TDeviceRect{0, 0, 400, 200}));
    // Copied inside the callback, because the decorations change the pen colour afterwards.
    Seen = S.Pen();
    View.DrawLine(10, 10, 20, 20);
  };
  View.Paint(S);
  EXPECT_EQ(Seen, (TRecordingSurface::TPen{clRed, TPenMode::pmCopy, 1, TPenStyle::psSolid}));
  EXPECT_EQ(View.DrawCanvas(), nullptr);
  // The owner's line first, then the decorations in the font colour without background.
  ASSERT_GE(S.Lines().size(), 1u + 3 + 3);
  EXPECT_EQ(S.Lines()[0].Pen.Color, clRed);
  for (size_t I = 1; I < S.Lines().size(); ++I) EXPECT_EQ(S.Lines()[I].Pen.Color, clBlue);
  for (const auto& T : S.Texts()) {
    EXPECT_EQ(T.Color, clBlue);
    EXPECT_EQ(T.Brush, TBrushStyle::bsClear);
  }
}

TEST(MapViewOptions, DisplayOptionsRepaintOnlyWhenTheyChange) {
  TTestView View;
  ShowUnitView(View);
  View.SetOptions(moMouseZoom | moShowScale);
  EXPECT_EQ(View.Repaints, 1);
  EXPECT_EQ(View.Screen.Texts().size(), 1u);
  View.SetOptions(moMouseZoom | moShowScale);
  // Dropping moMouseZoom changes the options but nothing that is drawn, so the count stays at 1.
  View.SetOptions(moShowScale);
  EXPECT_EQ(View.Repaints, 1);
  View.SetOptions(moShowScale | moShowAspect);
  EXPECT_EQ(View.Repaints, 2);
  // One scale label and two marker texts. Screen holds the last painting alone; with the first one
  // kept there would be four.
  EXPECT_EQ(View.Screen.Texts().size(), 3u);
}

// The choice is not simply the nearest value: 1.49 goes to 1 and 1.51 to 2, but 3.28 already goes
// to 5 and 7 to 10. Zero, negative and infinite targets give 0, meaning no bar length.
TEST(MapViewScaleBar, LengthIsOneTwoOrFiveTimesAPowerOfTen) {
  const std::pair<double, double> Cases[] = {
      {100, 100},   {160, 200}, {40, 50},   {0.004, 0.005},
      {32.8, 50},   {149, 100}, {151, 200}, {1e-12, 1e-12},
      {7e15, 1e16}, {0, 0},     {-5, 0},    {std::numeric_limits<double>::infinity(), 0},
  };
  for (auto [T, L] : Cases) EXPECT_DOUBLE_EQ(ScaleBarLength(T), L) << T;
}

// Plain notation holds up to ten digits before the point and down to 0.00001; beyond that the
// exponent form takes over, without a plus sign or padding zeros.
TEST(MapViewScaleBar, LabelInTheGeneralFormat) {
  const std::pair<double, const char*> Cases[] = {
      {100, "100"},
      {0.005, "0.005"},
      {50, "50"},
      {0.5, "0.5"},
      {5e9, "5000000000"},
      {2e10, "2E10"},
      {1e-5, "0.00001"},
      {5e-6, "5E-6"},
      {1e-6, "1E-6"},
      {2e-300, "2E-300"},
      {1e100, "1E100"},
      {1234567.891, "1234567.89"},  // ten significant digits, then cut to ten characters
  };
  for (auto [L, Text] : Cases) EXPECT_EQ(FormatScaleLength(L), Text) << L;
  // The separator is shared by later tests, which expect a point, so it is put back at the end.
  // The checks between are EXPECTs, so a failure cannot skip that.
  SetDecimalSeparator(",");
  EXPECT_EQ(FormatScaleLength(0.005), "0,005");
  EXPECT_EQ(FormatScaleLength(2.5e-6), "2,5E-6");
  SetDecimalSeparator(".");
}

TEST(MapViewScaleBar, DrawnAtTheBottomLeft) {
  TTestView View;
  ShowUnitView(View);  // visible width 400: target 40, bar 50
  View.SetOptions(moShowScale);
  const auto& L = View.Screen.Lines();
  ASSERT_EQ(L.size(), 3u);
  // Insets 10/96 inch, ticks 7/96 inch from their foot 3 pixels below the bar.
  EXPECT_EQ(Coords(L[0]), (std::vector<int>{10, 193, 10, 185}));
  // The tick's foot is at 193 and seven pixels upwards reach 187; the line's end, 185, follows
  // from leaving the end pixel out.
  EXPECT_EQ(Coords(L[1]), (std::vector<int>{10, 190, 60, 190}));
  EXPECT_EQ(Coords(L[2]), (std::vector<int>{60, 193, 60, 185}));
  ASSERT_EQ(View.Screen.Texts().size(), 1u);
  const auto& T = View.Screen.Texts()[0];
  EXPECT_EQ(T.Text, "50");
  EXPECT_EQ(T.X, (10 + 60 - 12) / 2);
  // The label is 13 pixels high and ends 2 above the bar, which puts its top at 175. The aspect
  // marker stands on that line when both are shown.
  EXPECT_EQ(T.Y, 200 - 10 - 13 - 2);
}

TEST(MapViewScaleBar, DisplayConversionChangesTheLabelNotTheWorld) {
  // Visible width 100 on 400 pixels; feet written on a metre map: T = 32.8, L = 50, and
  // the bar is 50 / 3.28 metres long.
  TTestView View;
  View.SetBorder(0);
  View.SetExtents(0, 100, 0, 50);
  TTestView::Show(View);
  View.SetDisplayConversion(3.28);
  View.SetOptions(moShowScale);
  const auto& Bar = View.Screen.Lines().at(1);
  // 50 / 3.28 is about 15.24 metres, at 4 pixels per metre 60.98, so the bar is 61 pixels long.
  EXPECT_EQ(Bar.X2 - Bar.X1, static_cast<int>(std::lround(4 * 50 / 3.28)));
  EXPECT_EQ(View.Screen.Texts().at(0).Text, "50");
}

TEST(MapViewAspectMarker, PlacementAndLabel) {
  struct Case {
    const char* Name;
    double YAspect;
    TMapViewOptions Options;
    const char* Label;
    int Base;  // the line the marker stands 3 pixels above
    // The width is the fixed height 40 divided by the aspect and rounded: 40 / 1.5 = 26.7 gives
    // 27.
    int W;
  };
  const Case Cases[] = {
      {"alone", 1, moShowAspect, "1 ", 200, 40},
      {"above the scale label", 1, moShowAspect | moShowScale, "1 ", 175, 40},
      {"aspect 2", 2, moShowAspect, "2 ", 200, 20},
      {"aspect 1.5", 1.5, moShowAspect, "1.5 ", 200, 27},
  };
  for (const Case& C : Cases) {
    TTestView View;
    ShowUnitView(View);
    View.SetYAspect(C.YAspect);
    View.SetOptions(C.Options);
    SCOPED_TRACE(C.Name);
    const auto& Texts = View.Screen.Texts();
    const auto& Lines = View.Screen.Lines();
    ASSERT_GE(Texts.size(), 2u);
    ASSERT_GE(Lines.size(), 3u);
    const int H = 40, TH = 13, YB = C.Base - 3;
    const int Top = YB - H - TH;
    // Six pixels per character, counting the trailing space, which makes the gap before the
    // triangle. For "1.5 " that is 24, so Right is 10 + 24 + 27 = 61.
    const int LabelWidth = 6 * static_cast<int>(std::string(C.Label).size());
    const int Right = 10 + LabelWidth + C.W;
    // Indexed from the end, because the scale label, when shown, comes before the marker's two
    // texts.
    const auto& Label = Texts[Texts.size() - 2];
    const auto& One = Texts[Texts.size() - 1];
    EXPECT_EQ(Label.Text, C.Label);
    EXPECT_EQ(Label.X, 10);
    EXPECT_EQ(Label.Y, Top + (H - TH) / 2);
    EXPECT_EQ(One.Text, "1");
    // Centres the digit under the base. With W 27 the integer division gives 33 / 2 = 16, so X is
    // 61 - 16 = 45.
    EXPECT_EQ(One.X, Right - (6 + C.W) / 2);
    EXPECT_EQ(One.Y, YB - TH);
    const size_t N = Lines.size();
    EXPECT_EQ(Coords(Lines[N - 3]), (std::vector<int>{Right - C.W, Top, Right - C.W, Top + H}));
    EXPECT_EQ(Coords(Lines[N - 2]), (std::vector<int>{Right - C.W, Top + H, Right, Top + H}));
    EXPECT_EQ(Coords(Lines[N - 1]), (std::vector<int>{Right, Top + H, Right - C.W, Top}));
  }
}

// World values up to the largest double: the view stays finite, every device value is
// the pixel the plain transform means (or saturated), and no sum of device values
// leaves their range (the sanitizer build aborts on a signed overflow).
TEST(MapViewFarOff, DrawsHugeExtentsInRange) {
  constexpr double Max = std::numeric_limits<double>::max();
  struct Case {
    const char* Name;
    double MinX, MaxX, MinY, MaxY;
  };
  const Case Cases[] = {
      {"4e306 wide", 0, 4e306, 0, 1e306},
      {"1e306 about the origin", -1e306, 1e306, -5e305, 5e305},
      {"1.7e308 wide", 0, 1.7e308, 0, 1e308},
      {"wider than the largest double", -1.7e308, 1.7e308, -1.7e308, 1.7e308},
      {"tall, from the largest double down", 0, 1e300, -Max, Max},
      {"one point at the largest double", Max, Max, Max, Max},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    TTestView View;
    View.SetExtents(C.MinX, C.MaxX, C.MinY, C.MaxY);
    View.SetOptions(moShowScale | moShowAspect);
    // Halved before adding, since the sum of two values near the largest double would be infinite.
    const double CX = C.MinX / 2 + C.MaxX / 2, CY = C.MinY / 2 + C.MaxY / 2;
    size_t Content = 0;
    View.OnPaint = [&] {
      View.DrawLine(C.MinX, C.MinY, C.MaxX, C.MaxY);
      View.DrawLine(C.MinX, C.MaxY, C.MaxX, C.MinY);
      View.DrawCross(CX, CY);
      // Counts the owner's lines in this painting, which vary with what is clipped away. The
      // decorations follow from this index: tick, bar, tick, then the marker's three sides.
      Content = View.Screen.Lines().size();
    };
    TTestView::Show(View, 400, 200);
    for (int Step = 0; Step <= 14; ++Step) {
      SCOPED_TRACE(Step);
      ASSERT_TRUE(std::isfinite(View.ViewWidth()) && View.ViewWidth() > 0);
      ASSERT_TRUE(std::isfinite(View.ViewLeft()) && std::isfinite(View.ViewTop()));
      ASSERT_TRUE(std::isfinite(View.DeviceToWorldX(400)));
      ASSERT_TRUE(std::isfinite(View.DeviceToWorldY(0)));
      const auto& L = View.Screen.Lines();
      ASSERT_GE(L.size(), Content + 6);
      // The scale bar: as long as its label says, and inside the drawing.
      const auto& Bar = L[Content + 1];
      const double Length = std::strtod(View.Screen.Texts().at(0).Text.c_str(), nullptr);
      EXPECT_GT(Bar.X2, Bar.X1);
      EXPECT_LE(Bar.X2, 400);
      // Divides before multiplying, because a length near 1e307 times 400 would overflow. One
      // pixel is allowed for the rounding of the bar's ends.
      EXPECT_NEAR(Bar.X2 - Bar.X1, Length / View.ViewWidth() * 400, 1.0);
      // The transform of far points agrees with the same sums done one step at a time.
      if (View.ViewLeft() < CX && CX < View.ViewRight()) {
        // Quarters keep the difference finite even when the window's edge and the centre are
        // further apart than the largest double.
        const double Expected = (CX / 4 - View.ViewLeft() / 4) / (View.ViewWidth() / 4) * 400;
        EXPECT_NEAR(View.WorldToDeviceX(CX), Expected, 1.0);
      }
      // Also repaints, so the next pass reads fresh lines and a fresh Content. MinZoom keeps its
      // default 0.001 here, which ends the halving after 1/512.
      View.SetZoom(View.Zoom() / 2);  // Zoom out, as the toolbar does
    }
    // Zoom to a rectangle and a printed page at such sizes too.
    View.ZoomToRect(true, C.MaxX == C.MinX ? C.MinX / 2 : C.MinX, C.MaxX,
                    C.MaxY == C.MinY ? C.MinY / 2 : C.MinY, C.MaxY);
    TRecordingSurface Page(600, 600);
    View.PrintPage(Page, TPrintPageInfo{4800, 6600});
    EXPECT_TRUE(std::isfinite(View.ViewWidth()));
  }
}

TEST(MapViewFarOff, DecorationsStayInRangeForAnyAspect) {
  TTestView View;
  ShowUnitView(View);
  View.SetOptions(moShowScale | moShowAspect);
  // Dividing the marker's height by 1e-300 gives a width far beyond int, and the negative aspect
  // gives one of the other sign; both must be limited before the conversion to pixels.
  for (const double Aspect : {1e-300, -1e-300, 1e300}) {
    SCOPED_TRACE(Aspect);
    View.SetYAspect(Aspect);
    // Ten window widths plus some slack is the allowed reach. The values are widened before abs,
    // which is undefined for the smallest int.
    for (const auto& L : View.Screen.Lines())
      for (const int V : Coords(L)) EXPECT_LE(std::abs(static_cast<long long>(V)), 10 * 400 + 1000);
  }
  // Back to the unit view, so that world point (200, 100) is again pixel (200, 100) for the cross.
  View.SetYAspect(1);
  View.SetCrossSize(std::numeric_limits<int>::max());
  View.OnPaint = [&] { View.DrawCross(200, 100); };
  View.Repaint();
  // The product needs 64 bits: 96 * 2147483647 div 192 is 1073741823, so the arm ends at
  // 1073742024, which still fits an int.
  EXPECT_EQ(View.Screen.Lines().at(0).X2, 200 + 96LL * std::numeric_limits<int>::max() / 192 + 1);
}
