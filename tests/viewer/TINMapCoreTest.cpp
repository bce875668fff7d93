#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <set>

#include "MapLabels.h"
#include "ModelFiles.h"
#include "TINMapCore.h"
#include "TINModel.h"
#include "TempDir.h"
#include "Utils.h"
#include "mapview/TestView.h"

namespace {

// Records what the core asks of the form and the tool windows.
struct TFakeShell : IMainWindowShell {
  std::string Caption = "KVX Viewer", Position, ModelName;
  bool ZoomPrevious = false, ZoomToTriangle = false, TriInfoChecked = false, HeaderChecked = false;
  bool Showing = true;
  void SetCaption(const std::string& C) override { Caption = C; }
  void SetPositionText(const std::string& T) override { Position = T; }
  void SetModelNameText(const std::string& T) override { ModelName = T; }
  void SetZoomPreviousEnabled(bool E) override { ZoomPrevious = E; }
  void SetZoomToTriangleEnabled(bool E) override { ZoomToTriangle = E; }
  void SetTriangleInfoChecked(bool C) override { TriInfoChecked = C; }
  void SetFileHeaderChecked(bool C) override { HeaderChecked = C; }
  bool IsShowing() const override { return Showing; }
};

// The three tool windows, each with its own events, writing one log.
struct TFakeTools {
  std::vector<std::string> Log;
  bool TriVisible = false;

  struct TTri : ITriangleInfo {
    TFakeTools& T;
    TToolWindowEvents E;
    explicit TTri(TFakeTools& A) : T(A) {}
    void SetModel(TKelvaneTINModel*) override { T.Log.push_back("SetModel"); }
    void ResetTriangleInfo() override { T.Log.push_back("Reset"); }
    void ShowTriangle(TTriangle* X) override {
      T.Log.push_back("Show " + std::to_string(X->Number));
    }
    TToolWindowEvents& Events() override { return E; }
    void SetVisible(bool V) override { T.TriVisible = V; }
    bool IsVisible() const override { return T.TriVisible; }
  } Tri{*this};
  struct THeader : IHeaderInfo {
    TFakeTools& T;
    TToolWindowEvents E;
    explicit THeader(TFakeTools& A) : T(A) {}
    void ShowHeader(const TKVXFileHeader& H) override {
      T.Log.push_back("Header " + std::to_string(H.NumberOfTriangles));
    }
    TToolWindowEvents& Events() override { return E; }
    void SetVisible(bool) override {}
    bool IsVisible() const override { return false; }
  } Header{*this};
  struct THealth : IHealthCheck {
    TFakeTools& T;
    TToolWindowEvents E;
    explicit THealth(TFakeTools& A) : T(A) {}
    void CheckModel(TKelvaneTINModel& M) override {
      T.Log.push_back("Check " + std::to_string(M.Triangles().Count()));
    }
    TToolWindowEvents& Events() override { return E; }
    void SetVisible(bool) override {}
    bool IsVisible() const override { return false; }
  } Health{*this};
};

class TINMapCoreTest : public ::testing::Test {
 protected:
  TINMapCoreTest() : Core(View, Shell) {
    View.OnPaint = [this] { Core.MapPaint(); };
    View.OnViewChanged = [this] { Core.MapViewChanged(); };
    View.Resize(400, 200);
    Core.AttachToolWindows(&Tools.Tri, &Tools.Header, &Tools.Health);
    Tools.Log.clear();
  }
  // Device point of a world point in the current view.
  std::pair<int, int> Dev(double X, double Y) {
    return {View.WorldToDeviceX(X), View.WorldToDeviceY(Y)};
  }
  void Click(double X, double Y) {
    auto [x, y] = Dev(X, Y);
    Core.MapMouseMove(x, y);
    Core.MapMouseDown(x, y);
    Core.MapMouseUp(x, y);
  }
  // A 30 x 30 grid of survey-sized coordinates, two right triangles with 2-unit legs
  // to a square.
  void LoadGrid() {
    std::vector<TTriangleCorners> Grid;
    for (int r = 0; r < 30; ++r)
      for (int c = 0; c < 30; ++c) {
        const double X = 500000 + c * 2.0, Y = 4000000 + r * 2.0;
        Grid.push_back({{{X, Y, 1}, {X + 2, Y, 2}, {X, Y + 2, 3}}});
        Grid.push_back({{{X + 2, Y, 2}, {X + 2, Y + 2, 4}, {X, Y + 2, 3}}});
      }
    const std::string F = Dir.File("grid.kvx");
    WriteModelFile(F, Grid);
    Core.LoadModelFile(F);
  }
  // A Cells x Cells grid of squares, two triangles each, its corners from Point(column,
  // row).
  void LoadCornerGrid(int Cells, const std::function<TCorner(int, int)>& Point,
                      const std::string& Name) {
    std::vector<TTriangleCorners> Grid;
    for (int r = 0; r < Cells; ++r)
      for (int c = 0; c < Cells; ++c) {
        Grid.push_back({{Point(c, r), Point(c + 1, r), Point(c, r + 1)}});
        Grid.push_back({{Point(c + 1, r), Point(c + 1, r + 1), Point(c, r + 1)}});
      }
    const std::string F = Dir.File(Name);
    WriteModelFile(F, Grid);
    Core.LoadModelFile(F);
  }
  std::string LoadTwo() {
    const std::string F = Dir.File("two.kvx");
    WriteModelFile(F, TwoTriangles());
    Core.LoadModelFile(F);
    return F;
  }

