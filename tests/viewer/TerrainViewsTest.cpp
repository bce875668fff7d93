// The map's terrain views without a display: the elevation shading, the contour worker's
// hand-over, the profile's mouse handling and CSV, and the Options switches.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <new>
#include <set>
#include <thread>

#include "ContourLayer.h"
#include "ElevationShading.h"
#include "ModelFiles.h"
#include "ProfileText.h"
#include "TINMapCore.h"
#include "TINModel.h"
#include "TempDir.h"
#include "mapview/TestView.h"

namespace {

struct TNullShell : IMainWindowShell {
  void SetCaption(const std::string&) override {}
  void SetPositionText(const std::string&) override {}
  void SetModelNameText(const std::string&) override {}
  void SetZoomPreviousEnabled(bool) override {}
  void SetZoomToTriangleEnabled(bool) override {}
  void SetTriangleInfoChecked(bool) override {}
  void SetFileHeaderChecked(bool) override {}
  bool IsShowing() const override { return true; }
};

// Survey-sized coordinates: a square of two triangles, heights 100, 110, 130, 150.
constexpr double E0 = 500000, N0 = 4000000;
std::vector<TTriangleCorners> Square() {
  return {{{{E0, N0, 100}, {E0 + 10, N0, 110}, {E0, N0 + 10, 130}}},
          {{{E0 + 10, N0, 110}, {E0 + 10, N0 + 10, 150}, {E0, N0 + 10, 130}}}};
}

class TerrainViewsTest : public ::testing::Test {
 protected:
  TerrainViewsTest() : Core(View, Shell) {
    View.OnPaint = [this] { Core.MapPaint(); };
    View.Resize(400, 200);
  }
  void Load(const std::vector<TTriangleCorners>& Tris, const char* Name = "m.kvx") {
    const std::string F = Dir.File(Name);
    WriteModelFile(F, Tris);
    Core.LoadModelFile(F);
  }
  TTerrainViews& Terrain() { return Core.Terrain(); }

  TTempDir Dir;
  TTestView View;
  TNullShell Shell;
  TTINMapCore Core;
};

}  // namespace

TEST_F(TerrainViewsTest, ShadedCornersTakeTheRampAtTheirHeights) {
  Load(Square());
  // An 11 x 11 block at one pixel a metre: world (E0 + i, N0 + j) is pixel (i, 10 - j)
  // (the view puts its bottom edge one past the last row).
  const TShadeFrame Frame{E0, N0 - 1, 11, 11, 11, 11};
  TPixelBlock B;
  ShadeTriangles(Core.Model(), nullptr, Frame, {100, 150, false}, B);
  ASSERT_EQ(B.Width, 11);
  struct TCase {
    int X, Y;
    double Z;
  };
  for (const TCase& C : {TCase{0, 10, 100}, TCase{10, 10, 110}, TCase{0, 0, 130}, TCase{10, 0, 150},
                         TCase{5, 5, 120}, TCase{2, 8, 108}}) {
    SCOPED_TRACE(std::to_string(C.X) + "," + std::to_string(C.Y));
    EXPECT_EQ(UnpackArgb(B.At(C.X, C.Y)), ElevationRampColor((C.Z - 100) / 50));
    EXPECT_EQ(B.At(C.X, C.Y) >> 24, 255u);
  }
  // Outside the model nothing is drawn: a wider frame leaves its margin transparent.
  ShadeTriangles(Core.Model(), nullptr, {E0 - 10, N0 - 1, 31, 11, 31, 11}, {100, 150, false}, B);
  EXPECT_EQ(B.At(0, 5), 0u);
  EXPECT_EQ(B.At(30, 5), 0u);
  EXPECT_NE(B.At(15, 5), 0u);
}

TEST_F(TerrainViewsTest, HillshadeKeepsLevelGroundAndLightsNorthWestSlopes) {
  // A level triangle, one falling to the north-west (facing the light), one to the
  // south-east.
  Load({{{{E0, N0, 5}, {E0 + 10, N0, 5}, {E0, N0 + 10, 5}}},
        {{{E0 + 20, N0, 10}, {E0 + 30, N0, 10}, {E0 + 20, N0 + 10, 0}}},
        {{{E0 + 40, N0, 0}, {E0 + 50, N0, 10}, {E0 + 40, N0 + 10, 10}}}});
  TPixelBlock B;
  ShadeTriangles(Core.Model(), nullptr, {E0, N0, 50, 10, 51, 11}, {0, 10, true}, B);
  EXPECT_EQ(UnpackArgb(B.At(2, 8)), ElevationRampColor(0.5));
  auto Sum = [](TColor C) { return C.R + C.G + C.B; };
  // Both sloping triangles at height 7.5 at these pixels; lit brighter than shaded.
  const int Lit = Sum(UnpackArgb(B.At(22, 8))), Dark = Sum(UnpackArgb(B.At(42, 8)));
  EXPECT_GT(Lit, Dark + 60) << Lit << " " << Dark;
}

