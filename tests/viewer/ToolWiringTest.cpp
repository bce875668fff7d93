// The three tool windows wired into the real main window, as the program does: menu
// items and check marks, closing, requests from the tool windows reaching the main
// window's selection, and every load refreshing or resetting them.
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

#include "MapView.h"
#include "ResComps.h"
#include "TINMap.h"
#include "TempDir.h"
#include "ToolFixtures.h"

namespace {

class ToolWiring : public ::testing::Test {
 protected:
  void SetUp() override {
    Window = std::make_unique<TfrmTINMap>();
    TriInfo = std::make_unique<TfrmTriInfo>(Window.get());
    HeaderInfo = std::make_unique<TfrmHeaderInfo>(Window.get());
    Health = std::make_unique<TfrmHealthCheck>(Window.get());
    Window->SetToolWindows(TriInfo.get(), HeaderInfo.get(), Health.get());
    Window->show();
  }
  void TearDown() override {
    Health.reset();
    HeaderInfo.reset();
    TriInfo.reset();
    Window.reset();
  }
  void Load(const TFixture& F, const std::string& Name) {
    const std::string File = Dir.File(Name);
    WriteFileBytes(File, F.Bytes());
    Window->LoadModelFile(QString::fromStdString(File));
  }
  TTriangle* Triangle(int Number) {
    return Window->Core().Model().Triangles().Triangle(Number - 1);
  }
  void Click(QWidget* C) { QTest::mouseClick(C, Qt::LeftButton, {}, C->rect().center()); }

  TTempDir Dir;
  std::unique_ptr<TfrmTINMap> Window;
  std::unique_ptr<TfrmTriInfo> TriInfo;
  std::unique_ptr<TfrmHeaderInfo> HeaderInfo;
  std::unique_ptr<TfrmHealthCheck> Health;
};

TEST_F(ToolWiring, TriangleInfoFollowsItsMenuItemAndTheSelection) {
  Load(tools_test::Strip(3), "strip.kvx");
  EXPECT_FALSE(TriInfo->isVisible());
  Window->TriangleInfo1->trigger();
  EXPECT_TRUE(TriInfo->isVisible());
  EXPECT_TRUE(Window->TriangleInfo1->isChecked());

  Window->Core().SelectTriangle(Triangle(3));  // a pick in the map
  EXPECT_EQ(TriInfo->txtTriNum->text(), "3");
  Click(TriInfo->lblNeighbour2);  // triangle 6
  EXPECT_EQ(Window->Core().SelectedTriangle(), Triangle(6));
  EXPECT_TRUE(Window->btnZoomToTriangle->isEnabled());
  Click(TriInfo->sbBack);
  EXPECT_EQ(Window->Core().SelectedTriangle(), Triangle(3));
  EXPECT_EQ(TriInfo->txtTriNum->text(), "3");
  Click(TriInfo->lblNeighbour1);  // "None": the map loses its selection
  EXPECT_EQ(Window->Core().SelectedTriangle(), nullptr);
  EXPECT_FALSE(Window->btnZoomToTriangle->isEnabled());
  EXPECT_EQ(TriInfo->txtTriNum->text(), "3");

  TriInfo->close();  // its own close box
  EXPECT_FALSE(TriInfo->isVisible());
  EXPECT_FALSE(Window->TriangleInfo1->isChecked());
  Window->TriangleInfo1->trigger();
  EXPECT_TRUE(TriInfo->isVisible());
  EXPECT_EQ(TriInfo->txtTriNum->text(), "3");

  Load(tools_test::Strip(1), "small.kvx");  // every load resets the window
  EXPECT_EQ(TriInfo->txtTriNum->text(), "");
  EXPECT_TRUE(TriInfo->Core().History().empty());
}

TEST_F(ToolWiring, FileHeaderFollowsItsMenuItem) {
  Load(tools_test::Strip(2), "strip.kvx");
  EXPECT_EQ(HeaderInfo->Cells(1, 3), "Strip");
  EXPECT_EQ(HeaderInfo->Cells(1, 21), "4");
  Window->mnuOptionsFileHeader->trigger();
  EXPECT_TRUE(HeaderInfo->isVisible());
  EXPECT_TRUE(Window->mnuOptionsFileHeader->isChecked());
  EXPECT_LE(
      (HeaderInfo->frameGeometry().center() - Window->frameGeometry().center()).manhattanLength(),
      2);
  HeaderInfo->close();
  EXPECT_FALSE(Window->mnuOptionsFileHeader->isChecked());
  Window->mnuOptionsFileHeader->trigger();
  EXPECT_TRUE(HeaderInfo->isVisible());
  EXPECT_EQ(HeaderInfo->Cells(1, 3), "Strip");
  Window->mnuOptionsFileHeader->trigger();
  EXPECT_FALSE(HeaderInfo->isVisible());
}

TEST_F(ToolWiring, HealthCheckRowsSelectAndZoomThroughTheMainWindow) {
  Load(tools_test::ThinTriangles(3), "thin.kvx");
  EXPECT_EQ(Health->lblSummary->text(), "3 problems found");
  Window->mnuFileHealthCheck->trigger();
  EXPECT_TRUE(Health->isVisible());
  Window->TriangleInfo1->trigger();

  QTableView* Grid = Health->StringGrid;
  const QPoint Row2 = Grid->visualRect(Grid->model()->index(1, 0)).center();
  const double ZoomBefore = Window->MapView()->Zoom();
  QTest::mouseClick(Grid->viewport(), Qt::LeftButton, {}, Row2);
  EXPECT_EQ(Window->Core().SelectedTriangle(), Triangle(2));
  EXPECT_EQ(TriInfo->txtTriNum->text(), "2");
  QTest::mousePress(Grid->viewport(), Qt::LeftButton, {}, Row2);
  QTest::mouseDClick(Grid->viewport(), Qt::LeftButton, {}, Row2);
  QTest::mouseRelease(Grid->viewport(), Qt::LeftButton, {}, Row2);
  EXPECT_NE(Window->MapView()->Zoom(), ZoomBefore);  // zoomed to triangle 2

  Health->close();
  EXPECT_FALSE(Health->isVisible());
  Window->mnuFileHealthCheck->trigger();
  EXPECT_EQ(Health->Cells(0, 3), "Triangle 3");

  Load(tools_test::Strip(1), "clean.kvx");
  EXPECT_EQ(Health->lblSummary->text(), "0 problems found");
  EXPECT_EQ(Health->RowCount(), 2);
}

// The health check as the program runs it: the rules on a worker after the model is
// shown, their rows filled in later on the window's thread, progress and Cancel in the
// main window's status bar, a newer load dropping a running check, and the whole-model
// check reading the shown model itself, only once the window is visible.
class HealthCheckBackground : public ToolWiring {
 protected:
  void SetUp() override {
    ToolWiring::SetUp();
    Window->SetChecksInBackground(true);
    // Every report of a check: where it ran and what it read. The first report of the
    // check number HoldCall waits there while Hold is set, until the check is stopped.
    Health->OnCheckStep = [this](const TTriangleMesh& Mesh) {
      const int Call = ++Calls;
      {
        std::lock_guard<std::mutex> Lock(Seen);
        Meshes.push_back(&Mesh);
        Threads.push_back(std::this_thread::get_id());
      }
      if (Call != HoldCall) return;
      Held = true;
      const auto Until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      while (Hold && !Health->CancelRequested() && std::chrono::steady_clock::now() < Until)
        std::this_thread::yield();
      CountAfterHold = Mesh.Triangles().Count();
    };
  }
  void TearDown() override {
    Hold = false;
    ToolWiring::TearDown();
  }
  void Load(const TFixture& F) { ToolWiring::Load(F, "m" + std::to_string(++Files) + ".kvx"); }
  // Runs the events until no check runs and every result is taken in.
  void Settle() {
    QCoreApplication::processEvents();
    EXPECT_TRUE(QTest::qWaitFor([this] { return !Health->Checking(); }, 20000));
    QCoreApplication::processEvents();
  }
  QString Summary() const { return Health->lblSummary->text(); }

