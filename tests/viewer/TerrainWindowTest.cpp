// The terrain views on real widgets: the Options items, the contour hand-over through
// the event loop, the profile tool and window, printing them to a PDF, and (under a
// virtual X server, see CMakeLists.txt) a real screenshot of the three views.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QToolButton>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "ContourDialog.h"
#include "ElevationShading.h"
#include "MapView.h"
#include "ModelFiles.h"
#include "ProfileWindow.h"
#include "ScreenShots.h"
#include "TINMap.h"
#include "TINModel.h"
#include "TempDir.h"

namespace {

constexpr double E0 = 500000, N0 = 4000000;
constexpr TColor Brown{150, 75, 0};

// An n x n grid of 10 m cells, two triangles each, on a dome 100..~150 m high.
std::vector<TTriangleCorners> Dome(int n = 12) {
  auto Z = [n](int i, int j) {
    const double X = (i - n / 2.0) / n, Y = (j - n / 2.0) / n;
    return 150 - 200 * (X * X + Y * Y);
  };
  auto C = [&](int i, int j) { return TCorner{E0 + 10 * i, N0 + 10 * j, Z(i, j)}; };
  std::vector<TTriangleCorners> T;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      T.push_back({C(i, j), C(i + 1, j), C(i, j + 1)});
      T.push_back({C(i + 1, j), C(i + 1, j + 1), C(i, j + 1)});
    }
  return T;
}

// Pixels of Pic whose colour is C, and those close to some ramp colour (within Tol on
// every channel, the hillshade's change aside: the ramp colour scaled by 0.5..1.3).
int CountColour(const QImage& Pic, TColor C) {
  int N = 0;
  for (int y = 0; y < Pic.height(); ++y)
    for (int x = 0; x < Pic.width(); ++x) {
      const QColor P = Pic.pixelColor(x, y);
      N += P.red() == C.R && P.green() == C.G && P.blue() == C.B;
    }
  return N;
}
int CountRampLike(const QImage& Pic) {
  // Viridis is blue-green to yellow: green over red in its lower part, blue low in its
  // upper part; a grey window or green lines are neither.
  int N = 0;
  for (int y = 0; y < Pic.height(); ++y)
    for (int x = 0; x < Pic.width(); ++x) {
      const QColor P = Pic.pixelColor(x, y);
      const bool Low = P.blue() > P.red() + 20 && P.green() > 30 && P.blue() > 60;
      const bool High = P.red() > 120 && P.green() > 150 && P.blue() < 90;
      N += Low || High;
    }
  return N;
}

class TerrainWindow : public ::testing::Test {
 protected:
  void Open(const std::vector<TTriangleCorners>& Tris = Dome()) {
    Window = std::make_unique<TfrmTINMap>();
    Window->resize(700, 520);
    Window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
    Load(Tris, "dome.kvx");
  }
  void Load(const std::vector<TTriangleCorners>& Tris, const char* Name) {
    const std::string F = Dir.File(Name);
    WriteModelFile(F, Tris);
    Window->LoadModelFile(QString::fromStdString(F));
  }
  TTerrainViews& Terrain() { return Window->Core().Terrain(); }
  const QImage& Picture() { return Window->MapView()->Picture(); }
  // Lets the contour worker finish and its queued hand-over run.
  void LandContours() {
    Terrain().Contours().Wait();
    QCoreApplication::processEvents();
  }
  QWidget* Port() const { return Window->MapView()->viewport(); }
  QPoint At(double X, double Y) const {
    return QPoint(Window->MapView()->WorldToDeviceX(X), Window->MapView()->WorldToDeviceY(Y));
  }

  TTempDir Dir;
  std::unique_ptr<TfrmTINMap> Window;
};

}  // namespace

TEST_F(TerrainWindow, OptionsItemsToggleTheViewsAndRepaint) {
  Open();
  const QImage Plain = Picture().copy();
  EXPECT_EQ(CountRampLike(Plain), 0);
  EXPECT_FALSE(Window->mnuOptionsColours->isChecked());
  Window->mnuOptionsColours->trigger();
  EXPECT_TRUE(Terrain().ColoursShown());
  EXPECT_GT(CountRampLike(Picture()), 10000);
  // The wireframe stays on top.
  EXPECT_GT(CountColour(Picture(), clGreen), 100);

  Window->mnuOptionsContours->trigger();
  EXPECT_TRUE(Terrain().ContoursShown());
  LandContours();
  EXPECT_NE(Terrain().Contours().Lines(), nullptr);
  EXPECT_GT(CountColour(Picture(), Brown), 100);

  // Both off: the picture is the one from before, pixel for pixel.
  Window->mnuOptionsColours->trigger();
  Window->mnuOptionsContours->trigger();
  EXPECT_EQ(Picture(), Plain);
}