TEST_F(TerrainViewsTest, ShadingNearTheLargestDoubles) {
  // Heights from nearly -max to nearly +max (their difference overflows), on corners
  // far out (powers of two, so the corners sit exactly on pixels): the ramp's ends at
  // the lowest and highest corner, its middle at the third, nothing undefined.
  const double Big = 1.7e308, Far = std::ldexp(1, 996), U = std::ldexp(1, 986);
  Load({{{{Far, Far, -Big}, {Far + 10 * U, Far, Big}, {Far, Far + 10 * U, 0}}}});
  TPixelBlock B;
  ShadeTriangles(Core.Model(), nullptr, {Far, Far - U, 11 * U, 11 * U, 11, 11}, {-Big, Big, true},
                 B);
  EXPECT_EQ(UnpackArgb(B.At(0, 10)), ElevationRampColor(0));
  EXPECT_EQ(UnpackArgb(B.At(10, 10)), ElevationRampColor(1));
  EXPECT_EQ(UnpackArgb(B.At(0, 0)), ElevationRampColor(0.5));
  // Through the map, with the legend's values.
  Terrain().SetColoursShown(true);
  ASSERT_EQ(View.Screen.PixelBlocks().size(), 2u);
  bool Drawn = false;
  for (std::uint32_t P : View.Screen.PixelBlocks()[0].Argb) Drawn |= P != 0;
  EXPECT_TRUE(Drawn);
}

TEST_F(TerrainViewsTest, SplitOverTwoThreadsGivesThePictureOfOnePass) {
  // Overlapping triangles in both halves of the list: the later one must stay on top
  // where they overlap, as in a single pass.
  Load({{{{E0, N0, 0}, {E0 + 10, N0, 0}, {E0, N0 + 10, 10}}},
        {{{E0 + 2, N0 + 2, 10}, {E0 + 12, N0 + 2, 0}, {E0 + 2, N0 + 12, 5}}},
        {{{E0 + 1, N0 + 1, 3}, {E0 + 9, N0 + 1, 8}, {E0 + 1, N0 + 9, 1}}},
        {{{E0 + 4, N0, 2}, {E0 + 12, N0 + 6, 9}, {E0, N0 + 12, 4}}}});
  const TShadeFrame Frame{E0 - 1, N0 - 1, 15, 15, 60, 60};
  TPixelBlock One, Two;
  ShadeTriangles(Core.Model(), nullptr, Frame, {0, 10, true}, One);
  ShadeTriangles(Core.Model(), nullptr, Frame, {0, 10, true, 1}, Two);
  EXPECT_EQ(One.Pixels, Two.Pixels);
  // Some pixels differ between the triangles, so the order shows.
  TPixelBlock Last;
  const std::vector<int> OnlyLast = {3};
  ShadeTriangles(Core.Model(), &OnlyLast, Frame, {0, 10, true}, Last);
  EXPECT_EQ(One.At(30, 20), Last.At(30, 20));
}

TEST_F(TerrainViewsTest, CornerTableGivesThePictureOfThePerTrianglePath) {
  // Overlapping triangles (order shows), shared corners, slopes both ways, a corner off
  // the block and a sliver: with the numbered corners placed once, every pixel is the
  // one the per-triangle path gives, in one pass and split, hillshaded or not.
  Load({{{{E0, N0, 0}, {E0 + 10, N0, 0}, {E0, N0 + 10, 10}}},
        {{{E0 + 10, N0, 0}, {E0 + 10, N0 + 10, 7}, {E0, N0 + 10, 10}}},
        {{{E0 + 2, N0 + 2, 10}, {E0 + 12, N0 + 2, 0}, {E0 + 2, N0 + 12, 5}}},
        {{{E0 + 1, N0 + 1, 3}, {E0 + 9, N0 + 1, 8}, {E0 + 1, N0 + 9, 1}}},
        {{{E0 - 30, N0 + 5, 2}, {E0 + 12, N0 + 6, 9}, {E0, N0 + 12, 4}}},
        {{{E0 + 3, N0 + 3, 1}, {E0 + 9, N0 + 3.0001, 9}, {E0 + 3.0002, N0 + 3, 5}}}});
  const TTriangleMesh& M = Core.Model();
  const std::vector<std::uint16_t> Shades = TriangleShades(M);
  const std::vector<std::int32_t> Corners = TriangleCorners(M);
  ASSERT_EQ(Corners.size(), size_t(M.Triangles().Count()) * 3);
  EXPECT_LT(*std::max_element(Corners.begin(), Corners.end()), M.Vertices().Count());
  struct TCase {
    TShadeFrame Frame;
    bool Hillshade;
    int SplitAbove;
  };
  for (const TCase& C : {TCase{{E0 - 1, N0 - 1, 15, 15, 60, 60}, true, 200000},
                         TCase{{E0 - 1, N0 - 1, 15, 15, 60, 60}, true, 1},
                         TCase{{E0 - 1, N0 - 1, 15, 15, 60, 60}, false, 1},
                         TCase{{E0 + 2, N0 + 1, 4, 7, 33, 17}, true, 1},
                         TCase{{E0 - 40, N0 - 5, 60, 20, 7, 3}, true, 200000}}) {
    SCOPED_TRACE(std::to_string(C.Frame.Width) + " split " + std::to_string(C.SplitAbove));
    const TShadeOptions O{0, 10, C.Hillshade, C.SplitAbove};
    TPixelBlock Each, Table;
    TShadeScratch Scratch;
    ShadeTriangles(M, nullptr, C.Frame, O, Each);
    // Twice on the same scratch: what one call left there does not show in the next.
    for (int k = 0; k < 2; ++k) {
      ShadeTriangles(M, nullptr, C.Frame, O, Table, &Shades, &Corners, &Scratch);
      EXPECT_EQ(Each.Pixels, Table.Pixels);
    }
  }
}

