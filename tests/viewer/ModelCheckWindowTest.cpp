// The whole-model check in the health check window: rows after the rules' rows, linked
// like them, a summary by kind, Cancel, and the saved report.
#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <algorithm>
#include <cstring>
#include <filesystem>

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
  EXPECT_EQ(W().lblSummary->text(), "1 problems found");  // the finding's row counts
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

TEST(ReportFileName, TheChosenTypeDecidesUnlessTheNameHasAReportExtension) {
  const struct {
    const char* Typed;
    TReportFormat Chosen;
    const char* Name;
    TReportFormat Format;
  } Cases[] = {
      {"/d/report", TReportFormat::Pdf, "/d/report.pdf", TReportFormat::Pdf},
      {"/d/report", TReportFormat::Csv, "/d/report.csv", TReportFormat::Csv},
      {"/d/report.v2", TReportFormat::Pdf, "/d/report.v2.pdf", TReportFormat::Pdf},
      {"/d/report.pdf", TReportFormat::Pdf, "/d/report.pdf", TReportFormat::Pdf},
      {"/d/report.PDF", TReportFormat::Csv, "/d/report.PDF", TReportFormat::Pdf},
      {"/d/report.csv", TReportFormat::Pdf, "/d/report.csv", TReportFormat::Csv},
      {"/d/pdf", TReportFormat::Csv, "/d/pdf.csv", TReportFormat::Csv},
  };
  for (const auto& C : Cases) {
    std::string Name = C.Typed;
    EXPECT_EQ(ReportFileName(Name, C.Chosen), C.Format) << C.Typed;
    EXPECT_EQ(Name, C.Name);
  }
}

// Save report with a name typed without extension: the type chosen in the dialog decides
// what is written, and the file gets its extension.
TEST_F(ModelCheckWindow, SaveReportWritesTheChosenTypeAndAddsItsExtension) {
  M.Load(StripMissingTriangle3());
  W().SetVisible(true);
  W().WaitForModelCheck();
  const TTempDir Dir;
  const struct {
    const char* Filter;
    const char* Written;
    const char* Start;
  } Cases[] = {{"PDF summary (*.pdf)", "r.pdf", "%PDF"},
               {"CSV report (*.csv)", "r.csv", "kind,triangle"}};
  for (const auto& C : Cases) {
    W().RunSaveReportDialog = [&](QString& Name, QString& Filter) {
      Name = QString::fromStdString(Dir.File("r"));
      Filter = C.Filter;
      return true;
    };
    QTest::mouseClick(W().btnSaveReport, Qt::LeftButton);
    const auto Bytes = ReadWholeFile(Dir.File(C.Written));
    EXPECT_EQ(std::string(Bytes.begin(), Bytes.end()).substr(0, std::strlen(C.Start)), C.Start)
        << C.Filter;
    EXPECT_FALSE(std::filesystem::exists(Dir.File("r"))) << C.Filter;
  }
}

// The PDF's overview map: the model's outline (its open sides), the findings' circles
// over it.
TEST(ReportOverviewMap, OutlineUnderTheFindingCircles) {
  TKelvaneTINModel Model;
  const std::vector<std::uint8_t> Bytes = tools_test::Strip(2).Bytes();  // 20 x 10 m
  TMemoryStream S(Bytes.data(), Bytes.size());
  Model.LoadFromStream(S);
  QImage Image(220, 120, QImage::Format_RGB32);
  Image.fill(Qt::white);
  TModelFinding OnCorner{TFindingKind::UnusedVertex, "Unused vertex", 0, 1, 500000, 4000000, ""};
  {
    QPainter P(&Image);
    // 10 pixels a metre: the strip's corners at (10, 10), (210, 10), (210, 110), (10, 110).
    TfrmHealthCheck::DrawOverviewMap(P, QRectF(10, 10, 200, 100), &Model, {OnCorner});
  }
  auto Plain = [&](int X, int Y) { return Image.pixelColor(X, Y) == Qt::white; };
  auto Red = [&](int X, int Y) {
    const QColor C = Image.pixelColor(X, Y);
    return C.red() > 200 && C.green() < 80 && C.blue() < 80;
  };
  // Along all four sides of the outline, away from the circle, the outline is drawn.
  for (const QPoint At : {QPoint(160, 10), QPoint(210, 60), QPoint(60, 110), QPoint(10, 60)}) {
    bool Drawn = false;
    for (int d = -1; d <= 1; ++d)
      Drawn |= !Plain(At.x() + (At.y() == 60 ? d : 0), At.y() + (At.y() == 60 ? 0 : d));
    EXPECT_TRUE(Drawn) << At.x() << "," << At.y();
  }
  // The shared inner sides are not part of the outline.
  EXPECT_TRUE(Plain(110, 60));
  EXPECT_TRUE(Plain(60, 35));
  // The circle at the corner (10, 110), over the outline where they cross.
  bool RedOnOutline = false;
  for (int X = 11; X <= 15; ++X)
    for (int Y = 109; Y <= 111; ++Y) RedOnOutline |= Red(X, Y);
  EXPECT_TRUE(RedOnOutline);
}

// One count everywhere: the window's summary, its findings line, its grid and its
// report agree with `kvx check` (CheckKVXModel) on a model with rows of the rules (a
// header offset, thin triangles) and of the whole-model check (boundaries not listed).
TEST_F(ModelCheckWindow, OneCountAndOneSetOfFindingsWithTheCommandLine) {
  TFixture F = tools_test::ThinTriangles(3);
  F.OffsetN = -5;
  M.Load(F);
  std::vector<TModelFinding> Want;
  ASSERT_TRUE(CheckKVXModel(M.Model, Want));
  // Rows of both: the rules' (a header offset, thin triangles) and the whole-model
  // check's (open sides missing from the boundary list).
  const auto Rules = std::count_if(Want.begin(), Want.end(), [](const TModelFinding& F) {
    return F.Kind == TFindingKind::HealthRule;
  });
  ASSERT_GE(Rules, 4);
  ASSERT_GT(Want.size(), static_cast<size_t>(Rules));
  W().SetVisible(true);
  W().WaitForModelCheck();
  EXPECT_EQ(W().lblSummary->text(), QString("%1 problems found").arg(Want.size()));
  EXPECT_EQ(W().lblFindings->text().toStdString(), FindingsSummaryText(Want));
  EXPECT_EQ(W().Core().ProblemCount(), static_cast<int>(Want.size()));
  // The grid: one row per finding, in the same order, then nothing.
  for (size_t i = 0; i < Want.size(); ++i) {
    const int Row = static_cast<int>(i) + 1;
    SCOPED_TRACE(Row);
    if (Want[i].Triangle) {
      EXPECT_EQ(W().Cells(0, Row), QString("Triangle %1").arg(Want[i].Triangle));
    }
    EXPECT_TRUE(W().Cells(1, Row).startsWith(QString::fromStdString(Want[i].KindText)));
  }
  EXPECT_EQ(W().Cells(0, static_cast<int>(Want.size()) + 1), "");
  const TTempDir Dir;
  W().SaveReport(QString::fromStdString(Dir.File("r.csv")));
  const auto Saved = ReadWholeFile(Dir.File("r.csv"));
  EXPECT_EQ(std::string(Saved.begin(), Saved.end()), FindingsCsv(Want));
}

}  // namespace
