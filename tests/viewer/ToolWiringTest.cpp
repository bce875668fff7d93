// The three tool windows wired into the real main window, as the program does: menu
// items and check marks, closing, requests from the tool windows reaching the main
// window's selection, and every load refreshing or resetting them.
#include <gtest/gtest.h>

#include <QAction>
#include <QLineEdit>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <memory>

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

}  // namespace