  TTempDir Dir;
  TTestView View;
  TFakeShell Shell;
  TTINMapCore Core;
  TFakeTools Tools;
};

}  // namespace

TEST_F(TINMapCoreTest, LoadSequence) {
  const std::string F = LoadTwo();
  EXPECT_EQ(Shell.Caption, "KVX Viewer - [" + F + "]");
  EXPECT_EQ(Shell.ModelName, "");
  EXPECT_EQ(Tools.Log, (std::vector<std::string>{"Reset", "Header 2", "Check 2"}));
  EXPECT_EQ(View.ExtentMinX(), 0);
  EXPECT_EQ(View.ExtentMaxY(), 10);
  EXPECT_EQ(View.Zoom(), 1);
  EXPECT_FALSE(View.CanZoomPrevious());
  EXPECT_FALSE(Shell.ZoomPrevious);
  EXPECT_FALSE(Shell.ZoomToTriangle);

  // Zooming in enables "Zoom previous"; going back disables it again.
  Core.ZoomIn();
  EXPECT_TRUE(Shell.ZoomPrevious);
  Core.ZoomPrevious();
  EXPECT_FALSE(Shell.ZoomPrevious);
  EXPECT_EQ(View.Zoom(), 1);
}

TEST_F(TINMapCoreTest, FailedLoadsKeepThePreviousModel) {
  const std::string Good = LoadTwo();
  Click(2, 2);
  ASSERT_NE(Core.SelectedTriangle(), nullptr);
  Tools.Log.clear();

  // A file that cannot be opened changes nothing at all.
  const std::string Missing = Dir.File("missing.kvx");
  try {
    Core.LoadModelFile(Missing);
    FAIL();
  } catch (const std::exception& E) {
    EXPECT_EQ(std::string(E.what()), "Cannot open file " + Missing);
  }
  EXPECT_NE(Core.SelectedTriangle(), nullptr);
  EXPECT_TRUE(Tools.Log.empty());

  // A file the reader refuses: selection gone, triangle info reset, the rest as it was.
  const std::string Bad = Dir.File("bad.kvx");
  WriteFileBytes(Bad, std::vector<std::uint8_t>(200, 'x'));
  try {
    Core.LoadModelFile(Bad);
    FAIL();
  } catch (const std::exception& E) {
    EXPECT_EQ(std::string(E.what()), "File is not a Kelvane TIN Model.");
  }
  EXPECT_EQ(Core.SelectedTriangle(), nullptr);
  EXPECT_FALSE(Shell.ZoomToTriangle);
  EXPECT_EQ(Tools.Log, (std::vector<std::string>{"Reset"}));
  EXPECT_EQ(Shell.Caption, "KVX Viewer - [" + Good + "]");
  EXPECT_EQ(Core.Model().Triangles().Count(), 2);
}