TEST_F(TerrainWindow, ContourSettingsApplyAndALoadDiscardsTheOldModelsLines) {
  Open();
  Window->RunContourDialog = [](TContourOptions& O) {
    O = {5, 0};
    return true;
  };
  Window->mnuOptionsContourSettings->trigger();
  EXPECT_TRUE(Window->mnuOptionsContours->isChecked());
  EXPECT_EQ(Terrain().ContourOptions().Interval, 5);
  // The dome's worker has finished and its hand-over is queued; a new model loads
  // before the event loop runs it.
  Terrain().Contours().Wait();
  Load({{{{E0, N0, 0}, {E0 + 10, N0, 12}, {E0, N0 + 10, 24}}}}, "low.kvx");
  LandContours();
  ASSERT_NE(Terrain().Contours().Lines(), nullptr);
  ASSERT_FALSE(Terrain().Contours().Lines()->Lines.empty());
  for (const auto& L : Terrain().Contours().Lines()->Lines) EXPECT_LE(L.Level, 24);
}

TEST_F(TerrainWindow, ContourDialogChecksWhatIsTyped) {
  TContourDialog D(nullptr, {}, 100, 150);
  EXPECT_TRUE(D.chkAuto->isChecked());
  EXPECT_FALSE(D.edtInterval->isEnabled());
  D.chkAuto->setChecked(false);
  for (const char* Bad : {"0", "-2", "abc", "inf", "0.0001"}) {
    D.edtInterval->setText(Bad);
    D.accept();
    EXPECT_EQ(D.result(), QDialog::Rejected) << Bad;
    EXPECT_FALSE(D.lblError->text().isEmpty()) << Bad;
  }
  D.edtInterval->setText("2.5");
  D.edtBase->setText("1");
  D.accept();
  EXPECT_EQ(D.result(), QDialog::Accepted);
  EXPECT_EQ(D.Options().Interval, 2.5);
  EXPECT_EQ(D.Options().Base, 1);
}

// The dialog passes exactly what the tracer takes, and says what the tracer would.
TEST_F(TerrainWindow, ContourDialogRefusesWhatTheTracerRefuses) {
  struct {
    double MinZ, MaxZ;
    const char *Interval, *Base;
    double I, B;
  } const Cases[] = {
      {0, 100000, "1", "0", 1, 0},           // exactly MaxContourLevels intervals
      {100, 150, "1", "2e15", 1, 2e15},      // levels too far from the base to tell apart
      {100, 150, nullptr, "1e16", 5, 1e16},  // the automatic interval (5) too
  };
  for (const auto& C : Cases) {
    TContourDialog D(nullptr, {}, C.MinZ, C.MaxZ);
    D.chkAuto->setChecked(!C.Interval);
    if (C.Interval) D.edtInterval->setText(C.Interval);
    D.edtBase->setText(C.Base);
    D.accept();
    EXPECT_EQ(D.result(), QDialog::Rejected) << C.Base;
    const std::string Problem = ContourLevelsProblem(C.MinZ, C.MaxZ, C.I, C.B);
    EXPECT_FALSE(Problem.empty());
    EXPECT_EQ(D.lblError->text().toStdString(), Problem);
  }
}