  int Files = 0;
  std::atomic<int> Calls{0}, HoldCall{0}, CountAfterHold{-1};
  std::atomic<bool> Hold{false}, Held{false};
  std::mutex Seen;
  std::vector<const TTriangleMesh*> Meshes;
  std::vector<std::thread::id> Threads;
};

TEST_F(HealthCheckBackground, RulesRowsFollowTheShownModelFromAWorker) {
  HoldCall = 1;
  Hold = true;
  Load(tools_test::ThinTriangles(3));
  // The model is shown and can be picked while the rules are still held on the worker.
  EXPECT_EQ(Window->windowTitle().contains("m1.kvx"), true);
  EXPECT_EQ(Window->Core().Model().Triangles().Count(), 3);
  QTRY_VERIFY_WITH_TIMEOUT(Held, 20000);
  EXPECT_NE(Summary(), "3 problems found");
  EXPECT_EQ(Health->Cells(0, 1), "");
  Hold = false;
  QTRY_COMPARE_WITH_TIMEOUT(Summary(), QString("3 problems found"), 20000);
  for (int Row = 1; Row <= 3; ++Row) {
    EXPECT_EQ(Health->Cells(0, Row), QString("Triangle %1").arg(Row));
    EXPECT_EQ(Health->Cells(1, Row), "Thin triangle");
    EXPECT_EQ(Health->Core().RowTriangle(Row), Triangle(Row));
  }
  EXPECT_EQ(Health->RowCount(), 7);
  std::lock_guard<std::mutex> Lock(Seen);
  ASSERT_FALSE(Threads.empty());
  EXPECT_NE(Threads.front(), std::this_thread::get_id());
  EXPECT_EQ(Meshes.front(), &Window->Core().Model());
}

TEST_F(HealthCheckBackground, ALoadDropsTheCheckOfTheModelBefore) {
  HoldCall = 1;
  Hold = true;
  Load(tools_test::ThinTriangles(5));
  QTRY_VERIFY_WITH_TIMEOUT(Held, 20000);
  // The refill stops the held check before the model changes (or this would wait for
  // the hold's 20 seconds), and its rows never show.
  Load(tools_test::Strip(1));
  EXPECT_EQ(CountAfterHold, 5);  // released while the model was still the old one
  QTRY_COMPARE_WITH_TIMEOUT(Summary(), QString("0 problems found"), 20000);
  Settle();
  EXPECT_EQ(Summary(), "0 problems found");
  EXPECT_EQ(Health->RowCount(), 2);
  EXPECT_EQ(Health->Cells(0, 1), "");
  EXPECT_FALSE(Health->btnRun->isVisible());
}

TEST_F(HealthCheckBackground, ALongCheckShowsProgressAndCancelInTheStatusBar) {
  Window->ProgressDelayMs = 0;
  HoldCall = 1;
  Hold = true;
  Load(tools_test::ThinTriangles(3));
  QTRY_VERIFY_WITH_TIMEOUT(Window->CheckProgressBar->isVisible(), 20000);
  EXPECT_TRUE(Window->btnCancelCheck->isVisible());
  QTest::mouseClick(Window->btnCancelCheck, Qt::LeftButton);
  QTRY_COMPARE_WITH_TIMEOUT(Summary(), QString("Health check cancelled"), 20000);
  EXPECT_EQ(Health->Cells(0, 1), "");
  QTRY_VERIFY_WITH_TIMEOUT(!Window->CheckProgressBar->isVisible(), 20000);
  // Run again: the rows come.
  Hold = false;
  Health->SetVisible(true);
  EXPECT_TRUE(Health->btnRun->isVisible());
  QTest::mouseClick(Health->btnRun, Qt::LeftButton);
  // The window is shown, so the whole-model check follows the rules: their 3 rows and
  // its 3 (no boundary list) make one count.
  QTRY_COMPARE_WITH_TIMEOUT(Summary(), QString("6 problems found"), 20000);
  EXPECT_EQ(Health->Cells(0, 3), "Triangle 3");
  EXPECT_FALSE(Health->btnRun->isVisible());
}

// Strip(2) with its boundary list, but for triangle 3: one whole-model finding.
TFixture StripMissingTriangle3() {
  TFixture F = tools_test::Strip(2);
  F.Edges = {1, 2, 4};
  return F;
}

TEST_F(HealthCheckBackground, WholeModelCheckOnlyWhenShownOnceAndOnTheShownModel) {
  Load(StripMissingTriangle3());
  QTRY_COMPARE_WITH_TIMEOUT(Summary(), QString("0 problems found"), 20000);
  Settle();
  // Hidden: the rules only.
  EXPECT_EQ(Health->lblFindings->text(), "");
  EXPECT_TRUE(Health->Core().Findings().empty());
  const int RulesReports = Calls;

  Window->mnuFileHealthCheck->trigger();
  QTRY_COMPARE_WITH_TIMEOUT(Health->lblFindings->text(),
                            QString("1 finding: Boundary not listed 1"), 20000);
  EXPECT_GT(Calls, RulesReports);
  EXPECT_EQ(Health->Core().RowTriangle(1), Triangle(3));
  {
    // Every report came from a check of the shown model itself, not of a copy.
    std::lock_guard<std::mutex> Lock(Seen);
    for (const TTriangleMesh* M : Meshes) EXPECT_EQ(M, &Window->Core().Model());
  }
  // Shown again: not checked again.
  const int Checked = Calls;
  Health->close();
  Window->mnuFileHealthCheck->trigger();
  Settle();
  EXPECT_EQ(Calls, Checked);
  EXPECT_EQ(Health->lblFindings->text(), "1 finding: Boundary not listed 1");

  // A load while the window is visible checks the new model whole once its rules are in.
  Load(tools_test::ThinTriangles(2));
  QTRY_COMPARE_WITH_TIMEOUT(Summary(), QString("2 problems found"), 20000);
  QTRY_VERIFY_WITH_TIMEOUT(!Health->Core().Findings().empty(), 20000);
  EXPECT_EQ(Health->Cells(0, 1), "Triangle 1");
  EXPECT_EQ(Health->Cells(1, 1), "Thin triangle");
}

// Closing the main window stops a check that reads its model.
TEST_F(HealthCheckBackground, ClosingStopsARunningCheck) {
  HoldCall = 1;
  Hold = true;
  Load(tools_test::ThinTriangles(3));
  QTRY_VERIFY_WITH_TIMEOUT(Held, 20000);
  Window->close();
  EXPECT_TRUE(Health->CancelRequested());
  EXPECT_EQ(Health->CheckPercent(), -1);
  Settle();
  EXPECT_NE(Summary(), "3 problems found");
}

}  // namespace