TEST_F(TINMapCoreTest, WhatIsNoFileIsRefusedAtOnce) {
  // A pipe would hold the window until some writer came, and a folder's size is no
  // size of data; both are refused before anything changes. The watchdog only turns a
  // hang into a failure.
  const std::string Good = LoadTwo();
  Click(2, 2);
  ASSERT_NE(Core.SelectedTriangle(), nullptr);
  Tools.Log.clear();
  const std::string Folder = Dir.File("x.kvx"), Pipe = Dir.File("pipe.kvx");
  ASSERT_TRUE(std::filesystem::create_directory(Folder));
  ASSERT_EQ(::mkfifo(Pipe.c_str(), 0600), 0);
  const std::pair<std::string, std::string> Cases[] = {
      {Folder, "Cannot open file " + Folder + ". Is a directory"},
      {Pipe, "Cannot open file " + Pipe + ". Not a regular file"},
      {"/dev/null", "Cannot open file /dev/null. Not a regular file"},
  };
  for (const auto& [Name, Message] : Cases) {
    SCOPED_TRACE(Name);
    ::alarm(60);
    try {
      Core.LoadModelFile(Name);
      ADD_FAILURE() << "loaded";
    } catch (const std::exception& E) {
      EXPECT_EQ(std::string(E.what()), Message);
    }
    ::alarm(0);
    EXPECT_NE(Core.SelectedTriangle(), nullptr);
    EXPECT_TRUE(Tools.Log.empty());
    EXPECT_EQ(Shell.Caption, "KVX Viewer - [" + Good + "]");
    EXPECT_EQ(Core.Model().Triangles().Count(), 2);
  }
}

TEST_F(TINMapCoreTest, PickingAndStatusText) {
  LoadTwo();
  auto [x, y] = Dev(2, 3);
  Core.MapMouseMove(x, y);
  const double Xw = View.DeviceToWorldX(x), Yw = View.DeviceToWorldY(y);
  EXPECT_EQ(Shell.Position,
            FormatFixed(Xw, 3) + ", " + FormatFixed(Yw, 3) + ", " + FormatFixed(Xw, 3));

  // Press and release at Manhattan distance 4 picks; at 5 it does not.
  struct Case {
    int DX, DY;
    bool Picks;
  } Cases[] = {{0, 0, true}, {4, 0, true},  {0, -4, true},
               {2, 2, true}, {3, 2, false}, {-5, 0, false}};
  for (const Case& C : Cases) {
    Core.SelectTriangle(nullptr);
    Core.MapMouseMove(x, y);
    Core.MapMouseDown(x, y);
    Core.MapMouseUp(x + C.DX, y + C.DY);
    EXPECT_EQ(Core.SelectedTriangle() != nullptr, C.Picks) << C.DX << "," << C.DY;
  }
  Click(2, 3);
  ASSERT_NE(Core.SelectedTriangle(), nullptr);
  EXPECT_EQ(Core.SelectedTriangle()->Number, 1);
  EXPECT_TRUE(Shell.ZoomToTriangle);
  EXPECT_EQ(Tools.Log.back(), "Show 1");

  // A click on empty ground clears the selection; the triangle info keeps its triangle.
  const size_t Shown = Tools.Log.size();
  Click(-5, -5);
  EXPECT_EQ(Core.SelectedTriangle(), nullptr);
  EXPECT_FALSE(Shell.ZoomToTriangle);
  EXPECT_EQ(Tools.Log.size(), Shown);
  EXPECT_EQ(std::count(Shell.Position.begin(), Shell.Position.end(), ','), 1);

  // A double click shows the triangle info window once, and keeps it shown.
  Core.MapDblClick();
  EXPECT_TRUE(Shell.TriInfoChecked);
  EXPECT_TRUE(Tools.TriVisible);
  Core.MapDblClick();
  EXPECT_TRUE(Tools.TriVisible);
  // Closing it with its own control unchecks the menu item.
  Tools.Tri.E.OnClose();
  EXPECT_FALSE(Shell.TriInfoChecked);

  // A second load leaves no selection.
  Click(2, 2);
  LoadTwo();
  EXPECT_EQ(Core.SelectedTriangle(), nullptr);
}