TEST_F(TerrainViewsTest, CornerTableNeedsVerticesNumberedInListOrder) {
  Load(Square());
  TTriangleMesh& M = Core.Model();
  ASSERT_FALSE(TriangleCorners(M).empty());
  // A vertex whose number names another one, then one without a number: no table, and
  // shading still draws the same picture by way of the triangles.
  const TShadeFrame Frame{E0, N0 - 1, 11, 11, 11, 11};
  TPixelBlock Before, After;
  ShadeTriangles(M, nullptr, Frame, {100, 150, true}, Before);
  for (int Number : {2, 0}) {
    M.Vertices().Vertex(0)->Number = Number;
    const std::vector<std::int32_t> Corners = TriangleCorners(M);
    EXPECT_TRUE(Corners.empty());
    const std::vector<std::uint16_t> Shades = TriangleShades(M);
    ShadeTriangles(M, nullptr, Frame, {100, 150, true}, After, &Shades, &Corners);
    EXPECT_EQ(Before.Pixels, After.Pixels);
  }
}

// A shuffled grid of 24 x 16 cells, heights on a bumpy surface, and a few triangles laid
// over it (later ones win the pixels they share): every way the raster can go wrong,
// small enough to check every pixel.
std::vector<TTriangleCorners> ShuffledGrid() {
  std::vector<TTriangleCorners> Tris;
  auto Z = [](int i, int j) { return 100 + 7 * std::sin(i * 0.7) * std::cos(j * 0.45) + 0.3 * i; };
  for (int j = 0; j < 16; ++j)
    for (int i = 0; i < 24; ++i) {
      const double X = E0 + 10 * i, Y = N0 + 10 * j;
      const TCorner A{X, Y, Z(i, j)}, B{X + 10, Y, Z(i + 1, j)}, C{X, Y + 10, Z(i, j + 1)},
          D{X + 10, Y + 10, Z(i + 1, j + 1)};
      Tris.push_back({A, B, D});
      Tris.push_back({A, D, C});
    }
  std::uint32_t Seed = 12345;
  for (size_t k = Tris.size(); k > 1; --k) {
    Seed = Seed * 1664525u + 1013904223u;
    std::swap(Tris[k - 1], Tris[(Seed >> 8) % k]);
  }
  Tris.push_back({{{E0 + 33, N0 + 21, 90}, {E0 + 71, N0 + 48, 120}, {E0 + 40, N0 + 66, 105}}});
  Tris.push_back({{{E0 + 150, N0 + 30, 130}, {E0 + 250, N0 + 30, 95}, {E0 + 150, N0 + 170, 101}}});
  return Tris;
}

std::uint64_t PixelHash(const TPixelBlock& B) {
  std::uint64_t H = 1469598103934665603ull;
  for (std::uint32_t P : B.Pixels) H = (H ^ P) * 1099511628211ull;
  return H;
}

TEST_F(TerrainViewsTest, ShadedPixelsStayTheSame) {
  // Every pixel of the picture at several zooms and sizes, through each path (per
  // triangle, corner table, one thread or two), as this raster has always drawn it:
  // the hashes were taken from it, so a faster raster must set the very same pixels.
  Load(ShuffledGrid());
  const TTriangleMesh& M = Core.Model();
  const std::vector<std::uint16_t> Shades = TriangleShades(M);
  const std::vector<std::int32_t> Corners = TriangleCorners(M);
  ASSERT_FALSE(Corners.empty());
  struct TCase {
    TShadeFrame Frame;
    std::uint64_t Hash;
  };
  const TCase Cases[] = {
      // About a pixel a triangle; a few pixels a triangle.
      {{E0 - 5, N0 - 5, 250, 170, 120, 80}, 0xc228de13c44a448bull},
      {{E0 - 5, N0 - 5, 250, 170, 331, 227}, 0x5ef63b815e41e08cull},
      // Zoomed in with corners off the block; many triangles a pixel; inside one cell.
      {{E0 + 37, N0 + 19, 61, 43, 400, 300}, 0x93a578fda7f75822ull},
      {{E0 - 5, N0 - 5, 250, 170, 37, 23}, 0x93538a9c9dc86569ull},
      {{E0 + 101.3, N0 + 57.7, 9.1, 6.3, 97, 61}, 0x703571175b62c1aaull}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(std::to_string(C.Frame.Width) + "x" + std::to_string(C.Frame.Height));
    for (int SplitAbove : {200000, 1}) {
      const TShadeOptions O{90, 130, true, SplitAbove};
      TPixelBlock Each, Table;
      ShadeTriangles(M, nullptr, C.Frame, O, Each);
      ShadeTriangles(M, nullptr, C.Frame, O, Table, &Shades, &Corners);
      EXPECT_EQ(PixelHash(Each), C.Hash) << std::hex << PixelHash(Each);
      EXPECT_EQ(PixelHash(Table), C.Hash) << std::hex << PixelHash(Table);
    }
  }
}