TEST_F(TerrainWindow, ProfileToolDrawsALineAndTheWindowLinksBothWays) {
  Open();
  const QString Clip = QApplication::clipboard()->text();
  QTest::mouseClick(Window->btnProfile, Qt::LeftButton);
  EXPECT_TRUE(Window->btnProfile->isChecked());
  EXPECT_FALSE(Window->btnZoomMode->isChecked());
  EXPECT_EQ(Window->MapView()->MouseMode(), mmNone);
  // A click at the start, a click and a double click at the end: one segment across
  // the dome and off its east side.
  const QPoint A = At(E0 + 15, N0 + 61), B = At(E0 + 140, N0 + 61);
  QTest::mouseClick(Port(), Qt::LeftButton, Qt::NoModifier, A);
  QTest::mouseClick(Port(), Qt::LeftButton, Qt::NoModifier, B);
  QTest::mouseDClick(Port(), Qt::LeftButton, Qt::NoModifier, B);
  TProfileWindow* P = Window->ProfileWindow();
  ASSERT_NE(P, nullptr);
  EXPECT_TRUE(P->isVisible());
  EXPECT_EQ(Terrain().ProfileLine().size(), 2u);
  ASSERT_GT(P->Samples().size(), 10u);
  EXPECT_NEAR(P->Samples().back().X, E0 + 120, 1e-6);  // the model's east side
  EXPECT_GT(P->Plot()->VerticalExaggeration(), 0);
  EXPECT_TRUE(P->CsvText().startsWith("distance,easting,northing,elevation\n"));
  // Copy puts the same text on the clipboard.
  P->btnCopy->click();
  EXPECT_EQ(QApplication::clipboard()->text(), P->CsvText());
  QApplication::clipboard()->setText(Clip);

  // The pointer on the plot marks the map; the pointer on the map marks the plot.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(P));
  const int X = P->Plot()->XOf(P->Samples().back().Distance / 2);
  QTest::mouseMove(P->Plot(), QPoint(X, P->Plot()->height() / 2));
  const int Red = CountColour(Picture(), clRed);
  EXPECT_GT(Red, 4);
  QTest::mouseMove(Port(), At(E0 + 100, N0 + 61));
  EXPECT_TRUE(P->Plot()->MarkerShown());
  EXPECT_NEAR(P->Plot()->MarkerDistance(), 85, 2);
  QTest::mouseMove(Port(), At(E0 + 100, N0 + 100));
  EXPECT_FALSE(P->Plot()->MarkerShown());

  // Back to zoom mode: clicks pick triangles again.
  QTest::mouseClick(Window->btnZoomMode, Qt::LeftButton);
  EXPECT_FALSE(Terrain().ProfileMode());
  EXPECT_EQ(Window->MapView()->MouseMode(), mmZoom);
  // Another model: the old profile does not stay up.
  Load(Dome(4), "small.kvx");
  EXPECT_FALSE(P->isVisible());
  EXPECT_TRUE(P->Samples().empty());
}

TEST_F(TerrainWindow, ProfileSavesCsvAndPngAtomically) {
  Open();
  auto& P = *new TProfileWindow(Window.get());
  P.SetProfile(SectionProfile(Window->Core().Model(), {{E0 + 5, N0 + 5}, {E0 + 95, N0 + 55}}));
  P.show();
  const std::string Csv = Dir.File("p.csv"), Png = Dir.File("p.png");
  P.SaveCsv(QString::fromStdString(Csv));
  std::ifstream In(Csv);
  const std::string Text((std::istreambuf_iterator<char>(In)), {});
  EXPECT_EQ(QString::fromStdString(Text), P.CsvText());
  P.SavePng(QString::fromStdString(Png));
  QImage Saved(QString::fromStdString(Png));
  EXPECT_EQ(Saved.size(), P.Plot()->size());
  EXPECT_GT(CountColour(Saved, TColor{0, 100, 0}), 20);  // the ground line

  // A failed save leaves what was there: a folder in the way, a folder that is missing.
  std::filesystem::create_directory(Dir.File("dir.csv"));
  EXPECT_THROW(P.SaveCsv(QString::fromStdString(Dir.File("dir.csv"))), std::runtime_error);
  EXPECT_TRUE(std::filesystem::is_directory(Dir.File("dir.csv")));
  EXPECT_THROW(P.SaveCsv(QString::fromStdString(Dir.File("none/p.csv"))), std::runtime_error);
  std::filesystem::permissions(
      Dir.Path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  if (::access(Dir.Path().c_str(), W_OK) != 0) {  // not as root
    EXPECT_THROW(P.SaveCsv(QString::fromStdString(Csv)), std::runtime_error);
    std::ifstream Again(Csv);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(Again)), {}), Text);
  }
  std::filesystem::permissions(Dir.Path(), std::filesystem::perms::owner_all);
  // A name at the length limit.
  const std::string Long = Dir.File(std::string(251, 'p') + ".csv");
  P.SaveCsv(QString::fromStdString(Long));
  EXPECT_EQ(std::filesystem::file_size(Long), Text.size());
  std::filesystem::remove(Long);
  // Nothing but the files asked for: no temporaries left beside them.
  int Files = 0;
  for (const auto& E : std::filesystem::directory_iterator(Dir.Path()))
    Files += E.is_regular_file();
  EXPECT_EQ(Files, 3);  // dome.kvx, p.csv, p.png
}

TEST_F(TerrainWindow, ProfilePlotOfHeightsNearTheLargestDoubles) {
  TProfileWindow P(nullptr);
  P.SetProfile({{0, 0, 0, -1.7e308, true}, {1, 1, 0, 1.7e308, false}, {2, 2, 0, 0, false}});
  P.show();
  const QImage Pic = P.Plot()->grab().toImage();
  EXPECT_GT(CountColour(Pic, TColor{0, 100, 0}), 20);
  EXPECT_GT(P.Plot()->VerticalExaggeration(), 0);
  EXPECT_TRUE(std::isfinite(P.Plot()->VerticalExaggeration()));
}