TEST_F(TINMapCoreTest, ZoomToSelectedTriangle) {
  const std::string F = Dir.File("one.kvx");
  WriteModelFile(F, {{{{0, 0, 0}, {10, 0, 0}, {0, 4, 0}}}});
  Core.LoadModelFile(F);
  Core.ZoomToSelectedTriangle();  // nothing selected: nothing happens
  EXPECT_FALSE(View.CanZoomPrevious());
  Click(1, 1);
  ASSERT_NE(Core.SelectedTriangle(), nullptr);
  double R[4];
  ASSERT_TRUE(TTINMapCore::TriangleZoomRect(*Core.SelectedTriangle(), R));
  EXPECT_EQ((std::array{R[0], R[1], R[2], R[3]}), (std::array{-5.0, 15.0, -2.0, 6.0}));
  Core.ZoomToSelectedTriangle();
  EXPECT_TRUE(View.CanZoomPrevious());
  // Centred, up to the scroll positions' resolution.
  EXPECT_NEAR((View.ViewLeft() + View.ViewRight()) / 2, 5, 1e-3);
  EXPECT_NEAR((View.ViewBottom() + View.ViewTop()) / 2, 2, 1e-3);
  EXPECT_GE(View.ViewTop() - View.ViewBottom(), 8 - 1e-9);
  // The tool windows ask for the same zoom.
  View.ZoomPrevious();
  Tools.Tri.E.OnZoomToTriangle();
  EXPECT_TRUE(View.CanZoomPrevious());
}

TEST(TINMapCoreRect, FlatAndPointTrianglesStillGiveARectangle) {
  TTriVertex A(0, 0, 0), B(10, 0, 0), C(20, 0, 0), P(5, 5, 0);
  TTriangle Flat(&A, &B, &C), Point(&P, &P, &P);
  double R[4];
  EXPECT_TRUE(TTINMapCore::TriangleZoomRect(Flat, R));
  EXPECT_EQ((std::array{R[0], R[1], R[2], R[3]}), (std::array{-10.0, 30.0, -10.0, 10.0}));
  EXPECT_FALSE(TTINMapCore::TriangleZoomRect(Point, R));
  EXPECT_EQ(R[0], 5);
  EXPECT_EQ(R[2], 5);
}

TEST_F(TINMapCoreTest, LayersInOrderAndColourWithSharedSidesOnce) {
  const TColor Decoration{1, 2, 3};  // the scale bar's colour, told apart from the model's
  View.SetFontColor(Decoration);
  LoadTwo();
  Click(2, 2);  // select triangle 1
  View.Screen.Clear();
  View.Repaint();
  // Lines of the model, by colour, in drawing order (the decorations use the font colour).
  std::vector<std::pair<TColor, int>> Runs;
  for (const auto& L : View.Screen.Lines()) {
    if (L.Pen.Color == Decoration) continue;
    if (Runs.empty() || !(Runs.back().first == L.Pen.Color)) Runs.push_back({L.Pen.Color, 0});
    ++Runs.back().second;
  }
  const int StartPoints = Core.Model().StartPoints().Count();
  EXPECT_EQ(Runs,
            (std::vector<std::pair<TColor, int>>{
                {clSilver, 4}, {clGreen, 5}, {clBlue, 4}, {clBlack, 2 * StartPoints}, {clRed, 3}}));

  // With every layer off only the selection is drawn.
  for (TLayer L : {TLayer::Limits, TLayer::Triangles, TLayer::Edges, TLayer::StartPoints}) {
    Core.ToggleLayer(L);
    EXPECT_FALSE(Core.LayerShown(L));
  }
  View.Screen.Clear();
  View.Repaint();
  int Red = 0, Other = 0;
  for (const auto& L : View.Screen.Lines())
    if (!(L.Pen.Color == Decoration)) ++(L.Pen.Color == clRed ? Red : Other);
  EXPECT_EQ(Red, 3);
  EXPECT_EQ(Other, 0);
}