TEST_F(TerrainViewsTest, RowBandsGiveThePictureOfOnePass) {
  // Shared out on all cores the rows go in bands: tall pictures (many bands), triangles
  // across band edges and the block's top and bottom, a view so small that the corners'
  // device offsets overflow; every pixel as one pass draws it, with or without the
  // corner table, and with one scratch kept over changing views.
  std::vector<TTriangleCorners> Tris = ShuffledGrid();
  Tris.push_back({{{E0 + 20, N0 + 150, 110}, {E0 + 40, N0 + 5, 92}, {E0 + 35, N0 + 170, 99}}});
  Load(Tris);
  const TTriangleMesh& M = Core.Model();
  const std::vector<std::uint16_t> Shades = TriangleShades(M);
  const std::vector<std::int32_t> Corners = TriangleCorners(M);
  ASSERT_FALSE(Corners.empty());
  const TShadeFrame Frames[] = {{E0 - 5, N0 - 5, 250, 170, 120, 400},
                                {E0 + 30, N0 + 20, 40, 100, 50, 700},
                                {E0 - 5, N0 - 5, 250, 170, 331, 227},
                                {E0 + 101.3, N0 + 57.7, 9.1, 6.3, 97, 61},
                                {E0 + 101.3, N0 + 57.7, 1e-300, 1e-300, 40, 300}};
  TShadeScratch Scratch;
  for (const TShadeFrame& F : Frames) {
    SCOPED_TRACE(std::to_string(F.Width) + "x" + std::to_string(F.Height));
    TPixelBlock One, Shared, SharedTable;
    ShadeTriangles(M, nullptr, F, {90, 130, true, 1 << 30}, One);
    ShadeTriangles(M, nullptr, F, {90, 130, true, 1}, Shared);
    ShadeTriangles(M, nullptr, F, {90, 130, true, 1}, SharedTable, &Shades, &Corners, &Scratch);
    if (F.ViewWidth > 1) {  // something drawn, so that the comparisons mean something
      EXPECT_LT(std::count(One.Pixels.begin(), One.Pixels.end(), 0u),
                std::ptrdiff_t(One.Pixels.size()));
    }
    EXPECT_EQ(One.Pixels, Shared.Pixels);
    EXPECT_EQ(One.Pixels, SharedTable.Pixels);
  }
}

TEST_F(TerrainViewsTest, RampIsViridisFromPurpleToYellow) {
  // The published ends #440154 and #fde725, within the fit's few levels.
  auto Near = [](TColor A, TColor B) {
    return std::abs(A.R - B.R) <= 4 && std::abs(A.G - B.G) <= 4 && std::abs(A.B - B.B) <= 4;
  };
  EXPECT_TRUE(Near(ElevationRampColor(0), TColor{68, 1, 84}));
  const TColor Top = ElevationRampColor(1);
  EXPECT_TRUE(Near(Top, TColor{253, 231, 37}));
  EXPECT_TRUE(Near(ElevationRampColor(0.5), TColor{33, 145, 140}));
  EXPECT_EQ(ElevationRampColor(std::nan("")), ElevationRampColor(0));
  EXPECT_EQ(ElevationRampColor(7), Top);
}

TEST_F(TerrainViewsTest, ColoursSwitchRepaintAndDrawUnderTheWireframeWithALegend) {
  Load(Square());
  View.ResetCounters();
  Terrain().SetColoursShown(true);
  EXPECT_EQ(View.Repaints, 1);
  const auto& Ops = View.Screen.Ops();
  ASSERT_FALSE(Ops.empty());
  // The picture first, then the wireframe lines, the legend's ramp last.
  EXPECT_EQ(Ops.front().first, TRecordingSurface::TOpKind::Pixels);
  ASSERT_EQ(View.Screen.PixelBlocks().size(), 2u);
  EXPECT_EQ(View.Screen.PixelBlocks()[0].Target, View.DrawRect());
  size_t FirstLine = Ops.size(), LegendAt = 0;
  for (size_t i = 0; i < Ops.size(); ++i) {
    if (Ops[i].first == TRecordingSurface::TOpKind::Line && FirstLine == Ops.size()) FirstLine = i;
    if (Ops[i].first == TRecordingSurface::TOpKind::Pixels) LegendAt = i;
  }
  EXPECT_LT(FirstLine, LegendAt);
  std::vector<std::string> Texts;
  for (const auto& T : View.Screen.Texts()) Texts.push_back(T.Text);
  EXPECT_NE(std::find(Texts.begin(), Texts.end(), "150"), Texts.end());
  EXPECT_NE(std::find(Texts.begin(), Texts.end(), "100"), Texts.end());

  // Another view shades anew; the same view again draws the same picture.
  const auto First = View.Screen.PixelBlocks()[0].Argb;
  Core.ZoomIn();
  EXPECT_NE(View.Screen.PixelBlocks()[0].Argb, First);
  Core.ZoomPrevious();
  EXPECT_EQ(View.Screen.PixelBlocks()[0].Argb, First);
  View.Repaint();
  EXPECT_EQ(View.Screen.PixelBlocks()[0].Argb, First);
  // A new model with the same extents and another shape: not the old picture.
  Load({{{{E0, N0, 150}, {E0 + 10, N0, 100}, {E0, N0 + 10, 100}}},
        {{{E0 + 10, N0, 100}, {E0 + 10, N0 + 10, 120}, {E0, N0 + 10, 100}}}},
       "other.kvx");
  EXPECT_NE(View.Screen.PixelBlocks()[0].Argb, First);

  const int Before = View.Repaints;
  Terrain().SetColoursShown(false);
  EXPECT_EQ(View.Repaints, Before + 1);
  EXPECT_TRUE(View.Screen.PixelBlocks().empty());
}

