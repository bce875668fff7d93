// The whole-model check in the health check window: rows after the rules' rows, linked
// like them, a summary by kind, Cancel, and the saved report.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include "KVXModelCheck.h"
#include "ResComps.h"
#include "TempDir.h"
#include "ToolFixtures.h"

namespace {
using tools_test::TMainStandIn;

// Strip(2) with its boundary list: clean, but for triangle 3 left out of the list.
TFixture StripMissingTriangle3() {
  TFixture F = tools_test::Strip(2);
  F.Edges = {1, 2, 4};
  return F;
}

class ModelCheckWindow : public ::testing::Test {
 protected:
  TfrmHealthCheck& W() { return M.HealthCheck; }
  void ClickRow(int Row) {
    const QRect R = W().StringGrid->visualRect(W().StringGrid->model()->index(Row - 1, 0));
    QTest::mouseClick(W().StringGrid->viewport(), Qt::LeftButton, {}, R.center());
  }
  TMainStandIn M;
};

TEST_F(ModelCheckWindow, FindingRowsSelectAndZoomToTheirTriangle) {
  M.Load(StripMissingTriangle3());
  W().SetVisible(true);
  W().WaitForModelCheck();
  EXPECT_EQ(W().lblSummary->text(), "0 problems found");  // the rules' line as before
  EXPECT_EQ(W().lblFindings->text(), "1 finding: Boundary not listed 1");
  EXPECT_EQ(W().Cells(0, 1), "Triangle 3");
  EXPECT_EQ(W().Cells(1, 1),
            "Boundary not listed: has an open side but is not in the boundary list");
  ClickRow(1);
  EXPECT_EQ(M.Selected, M.Triangle(3));
  QTest::mouseDClick(W().StringGrid->viewport(), Qt::LeftButton, {},
                     W().StringGrid->visualRect(W().StringGrid->model()->index(0, 0)).center());
  EXPECT_EQ(M.ZoomRequests, 1);
  EXPECT_EQ(M.Selected, M.Triangle(3));
}

TEST_F(ModelCheckWindow, ReloadWhileCheckingAndCancel) {
  // A reload while the check runs: it works on its own copy, the newer check wins.
  M.Load(tools_test::Strip(20000));
  M.Load(StripMissingTriangle3());
  W().WaitForModelCheck();
  EXPECT_EQ(W().lblFindings->text(), "1 finding: Boundary not listed 1");

  M.Load(tools_test::Strip(100000));
  W().CancelModelCheck();
  W().WaitForModelCheck();
  // Strip has no boundary list, so a finished check would list rows; a cancelled one
  // adds none.
  if (W().lblFindings->text() == "Model check cancelled")
    EXPECT_EQ(W().Cells(0, 1), "");
  else
    EXPECT_EQ(W().Cells(0, 1), "Triangle 1");
  EXPECT_FALSE(W().btnCancel->isEnabled());
}

// The check reads the model the window lists, not a copy of it, and only once the
// window is shown.
TEST_F(ModelCheckWindow, ChecksTheListedModelItselfOnceShown) {
  std::vector<const TTriangleMesh*> Read;  // written on the worker, read after joining
  W().OnCheckStep = [&Read](const TTriangleMesh& Mesh) { Read.push_back(&Mesh); };
  M.Load(StripMissingTriangle3());
  for (int i = 0; i < 20; ++i) QApplication::processEvents();
  EXPECT_FALSE(W().ModelCheckRunning());
  EXPECT_TRUE(Read.empty());
  EXPECT_EQ(W().lblFindings->text(), "");
  W().SetVisible(true);
  QTRY_COMPARE_WITH_TIMEOUT(W().lblFindings->text(), QString("1 finding: Boundary not listed 1"),
                            20000);
  ASSERT_FALSE(Read.empty());
  for (const TTriangleMesh* Mesh : Read) EXPECT_EQ(Mesh, &M.Model);
}

TEST_F(ModelCheckWindow, SavedReportsReplaceTheirTargetWhole) {
  M.Load(StripMissingTriangle3());
  W().WaitForModelCheck();
  const TTempDir Dir;
  const QString Csv = QString::fromStdString(Dir.File("r.csv"));
  WriteFileText(Dir.File("r.csv"), "old\n");
  W().SaveReport(Csv);
  const auto Bytes = ReadWholeFile(Dir.File("r.csv"));
  EXPECT_EQ(std::string(Bytes.begin(), Bytes.end()),
            "kind,triangle,vertex,easting,northing,detail\n"
            "Boundary not listed,3,,500016.6666666667,4000003.3333333335,has an open side but "
            "is not in the boundary list\n");
  const QString Pdf = QString::fromStdString(Dir.File("r.pdf"));
  W().SaveReport(Pdf);
  const auto P = ReadWholeFile(Dir.File("r.pdf"));
  ASSERT_GT(P.size(), 4u);
  EXPECT_EQ(std::string(P.begin(), P.begin() + 4), "%PDF");
  // A folder cannot be replaced: an error, and the folder stays.
  EXPECT_THROW(W().SaveReport(QString::fromStdString(Dir.Path().string())), std::exception);
  EXPECT_TRUE(std::filesystem::is_directory(Dir.Path()));
}

// The report lists the rules' rows (made in the same run that fills the grid) and then
// the whole-model findings, whichever way the rules ran: in place after a load, or on
// the worker for a model already shown.
TEST_F(ModelCheckWindow, ReportHoldsTheRulesRowsFromEitherRun) {
  TFixture F = tools_test::ThinTriangles(3);
  F.OffsetN = -5;  // outside the header limits: a header row too
  const std::vector<std::uint8_t> Bytes = F.Bytes();
  TMemoryStream S(Bytes.data(), Bytes.size());
  M.Model.LoadFromStream(S);
  std::vector<TModelFinding> Want;
  ASSERT_TRUE(CheckKVXModel(M.Model, Want));
  ASSERT_GT(Want.size(), 4u);
  const TTempDir Dir;
  const QString Csv = QString::fromStdString(Dir.File("r.csv"));
  const auto Report = [&] {
    W().SaveReport(Csv);
    const auto Saved = ReadWholeFile(Dir.File("r.csv"));
    return std::string(Saved.begin(), Saved.end());
  };
  W().SetVisible(true);
  W().CheckShownModel(M.Model);
  W().WaitForModelCheck();
  EXPECT_EQ(Report(), FindingsCsv(Want));
  W().CheckModel(M.Model);
  W().WaitForModelCheck();
  EXPECT_EQ(Report(), FindingsCsv(Want));
}

}  // namespace