TEST_F(TINMapCoreTest, ZoomedInDrawingVisitsFewerTrianglesButDrawsTheSame) {
  LoadGrid();
  for (TLayer L : {TLayer::Limits, TLayer::Edges, TLayer::StartPoints}) Core.ToggleLayer(L);
  const TColor Decoration{1, 2, 3};
  View.SetFontColor(Decoration);
  auto ModelLines = [&] {
    View.Screen.Clear();
    View.Repaint();
    std::vector<std::array<int, 4>> L;
    for (const auto& Line : View.Screen.Lines())
      if (!(Line.Pen.Color == Decoration)) L.push_back({Line.X1, Line.Y1, Line.X2, Line.Y2});
    return L;
  };
  for (double Zoom : {1.0, 8.0, 64.0}) {
    View.ZoomAbout(false, 500017.3, 4000041.1, Zoom);
    const auto Drawn = ModelLines();
    // The reference: every triangle in list order under the same sharing rule.
    View.OnPaint = [this] {
      View.DrawCanvas()->SetPenColor(clGreen);
      const TTriangles& T = Core.Model().Triangles();
      for (int p = 0; p < T.Count(); ++p) Core.DrawTriangleSides(*T.Triangle(p), p, false);
    };
    const auto Reference = ModelLines();
    View.OnPaint = [this] { Core.MapPaint(); };
    EXPECT_EQ(Drawn, Reference) << "zoom " << Zoom;
    EXPECT_FALSE(Drawn.empty());
  }
}

TEST_F(TINMapCoreTest, AModelWithoutVerticesLoadsAndKeepsTheView) {
  TKVXFileHeader H{};
  H.FileMajorVersion = 1;
  std::memcpy(H.FileSignature, kvx::Signature, sizeof H.FileSignature);
  H.StartOffsetOfVertices = H.StartOffsetOfTriangles = H.StartOffsetOfEdgeList =
      H.StartOffsetOfStartPoints = kvx::HeaderSize;
  std::vector<std::uint8_t> Bytes(kvx::HeaderSize);
  std::memcpy(Bytes.data(), &H, kvx::HeaderSize);
  const std::string F = Dir.File("empty.kvx");
  WriteFileBytes(F, Bytes);
  Core.LoadModelFile(F);
  EXPECT_EQ(Shell.Caption, "KVX Viewer - [" + F + "]");
  EXPECT_EQ(Core.Model().Triangles().Count(), 0);
  auto [x, y] = Dev(50, 50);
  Core.MapMouseMove(x, y);
  EXPECT_EQ(Core.HoverTriangle(), nullptr);
  View.Repaint();
}

TEST(MapLabelGrid, PlacesOnlyBoxesThatMeetNoPlacedBox) {
  TLabelGrid Grid(200, 100, 16);
  const struct {
    TDeviceRect R;
    bool Placed;
  } Cases[] = {
      {{10, 10, 40, 20}, true},
      {{39, 19, 50, 30}, false},    // one shared pixel
      {{40, 10, 60, 20}, true},     // touching on the right
      {{10, 20, 40, 30}, true},     // touching below
      {{0, 0, 200, 100}, false},    // over everything
      {{-30, -5, 5, 5}, true},      // partly outside the grid
      {{-20, -20, -10, 2}, false},  // meets the one before, outside the grid
      {{150, 80, 260, 140}, true},
      {{190, 90, 195, 95}, false},  // inside the one before, across cells
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(testing::Message() << C.R.Left << "," << C.R.Top);
    EXPECT_EQ(Grid.Place(C.R), C.Placed);
  }
  EXPECT_EQ(Grid.Placed().size(), 5u);

  // A covered point is one a placed box holds (edges as in Place), whichever cell it
  // falls in; and then no box holding it can be placed.
  int CoveredPoints = 0;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 200; ++x) {
      bool Held = false;
      for (const TDeviceRect& O : Grid.Placed())
        Held = Held || (O.Left <= x && x < O.Right && O.Top <= y && y < O.Bottom);
      ASSERT_EQ(Grid.Covered(x, y), Held) << x << "," << y;
      CoveredPoints += Held;
      if (Held && (x + y) % 97 == 0) {
        EXPECT_FALSE(Grid.Place({x, y, x + 1, y + 1}));
      }
    }
  EXPECT_GT(CoveredPoints, 0);
  EXPECT_EQ(Grid.Placed().size(), 5u);
}