// The legend and the scale bar are drawn after the map's labels, so that no label
// covers them.
TEST_F(TerrainViewsTest, LegendAndScaleBarOverTheMapLabels) {
  Load(Square());
  const TColor Decoration{1, 2, 3};
  View.SetFontColor(Decoration);
  View.SetOptions(static_cast<TMapViewOptions>(moMouseZoom | moShowScale));  // as the viewer
  Core.SetElevationLabels(true);
  Terrain().SetColoursShown(true);  // repaints: at full extent both triangles are labelled
  const auto& Ops = View.Screen.Ops();
  const auto& Texts = View.Screen.Texts();
  size_t Legend = 0, LastLabel = 0, Labels = 0;
  for (size_t i = 0; i < Ops.size(); ++i) {
    if (Ops[i].first == TRecordingSurface::TOpKind::Pixels) Legend = i;  // the ramp, last
    if (Ops[i].first != TRecordingSurface::TOpKind::Text) continue;
    const auto& T = Texts[Ops[i].second];
    if (T.Color == Decoration) continue;  // the scale bar's
    if (T.Text == "1" || T.Text == "2" || T.Text.find('.') != std::string::npos) {
      LastLabel = i;
      ++Labels;
    }
  }
  ASSERT_GE(Labels, 4u) << "triangle numbers and corner heights";
  ASSERT_EQ(View.Screen.PixelBlocks().size(), 2u);
  EXPECT_LT(LastLabel, Legend);
  // The scale bar's text is the last text of all.
  ASSERT_FALSE(Texts.empty());
  EXPECT_EQ(Texts.back().Color, Decoration);
  EXPECT_EQ(Ops.back().first, TRecordingSurface::TOpKind::Text);
}

// The section line is two screen pixels wide; printed, it keeps that width on paper
// (2/96 inch: 6 pixels at 300 dpi), not two of the printer's pixels.
TEST_F(TerrainViewsTest, SectionLinePrintedAtItsScreenWidth) {
  Load(Square());
  Terrain().SetProfileMode(true);
  Core.MapMouseDown(100, 100);
  Core.MapMouseUp(100, 100);
  Core.MapMouseDown(300, 120);
  Core.MapMouseUp(300, 120);
  Core.MapMouseDown(300, 120);
  Core.MapDblClick();
  Core.MapMouseUp(300, 120);
  ASSERT_EQ(Terrain().ProfileLine().size(), 2u);
  const TColor Magenta{255, 0, 255};
  auto Widths = [&](const TRecordingSurface& S) {
    std::set<int> W;
    for (const auto& L : S.Lines())
      if (L.Pen.Color == Magenta) W.insert(L.Pen.Width);
    return W;
  };
  View.Repaint();
  EXPECT_EQ(Widths(View.Screen), (std::set<int>{1, 2}));  // crosses 1, the line 2
  for (const int Dpi : {96, 300, 600}) {
    SCOPED_TRACE(Dpi);
    TRecordingSurface Page(Dpi, Dpi);
    View.PrintPage(Page, TPrintPageInfo{Dpi * 8, Dpi * 10});
    EXPECT_EQ(Widths(Page), (std::set<int>{1, static_cast<int>(std::lround(2 * Dpi / 96.0))}));
  }
}

