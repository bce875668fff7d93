// The health check window on real widgets: rows and summary, growth by 5 rows, refills
// that leave nothing of the earlier model, and the click / double-click wiring.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QTableView>
#include <QTest>
#include <cstddef>

#include "ResComps.h"
#include "ToolFixtures.h"

namespace {

using tools_test::TMainStandIn;

// Strip(2) with a thin triangle 5 added, and a minimum northing above the offset and
// above the strip's bottom vertices: rows "NorthingOffsetValue", "Point 1", "Point 3",
// "Point 5", "Triangle 5".
std::vector<std::uint8_t> MixedProblems() {
  TFixture F = tools_test::Strip(2);
  F.Vertices.push_back({500000, 4000020, 0});
  F.Vertices.push_back({500100, 4000020, 0});
  F.Vertices.push_back({500050, 4000020.4, 0});
  F.Triangles.push_back({7, 8, 9, -1, -1, -1});
  std::vector<std::uint8_t> Bytes = F.Bytes();
  Patch(Bytes, offsetof(TKVXFileHeader, MinimumNorthing), 4000005.0);
  return Bytes;
}

class HealthCheckTest : public ::testing::Test {
 protected:
  TfrmHealthCheck& W() { return M.HealthCheck; }
  QString Summary() { return W().lblSummary->text(); }
  QPoint RowCentre(int Row) {
    return W().StringGrid->visualRect(W().StringGrid->model()->index(Row - 1, 0)).center();
  }
  void ClickRow(int Row) {
    QTest::mouseClick(W().StringGrid->viewport(), Qt::LeftButton, {}, RowCentre(Row));
  }
  // What the platform delivers: a click, then a press reported as a double click.
  void DoubleClickRow(int Row) {
    QWidget* Grid = W().StringGrid->viewport();
    QTest::mouseClick(Grid, Qt::LeftButton, {}, RowCentre(Row));
    QTest::mousePress(Grid, Qt::LeftButton, {}, RowCentre(Row));
    QTest::mouseDClick(Grid, Qt::LeftButton, {}, RowCentre(Row));
    QTest::mouseRelease(Grid, Qt::LeftButton, {}, RowCentre(Row));
  }
  TMainStandIn M;
};

TEST_F(HealthCheckTest, GridGrowsByFiveRows) {
  const struct {
    int Problems, Rows;
  } Cases[] = {{0, 2}, {1, 2}, {2, 7}, {6, 7}, {7, 12}, {11, 12}, {12, 17}};
  for (const auto& C : Cases) {
    // Without any triangle the header's limits would be problems themselves.
    M.Load(C.Problems ? tools_test::ThinTriangles(C.Problems) : tools_test::Strip(1));
    EXPECT_EQ(W().RowCount(), C.Rows) << C.Problems;
    EXPECT_EQ(W().StringGrid->model()->rowCount(), C.Rows - 1) << C.Problems;
    EXPECT_EQ(Summary(), QString("%1 problems found").arg(C.Problems));
    for (int Row = 1; Row <= C.Problems; ++Row) {
      EXPECT_EQ(W().Cells(0, Row), QString("Triangle %1").arg(Row));
      EXPECT_EQ(W().Cells(1, Row), "Thin triangle");
      EXPECT_EQ(W().Core().RowTriangle(Row), M.Triangle(Row));
    }
    for (int Row = C.Problems + 1; Row < C.Rows; ++Row) {
      EXPECT_EQ(W().Cells(0, Row) + W().Cells(1, Row), "") << C.Problems << " " << Row;
      EXPECT_EQ(W().Core().RowTriangle(Row), nullptr);
    }
  }
}

TEST_F(HealthCheckTest, HeaderRowAndACleanModel) {
  EXPECT_EQ(W().StringGrid->model()->headerData(0, Qt::Horizontal).toString(), "Entity");
  EXPECT_EQ(W().StringGrid->model()->headerData(1, Qt::Horizontal).toString(), "Problem");
  EXPECT_EQ(W().RowCount(), 2);  // before any check
  M.Load(tools_test::Strip(3));
  EXPECT_EQ(Summary(), "0 problems found");
  EXPECT_EQ(W().RowCount(), 2);
  EXPECT_EQ(W().Cells(0, 1), "");
}

TEST_F(HealthCheckTest, ARefillLeavesNothingOfTheEarlierModel) {
  M.Load(tools_test::ThinTriangles(20));
  ASSERT_EQ(W().RowCount(), 22);
  M.Load(tools_test::ThinTriangles(3));
  EXPECT_EQ(W().RowCount(), 7);
  EXPECT_EQ(Summary(), "3 problems found");
  for (int Row = 1; Row <= 3; ++Row) EXPECT_EQ(W().Core().RowTriangle(Row), M.Triangle(Row));
  for (int Row = 4; Row < 7; ++Row) {
    EXPECT_EQ(W().Cells(0, Row) + W().Cells(1, Row), "");
    EXPECT_EQ(W().Core().Row(Row).Link, -1);
  }
}

TEST_F(HealthCheckTest, ClickSelectsATriangleRowAndNothingElse) {
  M.Load(MixedProblems());
  W().SetVisible(true);
  ASSERT_EQ(Summary(), "5 problems found");
  const char* Entities[] = {"NorthingOffsetValue", "Point 1", "Point 3", "Point 5", "Triangle 5"};
  for (int Row = 1; Row <= 5; ++Row) EXPECT_EQ(W().Cells(0, Row), Entities[Row - 1]);
  EXPECT_EQ(W().Cells(1, 1), "Outside header limits");
  EXPECT_EQ(W().Cells(1, 2), "Coordinates outside header limits");

  for (int Row : {1, 2, 4, 6}) {  // header offset, points, an empty row
    ClickRow(Row);
    EXPECT_EQ(M.SelectRequests, 0) << Row;
  }
  ClickRow(5);
  EXPECT_EQ(M.Selected, M.Triangle(5));
  EXPECT_EQ(M.TriInfo.txtTriNum->text(), "5");  // shown as for a click in the map
  EXPECT_EQ(W().StringGrid->selectionModel()->selectedRows().size(), 1);
  EXPECT_EQ(M.ZoomRequests, 0);
}

TEST_F(HealthCheckTest, DoubleClickSelectsAndZooms) {
  M.Load(MixedProblems());
  W().SetVisible(true);
  DoubleClickRow(5);
  EXPECT_EQ(M.Selected, M.Triangle(5));
  EXPECT_EQ(M.SelectRequests, 1);
  EXPECT_EQ(M.ZoomRequests, 1);
  // On a row without a link the map zooms to whatever is selected.
  DoubleClickRow(2);
  EXPECT_EQ(M.Selected, M.Triangle(5));
  EXPECT_EQ(M.ZoomRequests, 2);
}

// Rows of a model replaced without a new check never reach its triangles.
TEST_F(HealthCheckTest, LinksAreResolvedAgainstTheCurrentModel) {
  M.Load(tools_test::ThinTriangles(20));
  W().SetVisible(true);
  const std::vector<std::uint8_t> Smaller = tools_test::ThinTriangles(2).Bytes();
  TMemoryStream S(Smaller.data(), Smaller.size());
  M.Model.LoadFromStream(S);
  ClickRow(9);
  EXPECT_EQ(M.SelectRequests, 0);
  EXPECT_EQ(W().Core().RowTriangle(9), nullptr);
}

TEST_F(HealthCheckTest, ClosingHidesAndReopeningShowsTheSameRows) {
  M.Load(tools_test::ThinTriangles(4));
  W().SetVisible(true);
  W().close();
  EXPECT_FALSE(W().IsVisible());
  W().SetVisible(true);
  EXPECT_EQ(Summary(), "4 problems found");
  EXPECT_EQ(W().Cells(0, 4), "Triangle 4");
  EXPECT_EQ(W().windowTitle(), "Health Check");
  EXPECT_TRUE(W().windowFlags() & Qt::WindowStaysOnTopHint);
}

TEST_F(HealthCheckTest, GridUnderTheSummary) {
  W().SetVisible(true);
  EXPECT_EQ(W().StringGrid->geometry(), QRect(0, 32, W().width(), W().height() - 32));
  EXPECT_EQ(W().height() - 32, 255);  // the design size
  EXPECT_EQ(W().StringGrid->columnWidth(0), 150);
  EXPECT_EQ(W().StringGrid->columnWidth(1), 207);
  EXPECT_EQ(W().StringGrid->verticalHeader()->defaultSectionSize(), 20);
  EXPECT_EQ(W().lblSummary->pos(), QPoint(16, 8));
}

}  // namespace

namespace {
// The grid still asks for its rows while the window is being destroyed.
TEST(HealthCheckWindow, DestroyedWhileShowingRows) {
  TKelvaneTINModel Model;
  const std::vector<std::uint8_t> Bytes = tools_test::ThinTriangles(30).Bytes();
  TMemoryStream S(Bytes.data(), Bytes.size());
  Model.LoadFromStream(S);
  auto* W = new TfrmHealthCheck(nullptr);
  W->CheckModel(Model);
  W->SetVisible(true);
  QApplication::processEvents();
  W->CheckModel(Model);
  QApplication::processEvents();
  W->StringGrid->viewport()->repaint();
  // The refill shows the rows once, not twice; the grid goes with its window (the
  // AddressSanitizer build catches a grid reading rows that are gone).
  EXPECT_EQ(W->lblSummary->text(), "30 problems found");
  EXPECT_EQ(W->Cells(0, 30), "Triangle 30");
  QPointer<QTableView> Grid(W->StringGrid);
  delete W;
  EXPECT_TRUE(Grid.isNull());
}
}  // namespace