TEST_F(TINMapCoreTest, LabelsShowOnlyWhereTheyFitAndNeverOverlap) {
  // Right triangles with 2-unit legs: inscribed circles 1.17 across.
  LoadGrid();
  const double Circle = 4 - 2 * std::sqrt(2.0);  // a + b - c for legs of 2
  const TColor Decoration{1, 2, 3};
  View.SetFontColor(Decoration);
  auto Labels = [&] {
    View.Repaint();
    std::vector<TRecordingSurface::TText> L;
    for (const auto& T : View.Screen.Texts())
      if (!(T.Color == Decoration)) L.push_back(T);
    return L;
  };
  auto ExpectApart = [&](const std::vector<TRecordingSurface::TText>& L) {
    for (size_t i = 0; i < L.size(); ++i)
      for (size_t j = i + 1; j < L.size(); ++j) {
        const int W1 = View.Screen.CharWidth * int(L[i].Text.size());
        const int W2 = View.Screen.CharWidth * int(L[j].Text.size());
        const int H = View.Screen.LineHeight;
        const bool Meet = L[i].X < L[j].X + W2 && L[j].X < L[i].X + W1 && L[i].Y < L[j].Y + H &&
                          L[j].Y < L[i].Y + H;
        ASSERT_FALSE(Meet) << L[i].Text << " and " << L[j].Text;
      }
  };
  for (double Zoom : {1.0, 4.0, 6.0, 12.0, 32.0, 64.0}) {
    SCOPED_TRACE(Zoom);
    View.ZoomAbout(false, 500031, 4000029, Zoom);
    const double Across = Circle * View.DrawWidth() / View.ViewWidth();
    ASSERT_TRUE(std::abs(Across - 30) > 3) << "a zoom too near the threshold to tell";
    const auto L = Labels();
    if (Across < 30) {
      EXPECT_TRUE(L.empty()) << Across;
      continue;
    }
    ASSERT_FALSE(L.empty());
    ExpectApart(L);
    // Numbers of triangles in view, each once.
    std::set<int> Seen;
    for (const auto& T : L) {
      const int N = std::stoi(T.Text);
      EXPECT_TRUE(N >= 1 && N <= 1800) << T.Text;
      EXPECT_TRUE(Seen.insert(N).second) << T.Text;
      EXPECT_EQ(T.Color, clBlack);
    }
    if (Zoom == 64) {
      // Far in, every triangle whose centre is in view has its number.
      for (int p = 0; p < Core.Model().Triangles().Count(); ++p) {
        const TTriangle* T = Core.Model().Triangles().Triangle(p);
        const double CX = (T->Vertex(1)->X + T->Vertex(2)->X + T->Vertex(3)->X) / 3;
        const double CY = (T->Vertex(1)->Y + T->Vertex(2)->Y + T->Vertex(3)->Y) / 3;
        if (CX > View.ViewLeft() && CX < View.ViewRight() && CY > View.ViewBottom() &&
            CY < View.ViewTop()) {
          EXPECT_TRUE(Seen.count(T->Number)) << T->Number;
        }
      }
    }
  }
  // Elevations as well: more labels, corner heights among them, still apart.
  View.ZoomAbout(false, 500031, 4000029, 16);
  const size_t Numbers = Labels().size();
  Core.SetElevationLabels(true);
  const auto L = Labels();
  EXPECT_GT(L.size(), Numbers);
  ExpectApart(L);
  EXPECT_TRUE(std::any_of(L.begin(), L.end(), [](const auto& T) { return T.Text == "2.00"; }));
  // Printed pages stay as they were: no labels there.
  TRecordingSurface Page(600, 600);
  View.PrintPage(Page, TPrintPageInfo{2000, 2000});
  for (const auto& T : Page.Texts()) EXPECT_NE(T.Text, "2.00");
}