TEST_F(TerrainViewsTest, LargeViewsAreShadedOffThePaintAndLandTheSamePicture) {
  Load(ShuffledGrid());
  Terrain().SetColoursShown(true);
  const auto AtOnce = View.Screen.PixelBlocks().at(0).Argb;
  Core.ZoomIn();
  const auto ZoomedAtOnce = View.Screen.PixelBlocks().at(0).Argb;
  Core.ZoomPrevious();
  // Every view counts as large: the paint only asks the worker, which says when it is
  // done; the picture lands on this thread and repaints.
  std::atomic<int> Ready{0};
  Terrain().OnShadeReady = [&] { ++Ready; };
  Terrain().SetShadeInBackground(true, 0);
  View.Repaint();  // the same view: its picture is kept, nothing to shade
  EXPECT_FALSE(Terrain().Shading());
  Core.ZoomIn();
  // Until the worker's picture comes, the last one stands in, twice as large about the
  // middle; the legend's ramp follows.
  ASSERT_EQ(View.Screen.PixelBlocks().size(), 2u);
  const TDeviceRect D = View.DrawRect();
  EXPECT_EQ(View.Screen.PixelBlocks()[0].Argb, AtOnce);
  EXPECT_NEAR(View.Screen.PixelBlocks()[0].Target.Width(), 2 * D.Width(), 2);
  EXPECT_NEAR(View.Screen.PixelBlocks()[0].Target.Height(), 2 * D.Height(), 2);
  auto Until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (Ready == 0 && std::chrono::steady_clock::now() < Until) std::this_thread::yield();
  ASSERT_EQ(Ready, 1);
  const int Before = View.Repaints;
  Terrain().ShadingReady();
  EXPECT_EQ(View.Repaints, Before + 1);
  ASSERT_EQ(View.Screen.PixelBlocks().size(), 2u);
  EXPECT_EQ(View.Screen.PixelBlocks()[0].Argb, ZoomedAtOnce);
  EXPECT_FALSE(Terrain().Shading());
  // A picture for a view left before it landed is not taken.
  Core.ZoomIn();
  Until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (Ready < 2 && std::chrono::steady_clock::now() < Until) std::this_thread::yield();
  ASSERT_EQ(Ready, 2);
  Core.ZoomPrevious();
  const int Now = View.Repaints;
  Terrain().ShadingReady();
  EXPECT_EQ(View.Repaints, Now);
  EXPECT_EQ(View.Screen.PixelBlocks()[0].Argb, ZoomedAtOnce);
  // A new model stops the worker before the mesh changes; shaded at once again, the
  // first view has the picture it had.
  Terrain().SetShadeInBackground(false);
  Load(ShuffledGrid(), "again.kvx");
  EXPECT_FALSE(Terrain().Shading());
  EXPECT_EQ(View.Screen.PixelBlocks().at(0).Argb, AtOnce);
}

TEST_F(TerrainViewsTest, ContourWorkerLandsItsSetAndANewLoadDiscardsAStaleOne) {
  Load(Square());
  int Ready = 0;
  Terrain().Contours().OnReady = [&] { ++Ready; };
  View.ResetCounters();
  Terrain().SetContourOptions({10, 0});
  Terrain().SetContoursShown(true);
  Terrain().Contours().Wait();
  EXPECT_EQ(Ready, 1);
  EXPECT_EQ(Terrain().Contours().Lines(), nullptr);  // nothing lands before the hand-over
  const int Before = View.Repaints;
  Terrain().ContoursReady();
  ASSERT_NE(Terrain().Contours().Lines(), nullptr);
  EXPECT_EQ(View.Repaints, Before + 1);
  // Levels 110, 120, 130, 140 cross the square; 100 only touches a corner.
  EXPECT_EQ(Terrain().Contours().Lines()->Lines.size(), 4u);
  size_t Brown = 0;
  for (const auto& L : View.Screen.Lines()) Brown += L.Pen.Color == TColor{150, 75, 0};
  EXPECT_GE(Brown, 4u);

  // Same model and interval again: no second run.
  Terrain().SetContoursShown(false);
  Terrain().SetContoursShown(true);
  Terrain().Contours().Wait();
  EXPECT_EQ(Ready, 1);
  EXPECT_NE(Terrain().Contours().Lines(), nullptr);

  // A run finishes for the old model, then a new model loads before the hand-over: the
  // old set never shows on the new model, and the new model's set does.
  Terrain().SetContourOptions({5, 0});
  Terrain().Contours().Wait();
  EXPECT_EQ(Ready, 2);
  Load({{{{E0, N0, 0}, {E0 + 10, N0, 1}, {E0, N0 + 10, 2}}}}, "flat.kvx");
  Terrain().Contours().Wait();
  // The stale hand-over arrives first, then the new one; only the new set lands.
  Terrain().ContoursReady();
  ASSERT_NE(Terrain().Contours().Lines(), nullptr);
  for (const auto& L : Terrain().Contours().Lines()->Lines) EXPECT_LE(L.Level, 2);
}

TEST_F(TerrainViewsTest, AHandOverQueuedBeforeALoadLandsNothingAfterIt) {
  Load(Square());
  Terrain().SetContourOptions({10, 0});
  Terrain().SetContoursShown(true);
  Terrain().Contours().Wait();  // the old model's set waits for its hand-over
  Terrain().SetContoursShown(false);
  Load({{{{E0, N0, 0}, {E0 + 10, N0, 1}, {E0, N0 + 10, 2}}}}, "low.kvx");
  Terrain().ContoursReady();  // the stale hand-over runs after the load
  EXPECT_EQ(Terrain().Contours().Lines(), nullptr);
  Terrain().SetContoursShown(true);
  Terrain().Contours().Wait();
  Terrain().ContoursReady();
  ASSERT_NE(Terrain().Contours().Lines(), nullptr);
  for (const auto& L : Terrain().Contours().Lines()->Lines) EXPECT_LE(L.Level, 2);
}