TEST_F(TerrainWindow, PrintsColoursContoursAndLegendToAPdf) {
  Open();
  Window->mnuOptionsColours->trigger();
  Window->mnuOptionsContours->trigger();
  LandContours();
  const std::string Pdf = Dir.File("page.pdf");
  Window->RunPrintDialog = [&](QPrinter& P) {
    P.setOutputFormat(QPrinter::PdfFormat);
    P.setOutputFileName(QString::fromStdString(Pdf));
    return true;
  };
  QTest::mouseClick(Window->btnPrint, Qt::LeftButton);
  ASSERT_TRUE(std::filesystem::exists(Pdf));
  // The page as pixels: the ramp's colours, brown contour lines, the legend's values.
  const std::string Base = Dir.File("page");
  ASSERT_EQ(std::system(("pdftoppm -r 50 -png -singlefile '" + Pdf + "' '" + Base + "'").c_str()),
            0);
  const QImage Page(QString::fromStdString(Base + ".png"));
  ASSERT_FALSE(Page.isNull());
  EXPECT_GT(CountRampLike(Page), 5000);
  int BrownLike = 0;
  for (int y = 0; y < Page.height(); ++y)
    for (int x = 0; x < Page.width(); ++x) {
      const QColor C = Page.pixelColor(x, y);
      BrownLike += std::abs(C.red() - 150) < 30 && std::abs(C.green() - 75) < 30 && C.blue() < 40;
    }
  EXPECT_GT(BrownLike, 50);
  std::string Text;
  if (FILE* P = popen(("pdftotext '" + Pdf + "' - 2>/dev/null").c_str(), "r")) {
    char Buf[4096];
    for (size_t n; (n = fread(Buf, 1, sizeof Buf, P)) > 0;) Text.append(Buf, n);
    pclose(P);
  }
  EXPECT_NE(Text.find("150"), std::string::npos) << Text;
  EXPECT_NE(Text.find("Printed by KVXViewer"), std::string::npos) << Text;
}

// Run on a real X server (the ctest entry starts one of its own): the screen itself,
// as X shows it, has the three views in their colours.
TEST_F(TerrainWindow, ThreeViewsOnTheScreenUnderX) {
  if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs an X server";
  Open();
  Window->mnuOptionsColours->trigger();
  Window->mnuOptionsContours->trigger();
  LandContours();
  QTest::mouseClick(Window->btnProfile, Qt::LeftButton);
  const QPoint A = At(E0 + 15, N0 + 61), B = At(E0 + 105, N0 + 61);
  QTest::mouseClick(Port(), Qt::LeftButton, Qt::NoModifier, A);
  QTest::mouseClick(Port(), Qt::LeftButton, Qt::NoModifier, B);
  QTest::mouseDClick(Port(), Qt::LeftButton, Qt::NoModifier, B);
  ASSERT_NE(Window->ProfileWindow(), nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Window->ProfileWindow()));
  // The map first, with the main window on top; then the profile window raised over it.
  Window->raise();
  Window->activateWindow();
  QScreen* S = QGuiApplication::primaryScreen();
  const QImage Map = ShotWhen(
      [&] {
        const QPoint Origin = Port()->mapToGlobal(QPoint(0, 0));
        return S->grabWindow(0, Origin.x(), Origin.y(), Port()->width(), Port()->height())
            .toImage();
      },
      [&](const QImage& Shot) { return ShowsImage(Shot, Picture()); });
  EXPECT_GT(CountRampLike(Map), 10000);
  EXPECT_GT(CountColour(Map, Brown), 100);
  EXPECT_GT(CountColour(Map, TColor{255, 0, 255}), 20);  // the section line
  Window->ProfileWindow()->move(Window->pos());
  Window->ProfileWindow()->raise();
  QWidget* Plot = Window->ProfileWindow()->Plot();
  // The plot as the program draws it, then the screen once it shows that.
  const QImage Drawn = Plot->grab().toImage();
  const QImage Prof = ShotWhen(
      [&] {
        const QPoint PO = Plot->mapToGlobal(QPoint(0, 0));
        return S->grabWindow(0, PO.x(), PO.y(), Plot->width(), Plot->height()).toImage();
      },
      [&](const QImage& Shot) { return ShowsImage(Shot, Drawn); });
  // The ground line (drawn smoothed: its colour at the line's core) fills the plot's
  // width, not just part of it.
  int Left = Prof.width(), Right = -1;
  for (int y = 0; y < Prof.height(); ++y)
    for (int x = 0; x < Prof.width(); ++x)
      if (Prof.pixelColor(x, y) == QColor(0, 100, 0)) {
        Left = std::min(Left, x);
        Right = std::max(Right, x);
      }
  EXPECT_LT(Left, Prof.width() / 4);
  EXPECT_GT(Right, Prof.width() * 3 / 4);
}
