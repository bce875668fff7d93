// The file header window on real widgets: the 29 rows for hand-made headers, the header
// control driving the grid's columns, centring, closing and reopening.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QTableWidget>
#include <QTest>
#include <cstring>

#include "ToolFixtures.h"
#include "Utils.h"

namespace {

using tools_test::TMainStandIn;

const char* const Names[29] = {
    "FileMajorVersion",     "FileMinorVersion",     "FileSignature",
    "DTMModelInternalName", "CoordinateUnits",      "VertexValueUnits",
    "InterpolationMethod",  "NorthingOffsetValue",  "EastingOffsetValue",
    "MinimumNorthing",      "MinimumEasting",       "MaximumNorthing",
    "MaximumEasting",       "VertexCoordinateSize", "VertexValueSize",
    "VertexNumberSize",     "TriangleNumberSize",   "StartOffsetOfVertices",
    "NumberOfVertices",     "VertexRecordSize",     "StartOffsetOfTriangles",
    "NumberOfTriangles",    "TriangleRecordSize",   "StartOffsetOfEdgeList",
    "NumberOfEdgeRecords",  "EdgeRecordSize",       "StartOffsetOfStartPoints",
    "NumberOfStartPoints",  "StartPointRecordSize"};

// Every field distinct, so a row showing the wrong field is caught.
TKVXFileHeader DistinctHeader() {
  // The braces zero the whole record, which is what ends the nine copied characters of the model
  // name below.
  TKVXFileHeader H{};
  H.FileMajorVersion = 1;
  H.FileMinorVersion = 200;
  // The length is that of the field, so kvx::Signature must be at least that long.
  std::memcpy(H.FileSignature, kvx::Signature, sizeof H.FileSignature);
  std::memcpy(H.DTMModelInternalName, "Hill Farm", 9);
  H.CoordinateUnits = 3;
  H.VertexValueUnits = 2;
  H.InterpolationMethod = 1;
  H.NorthingOffsetValue = 12.5;
  H.EastingOffsetValue = 100;
  H.MinimumNorthing = 0;
  // Expected as "1E-6": a capital E and no zero padding in the exponent. The large value below
  // likewise gets no plus sign, "-2.5E20".
  H.MinimumEasting = 1e-6;
  H.MaximumNorthing = 4000010.125;
  H.MaximumEasting = -2.5e20;
  H.VertexCoordinateSize = 4;
  H.VertexValueSize = 8;
  H.VertexNumberSize = 2;
  // Would come out as -1 if the byte were taken as signed.
  H.TriangleNumberSize = 255;
  H.StartOffsetOfVertices = 149;
  H.NumberOfVertices = 2000000;
  H.VertexRecordSize = -1;  // stored as FF FF
  H.StartOffsetOfTriangles = 2147483647;
  // Written as a subtraction because 2147483648 does not fit an int, so negating that literal
  // would not give an int constant.
  H.NumberOfTriangles = -2147483647 - 1;
  H.TriangleRecordSize = 32767;
  H.StartOffsetOfEdgeList = -5;
  H.NumberOfEdgeRecords = 7;
  H.EdgeRecordSize = -32768;
  H.StartOffsetOfStartPoints = 0;
  H.NumberOfStartPoints = 50;
  H.StartPointRecordSize = 20;
  return H;
}

class HeaderInfoTest : public ::testing::Test {
 protected:
  TfrmHeaderInfo& W() { return M.HeaderInfo; }
  // Collects the value column as standard strings, so one comparison covers the 29 rows and a
  // mismatch prints as readable text.
  std::vector<std::string> Values() {
    std::vector<std::string> V;
    for (int Row = 0; Row < 29; ++Row) V.push_back(W().Cells(1, Row).toStdString());
    return V;
  }
  TMainStandIn M;
};

TEST_F(HeaderInfoTest, TwentyNineRowsInFileOrder) {
  W().ShowHeader(DistinctHeader());
  // Stops the test on a wrong row count, before cells of missing rows are read.
  ASSERT_EQ(W().StringGrid->rowCount(), 29);
  ASSERT_EQ(W().StringGrid->columnCount(), 2);
  for (int Row = 0; Row < 29; ++Row) EXPECT_EQ(W().Cells(0, Row), Names[Row]) << Row;
  EXPECT_EQ(Values(), (std::vector<std::string>{"1",
                                                "200",
                                                "KVG TIN DTM FILE",
                                                "Hill Farm",
                                                "US Survey Feet",
                                                "Feet",
                                                "Linear",
                                                "12.5",
                                                "100",
                                                "0",
                                                "1E-6",
                                                "4000010.125",
                                                "-2.5E20",
                                                "4",
                                                "8",
                                                "2",
                                                "255",
                                                "149",
                                                "2000000",
                                                "-1",
                                                "2147483647",
                                                "-2147483648",
                                                "32767",
                                                "-5",
                                                "7",
                                                "-32768",
                                                "0",
                                                "50",
                                                "20"}));
}

TEST_F(HeaderInfoTest, UnitAndInterpolationCodes) {
  // A code without a name shows as its number in brackets. Units and methods have separate name
  // lists: code 2 is "Feet" as a unit but "(2)" as a method.
  const struct {
    int Code;
    const char* Unit;
    const char* Method;
  } Cases[] = {{0, "(0)", "(0)"},  {1, "Metres", "Linear"},
               {2, "Feet", "(2)"}, {3, "US Survey Feet", "(3)"},
               {4, "(4)", "(4)"},  {255, "(255)", "(255)"}};
  for (const auto& C : Cases) {
    TKVXFileHeader H{};
    H.CoordinateUnits = H.VertexValueUnits = H.InterpolationMethod =
        static_cast<std::uint8_t>(C.Code);
    W().ShowHeader(H);
    EXPECT_EQ(W().Cells(1, 4), C.Unit) << C.Code;
    EXPECT_EQ(W().Cells(1, 5), C.Unit) << C.Code;
    EXPECT_EQ(W().Cells(1, 6), C.Method) << C.Code;
  }
}

TEST_F(HeaderInfoTest, SignatureAndNameEndAtTheFirstZeroByte) {
  TKVXFileHeader H{};
  // The literal has a 21st byte, its terminator; copying 20 leaves it out, so the text must end
  // with the field itself.
  std::memcpy(H.FileSignature, "ABCDEFGHIJKLMNOPQRST", 20);  // no zero byte
  std::memset(H.DTMModelInternalName, 'n', 32);
  W().ShowHeader(H);
  EXPECT_EQ(W().Cells(1, 2), "ABCDEFGHIJKLMNOPQRST");
  EXPECT_EQ(W().Cells(1, 3), QString(32, QLatin1Char('n')));

  // Index 16 held 'Q'. The letters R, S and T stay behind the zero and must not show, nor may the
  // 31 remaining 'n' bytes of the name.
  H.FileSignature[16] = 0;  // zero after 16 characters, more after it
  H.DTMModelInternalName[0] = 0;
  W().ShowHeader(H);
  EXPECT_EQ(W().Cells(1, 2), "ABCDEFGHIJKLMNOP");
  EXPECT_EQ(W().Cells(1, 3), "");
}

TEST_F(HeaderInfoTest, DoublesUseTheLocaleSeparator) {
  TKVXFileHeader H = DistinctHeader();
  SetDecimalSeparator(",");
  W().ShowHeader(H);
  // Put back before the cells are read: the text must have been formed in ShowHeader, and other
  // tests expect the point.
  SetDecimalSeparator(".");
  EXPECT_EQ(W().Cells(1, 7), "12,5");
  EXPECT_EQ(W().Cells(1, 8), "100");
  EXPECT_EQ(W().Cells(1, 9), "0");
  EXPECT_EQ(W().Cells(1, 11), "4000010,125");
}

TEST_F(HeaderInfoTest, EachLoadRewritesEveryRow) {
  EXPECT_EQ(W().Cells(0, 0), "");  // before any load: empty cells
  W().ShowHeader(DistinctHeader());
  // Loads over a filled grid, so a row the refill skipped would still show the distinct header's
  // value.
  M.Load(tools_test::Strip(1));  // the main window's load sequence
  EXPECT_EQ(W().Cells(1, 3), "Strip");
  EXPECT_EQ(W().Cells(1, 5), "Metres");
  EXPECT_EQ(W().Cells(1, 19), "24");  // three doubles per vertex
  for (int Row = 0; Row < 29; ++Row) EXPECT_EQ(W().Cells(0, Row), Names[Row]);
}

TEST_F(HeaderInfoTest, DraggingADividerResizesTheGridColumnsWhileDragging) {
  W().SetVisible(true);
  QHeaderView* H = W().HeaderControl1;
  EXPECT_EQ(H->sectionSize(0), 150);
  EXPECT_EQ(H->sectionSize(1), 9999);
  EXPECT_EQ(H->model()->headerData(0, Qt::Horizontal).toString(), "Field");
  EXPECT_EQ(H->model()->headerData(1, Qt::Horizontal).toString(), "Value");
  EXPECT_FALSE(H->sectionsMovable());
  EXPECT_EQ(W().StringGrid->columnWidth(0), 150);

  const int Y = H->height() / 2;
  // Pixel 149 is the last one of the 150 wide first section, close enough to the divider to grab
  // it. Moving on to 199 adds 50, giving 200.
  QTest::mousePress(H->viewport(), Qt::LeftButton, {}, QPoint(149, Y));
  QTest::mouseMove(H->viewport(), QPoint(175, Y));
  QTest::mouseMove(H->viewport(), QPoint(199, Y));
  EXPECT_EQ(H->sectionSize(0), 200);
  EXPECT_EQ(W().StringGrid->columnWidth(0), 200);  // before the button is released
  EXPECT_EQ(W().StringGrid->columnWidth(1), 9999);
  QTest::mouseRelease(H->viewport(), Qt::LeftButton, {}, QPoint(199, Y));

  // The other way round: a grid column resized directly leaves the sections alone.
  W().StringGrid->setColumnWidth(0, 90);
  // The link runs one way: the section keeps its 200 although the grid column is now 90.
  EXPECT_EQ(H->sectionSize(0), 200);
}

TEST_F(HeaderInfoTest, CentredOnTheMainWindowWhenShown) {
  W().SetVisible(true);
  const QPoint Centre = M.Main.frameGeometry().center();
  // Halving odd widths and heights can put the centres a pixel apart on each axis, hence the
  // tolerance of 2.
  EXPECT_LE((W().frameGeometry().center() - Centre).manhattanLength(), 2);
  W().SetVisible(false);
  // Moved while the header window is hidden, so the next showing has to work out the position
  // again.
  M.Main.move(40, 60);
  W().SetVisible(true);
  EXPECT_LE((W().frameGeometry().center() - M.Main.frameGeometry().center()).manhattanLength(), 2);
  EXPECT_EQ(W().windowTitle(), "File Header");
  EXPECT_TRUE(W().windowFlags() & Qt::WindowStaysOnTopHint);
}

TEST_F(HeaderInfoTest, ClosingHidesAndReopeningShowsTheSameContent) {
  M.Load(tools_test::Strip(1));
  W().SetVisible(true);
  W().close();
  EXPECT_FALSE(W().IsVisible());
  EXPECT_FALSE(M.FileHeaderChecked);
  W().SetVisible(true);
  // Nothing is loaded between closing and reopening, so this text can only come from the content
  // kept while hidden.
  EXPECT_EQ(W().Cells(1, 3), "Strip");
}

}  // namespace