// A run that runs out of memory lands no lines: the ones shown before stay on the map,
// and the status bar hears why. Asking for the same levels again tries again.
TEST_F(TerrainViewsTest, OutOfMemoryWhileTracingKeepsTheLinesAndSaysSo) {
  Load(Square());
  std::vector<std::string> Said;
  Terrain().OnContourProblem = [&](const std::string& Text) { Said.push_back(Text); };
  Terrain().SetContourOptions({10, 0});
  Terrain().SetContoursShown(true);
  Terrain().Contours().Wait();
  Terrain().ContoursReady();
  ASSERT_NE(Terrain().Contours().Lines(), nullptr);
  ASSERT_EQ(Terrain().Contours().Lines()->Lines.size(), 4u);
  EXPECT_TRUE(Said.empty());

  Terrain().Contours().SetTracer(
      [](const TTriangleMesh&, const TContourOptions&, const std::atomic<bool>*) -> TContourSet {
        throw std::bad_alloc();
      });
  Terrain().SetContourOptions({5, 0});
  Terrain().Contours().Wait();
  View.ResetCounters();
  Terrain().ContoursReady();
  ASSERT_EQ(Said.size(), 1u);
  EXPECT_EQ(Said[0].rfind("Not enough memory to trace the contours", 0), 0u) << Said[0];
  ASSERT_NE(Terrain().Contours().Lines(), nullptr);
  EXPECT_EQ(Terrain().Contours().Lines()->Lines.size(), 4u);
  EXPECT_EQ(Terrain().Contours().Lines()->Interval, 10);
  // Still drawn, and not taken for lines at the levels asked for.
  size_t Brown = 0;
  for (const auto& L : View.Screen.Lines()) Brown += L.Pen.Color == TColor{150, 75, 0};
  EXPECT_GE(Brown, 4u);
  EXPECT_EQ(Terrain().ReadyContours(), nullptr);

  Terrain().Contours().SetTracer(TraceContours);
  Terrain().SetContourOptions({5, 0});
  Terrain().Contours().Wait();
  Terrain().ContoursReady();
  EXPECT_EQ(Said.size(), 1u);
  ASSERT_NE(Terrain().ReadyContours(), nullptr);
  EXPECT_EQ(Terrain().ReadyContours()->Interval, 5);
}

TEST_F(TerrainViewsTest, StopDiscardsAFinishedSetNotYetLanded) {
  Load(Square());
  TContourLayer Layer;
  Layer.Start(Core.Model(), {10, 0});
  Layer.Wait();
  Layer.Stop();
  EXPECT_FALSE(Layer.Land());
  EXPECT_EQ(Layer.Lines(), nullptr);
}

TEST_F(TerrainViewsTest, IndexContoursHeavierAndLabelledOnlyWhereLabelsFit) {
  Load(Square());
  Terrain().SetContourOptions({2, 0});  // 110, 120, 130, 140, 150 are index levels
  Terrain().SetContoursShown(true);
  Terrain().Contours().Wait();
  Terrain().ContoursReady();
  int Heavy = 0, Light = 0;
  for (const auto& L : View.Screen.Lines())
    if (L.Pen.Color == TColor{150, 75, 0}) (L.Pen.Width == 2 ? Heavy : Light)++;
  EXPECT_GT(Heavy, 0);
  EXPECT_GT(Light, 0);
  // Every label placed is clear of every other.
  auto Labels = [&] {
    std::vector<TRecordingSurface::TText> T;
    for (const auto& X : View.Screen.Texts())
      if (X.Color == TColor{150, 75, 0}) T.push_back(X);
    return T;
  };
  const int H = View.Screen.LineHeight;
  auto Clear = [&](const std::vector<TRecordingSurface::TText>& T) {
    for (size_t i = 0; i < T.size(); ++i)
      for (size_t j = i + 1; j < T.size(); ++j) {
        const int Wi = View.Screen.CharWidth * int(T[i].Text.size());
        const int Wj = View.Screen.CharWidth * int(T[j].Text.size());
        if (T[i].X < T[j].X + Wj && T[j].X < T[i].X + Wi && T[i].Y < T[j].Y + H &&
            T[j].Y < T[i].Y + H)
          return false;
      }
    return true;
  };
  const auto Full = Labels();
  EXPECT_TRUE(Clear(Full));
  // Zoomed far in on the middle there is room for a label per index line seen.
  View.ZoomAbout(false, E0 + 5, N0 + 5, 8);
  const auto Near = Labels();
  EXPECT_TRUE(Clear(Near));
  EXPECT_GE(Near.size(), 1u);
  for (const auto& T : Near) EXPECT_TRUE(T.Text == "120" || T.Text == "130" || T.Text == "140");
}