// Vertex elevations: one label per vertex, however many large triangles share it, and
// shown whether or not the Triangles layer (which the triangle numbers belong to) is on.
TEST_F(TINMapCoreTest, VertexElevationsOncePerVertexWithOrWithoutTheTriangles) {
  // Every vertex its own height: row + column / 100.
  LoadCornerGrid(
      8,
      [](int c, int r) -> TCorner {
        return {500000 + c * 4.0, 4000000 + r * 4.0, 100 + r + c / 100.0};
      },
      "heights.kvx");
  const TColor Decoration{1, 2, 3};
  View.SetFontColor(Decoration);
  Core.SetElevationLabels(true);
  // Elevation texts have a decimal point, triangle numbers none.
  auto Labels = [&](std::multiset<std::string>& Heights, int& Numbers) {
    View.Repaint();
    Heights.clear();
    Numbers = 0;
    for (const auto& T : View.Screen.Texts()) {
      if (T.Color == Decoration) continue;
      if (T.Text.find('.') != std::string::npos)
        Heights.insert(T.Text);
      else
        ++Numbers;
    }
  };
  View.Resize(800, 600);
  for (double Zoom : {4.0, 6.0, 10.0, 16.0}) {
    SCOPED_TRACE(Zoom);
    View.ZoomAbout(false, 500016, 4000016, Zoom);
    std::multiset<std::string> With, Without;
    int Numbers = 0, NumbersWithout = 0;
    Labels(With, Numbers);
    EXPECT_FALSE(With.empty());
    for (const std::string& H : With) EXPECT_EQ(With.count(H), 1u) << H;
    Core.ToggleLayer(TLayer::Triangles);
    ASSERT_FALSE(Core.LayerShown(TLayer::Triangles));
    Labels(Without, NumbersWithout);
    EXPECT_EQ(NumbersWithout, 0);
    EXPECT_GE(Without.size(), With.size());  // the numbers' room goes to the heights
    for (const std::string& H : Without) EXPECT_EQ(Without.count(H), 1u) << H;
    Core.ToggleLayer(TLayer::Triangles);
  }
  // Neither numbers nor heights asked for: no labels.
  Core.SetElevationLabels(false);
  Core.ToggleLayer(TLayer::Triangles);
  std::multiset<std::string> None;
  int Numbers = 0;
  Labels(None, Numbers);
  EXPECT_TRUE(None.empty());
  EXPECT_EQ(Numbers, 0);
}

TEST_F(TINMapCoreTest, LabelsStayTheSameTextsAtTheSamePlaces) {
  // A grid with its points moved about, so triangles of many sizes and shapes meet the
  // label threshold at each zoom. The labels drawn, in order, at several zooms and
  // places, with and without elevations, against the fingerprint of the labels the
  // viewer drew before its label drawing was made faster.
  LoadCornerGrid(
      30,
      [](int c, int r) -> TCorner {
        const double JX = ((c * 7 + r * 13) % 11 - 5) * 0.17, JY = ((c * 5 + r * 3) % 9 - 4) * 0.19;
        return {500000 + c * 2.0 + JX, 4000000 + r * 2.0 + JY, 100 + ((c * r) % 17) * 0.37};
      },
      "jittered.kvx");
  const TColor Decoration{1, 2, 3};
  View.SetFontColor(Decoration);
  // FNV-1a over every label, the triangle numbers alone and then with the elevations.
  std::uint64_t Hashes[2] = {1469598103934665603ull, 1469598103934665603ull};
  size_t Counts[2] = {0, 0};
  for (bool Elevations : {false, true}) {
    std::uint64_t& Hash = Hashes[Elevations];
    size_t& Count = Counts[Elevations];
    Core.SetElevationLabels(Elevations);
    for (double Zoom : {4.0, 6.0, 8.0, 11.0, 16.0, 24.0, 48.0})
      for (double Place : {0.2, 0.5, 0.9}) {
        View.ZoomAbout(false, 500000 + 60 * Place, 4000000 + 60 * (1 - Place), Zoom);
        View.Repaint();
        for (const auto& T : View.Screen.Texts()) {
          if (T.Color == Decoration) continue;
          ++Count;
          const std::string S = std::to_string(T.X) + "," + std::to_string(T.Y) + ":" + T.Text;
          for (char Ch : S + ";") Hash = (Hash ^ static_cast<unsigned char>(Ch)) * 1099511628211ull;
        }
      }
  }
  // The numbers as before (the first 265 of the 830 labels the fingerprint had then);
  // the heights now once per vertex, fewer than the 565 they were with a label in each
  // triangle at the vertex.
  EXPECT_EQ(Counts[0], 265u);
  EXPECT_EQ(Hashes[0], 9159042086989458709ull);
  EXPECT_EQ(Counts[1], 509u);
  EXPECT_EQ(Hashes[1], 17652941730068402066ull);
}
