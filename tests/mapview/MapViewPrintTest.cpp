// The printed page: map area from margins and printer geometry, frame, captions, and the
// same drawing as on screen, with the screen state restored afterwards.
#include <stdexcept>

#include "TestView.h"

namespace {
// A letter page at 600 dpi whose printer reports no physical geometry.
TPrintPageInfo Letter600() {
  TPrintPageInfo I;
  I.PageWidth = 5100;
  I.PageHeight = 6600;
  return I;
}
}  // namespace

TEST(MapViewPrintArea, MarginsOffsetsAndTheClientShape) {
  struct Case {
    const char* Name;
    int CW, CH;  // client size
    TPrintPageInfo Info;
    int Margins[4];
    bool Captions;
    TDeviceRect Area;
  };
  TPrintPageInfo Offset = Letter600();
  Offset.PageWidth = 4900;
  Offset.PageHeight = 6400;
  Offset.HasPhysical = true;
  Offset.OffsetX = 100;
  Offset.OffsetY = 120;
  Offset.PaperWidth = 5100;
  Offset.PaperHeight = 6600;
  TPrintPageInfo Landscape{6600, 5100};
  const Case Cases[] = {
      // One inch is 600 pixels; a client of the area's shape (13:18) needs no shrink.
      {"default margins", 130, 180, Letter600(), {25, 25, 25, 25}, false, {600, 600, 4500, 6000}},
      {"physical offset", 130, 180, Offset, {25, 25, 25, 25}, false, {500, 480, 4400, 5880}},
      // Margins inside the unprintable strip are limited to the printable page (then
      // the shrink to 13:18 takes 139 pixels off each side).
      {"clamped", 130, 180, Offset, {1, 1, 0, 0}, false, {139, 0, 4761, 6400}},
      // Products first: 7 * 600 div 25 = 168.
      {"odd margins", 130, 180, Letter600(), {7, 7, 25, 25}, false, {228, 168, 4440, 6000}},
      // A client twice as wide as high spans the width and is centred vertically.
      {"wide client", 400, 200, Letter600(), {25, 25, 25, 25}, false, {600, 2325, 4500, 4275}},
      // A tall client on a landscape page is centred horizontally.
      {"tall client", 100, 200, Landscape, {25, 25, 25, 25}, false, {2325, 600, 4275, 4500}},
      // A caption line takes TextHeight("A") * 5 div 4 = 16 before the shrink.
      {"captions", 130, 180, Letter600(), {25, 25, 25, 25}, true, {606, 600, 4494, 5984}},
  };
  for (const Case& C : Cases) {
    TTestView View;
    TTestView::Show(View, C.CW, C.CH);
    View.SetMargins(C.Margins[0], C.Margins[1], C.Margins[2], C.Margins[3]);
    if (C.Captions) View.MiddleCaption = "m";
    TRecordingSurface Page(600, 600);
    EXPECT_EQ(View.PrintArea(Page, C.Info), C.Area) << C.Name;
  }
}

TEST(MapViewPrint, FrameCaptionsAndTheSameDrawingAsOnScreen) {
  TTestView View;
  TTestView::Show(View, 400, 200);
  View.SetOptions(moMouseZoom | moShowScale);
  View.LeftCaption = "Origin";
  View.MiddleCaption = "Model";
  View.RightCaption = "Printed";
  TRecordingSurface Page(600, 600);
  const TDeviceRect Area{600, 2317, 4500, 4267};  // caption line, then 2:1
  TDeviceRect SeenRect;
  TDrawSurface* SeenCanvas = nullptr;
  View.OnPaint = [&] {
    SeenRect = View.DrawRect();
    SeenCanvas = View.DrawCanvas();
    View.DrawCanvas()->SetPenColor(clGreen);
    View.DrawLine(View.ViewLeft() - 1, 0, View.ViewRight() + 1, 0);
  };
  View.PrintPage(Page, Letter600());

  EXPECT_EQ(SeenCanvas, &Page);
  EXPECT_EQ(SeenRect, Area);
  // A space at the origin first, then the frame with the page's own pen and no fill.
  const auto& Ops = Page.Ops();
  ASSERT_GE(Ops.size(), 2u);
  EXPECT_EQ(Ops[0].first, TRecordingSurface::TOpKind::Text);
  EXPECT_EQ(Page.Texts()[0].Text, " ");
  EXPECT_EQ(Page.Texts()[0].X, 0);
  EXPECT_EQ(Page.Texts()[0].Y, 0);
  EXPECT_EQ(Ops[1].first, TRecordingSurface::TOpKind::Rect);
  ASSERT_EQ(Page.Rects().size(), 1u);
  EXPECT_EQ(Page.Rects()[0].R, Area);
  EXPECT_EQ(Page.Rects()[0].Brush, TBrushStyle::bsClear);
  EXPECT_EQ(Page.Rects()[0].Pen, TRecordingSurface::TPen{});
  // Captions a quarter line below the frame: left, right-aligned, centred.
  ASSERT_GE(Page.Texts().size(), 4u);
  const int Y = 4267 + 13 / 4;
  EXPECT_EQ(Page.Texts()[1].Text, "Origin");
  EXPECT_EQ(Page.Texts()[1].X, 600);
  EXPECT_EQ(Page.Texts()[1].Y, Y);
  EXPECT_EQ(Page.Texts()[2].Text, "Printed");
  EXPECT_EQ(Page.Texts()[2].X, 4500 - 42);
  EXPECT_EQ(Page.Texts()[3].Text, "Model");
  EXPECT_EQ(Page.Texts()[3].X, (600 + 4500 - 30) / 2);
  // The owner's line spans the map area; the scale bar is placed in it at 600 dpi.
  const auto& Lines = Page.Lines();
  ASSERT_EQ(Lines.size(), 4u);
  EXPECT_EQ(Lines[0].X1, 600);
  EXPECT_EQ(Lines[0].X2, 4500);
  EXPECT_EQ(Lines[0].Pen.Color, clGreen);
  EXPECT_EQ(Lines[1].X1, 600 + 600 * 10 / 96);
  EXPECT_EQ(Lines[2].Y1, 4267 - 600 * 10 / 96);
  // Back on screen: the client rectangle and no page.
  EXPECT_EQ(View.DrawRect(), (TDeviceRect{0, 0, 400, 200}));
  EXPECT_EQ(View.DrawCanvas(), nullptr);
  View.Repaint();
  EXPECT_EQ(SeenRect, (TDeviceRect{0, 0, 400, 200}));
}

TEST(MapViewPrint, NoCaptionsNoCaptionLine) {
  TTestView View;
  TTestView::Show(View, 130, 180);
  TRecordingSurface Page(600, 600);
  View.PrintPage(Page, Letter600());
  ASSERT_EQ(Page.Texts().size(), 1u);  // only the leading space
  EXPECT_EQ(Page.Rects().at(0).R, (TDeviceRect{600, 600, 4500, 6000}));
}

TEST(MapViewPrint, RestoresTheScreenWhenAStepFails) {
  TTestView View;
  TTestView::Show(View);
  View.OnPaint = [] { throw std::runtime_error("printer jammed"); };
  TRecordingSurface Page(600, 600);
  EXPECT_THROW(View.PrintPage(Page, Letter600()), std::runtime_error);
  EXPECT_EQ(View.DrawRect(), (TDeviceRect{0, 0, 400, 200}));
  EXPECT_EQ(View.DrawCanvas(), nullptr);

  TTestView Unsized;
  EXPECT_THROW(Unsized.PrintPage(Page, Letter600()), EMapViewError);
}