TEST_F(TerrainViewsTest, ProfileModeClicksMakeALineAndADoubleClickEndsIt) {
  Load(Square());
  std::vector<std::vector<TProfilePoint>> Done;
  Terrain().OnProfileDone = [&](const std::vector<TProfilePoint>& L) { Done.push_back(L); };
  Terrain().SetProfileMode(true);
  auto Click = [&](int X, int Y) {
    Core.MapMouseDown(X, Y);
    Core.MapMouseUp(X, Y);
  };
  // A double click: a click, then the second press (the double click) and its release.
  auto DoubleClick = [&](int X, int Y) {
    Click(X, Y);
    Core.MapMouseDown(X, Y);
    Core.MapDblClick();
    Core.MapMouseUp(X, Y);
  };
  Click(100, 100);
  // A click and a double click at the second point: one segment.
  DoubleClick(300, 120);
  ASSERT_EQ(Done.size(), 1u);
  ASSERT_EQ(Done[0].size(), 2u);
  EXPECT_EQ(Done[0][0].X, View.DeviceToWorldX(100));
  EXPECT_EQ(Done[0][1].Y, View.DeviceToWorldY(120));
  // No triangle was picked on the way, and the line is drawn in magenta.
  EXPECT_EQ(Core.SelectedTriangle(), nullptr);
  bool Magenta = false;
  for (const auto& L : View.Screen.Lines()) Magenta |= L.Pen.Color == TColor{255, 0, 255};
  EXPECT_TRUE(Magenta);
  // The pointer near the line finds its distance along it; far away, nothing.
  double D = -1;
  EXPECT_TRUE(Terrain().ProfileDistanceNear(200, 111, 5, D));
  EXPECT_NEAR(D,
              std::hypot(View.DeviceToWorldX(200) - View.DeviceToWorldX(100),
                         View.DeviceToWorldY(110) - View.DeviceToWorldY(100)),
              0.2);
  EXPECT_FALSE(Terrain().ProfileDistanceNear(200, 160, 5, D));
  // A polyline: two clicks then a double click at the last point.
  Click(50, 50);
  Click(60, 150);
  DoubleClick(200, 150);
  ASSERT_EQ(Done.size(), 2u);
  EXPECT_EQ(Done[1].size(), 3u);
  // A failed load keeps the line; a new model drops it.
  const std::string Bad = Dir.File("bad.kvx");
  { std::ofstream(Bad) << "not a model"; }
  EXPECT_ANY_THROW(Core.LoadModelFile(Bad));
  EXPECT_EQ(Terrain().ProfileLine().size(), 3u);
  Load(Square(), "again.kvx");
  EXPECT_TRUE(Terrain().ProfileLine().empty());
  // Leaving profile mode, clicks pick again.
  Terrain().SetProfileMode(false);
  const int X = View.WorldToDeviceX(E0 + 2), Y = View.WorldToDeviceY(N0 + 2);
  Core.MapMouseMove(X, Y);
  Click(X, Y);
  EXPECT_NE(Core.SelectedTriangle(), nullptr);
}

TEST(ProfileText, CsvHasAHeaderExactNumbersAndABlankLineAtEachGap) {
  const std::vector<TProfileSample> S = {{0, 500000.5, 4000000.25, 100.1, true},
                                         {0.1, 500000.6, 4000000.25, 100.2, false},
                                         {3, 500003.5, 4000000.25, 1e-7, true}};
  EXPECT_EQ(ProfileCsv(S),
            "distance,easting,northing,elevation\n"
            "0,500000.5,4000000.25,100.1\n"
            "0.1,500000.6,4000000.25,100.2\n"
            "\n"
            "3,500003.5,4000000.25,1e-07\n");
}

TEST_F(TerrainViewsTest, ProfileCsvOnAHandMadeModel) {
  Load(Square());
  // Along the bottom side from x 2 to 8 (heights 102..108).
  const auto P = SectionProfile(Core.Model(), {{E0 + 2, N0}, {E0 + 8, N0}});
  EXPECT_EQ(ProfileCsv(P),
            "distance,easting,northing,elevation\n"
            "0,500002,4000000,102\n"
            "6,500008,4000000,108\n");
  const auto Q = SectionProfile(Core.Model(), {{E0 + 2, N0 + 5}, {E0 + 8, N0 + 5}});
  // z = 100 + x + 3y on the first triangle, 90 + 2x + 4y on the second; the diagonal
  // crossing at x 5 is sampled.
  EXPECT_EQ(ProfileCsv(Q),
            "distance,easting,northing,elevation\n"
            "0,500002,4000005,117\n"
            "3,500005,4000005,120\n"
            "6,500008,4000005,126\n");
}

TEST(ProfileText, RoundTicks) {
  struct TCase {
    double Min, Max;
    int Wanted;
    std::vector<double> Want;
  };
  for (const TCase& C :
       {TCase{0, 10, 5, {0, 2, 4, 6, 8, 10}}, TCase{101.3, 148.9, 5, {110, 120, 130, 140}},
        TCase{-0.07, 0.12, 4, {-0.05, 0, 0.05, 0.1}}, TCase{5, 5, 5, {}},
        TCase{0, 1e308 * 10, 5, {}}}) {
    SCOPED_TRACE(C.Min);
    const auto T = RoundTicks(C.Min, C.Max, C.Wanted);
    ASSERT_EQ(T.size(), C.Want.size());
    for (size_t i = 0; i < T.size(); ++i) EXPECT_NEAR(T[i], C.Want[i], 1e-12);
  }
}
