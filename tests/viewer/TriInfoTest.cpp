// The triangle info window on real widgets: history with Back and Forward, number entry,
// the displayed texts, neighbour links, and what survives a reload.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include "ResComps.h"
#include "ToolFixtures.h"
#include "Utils.h"

namespace {

using tools_test::TMainStandIn;

class TriInfoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    M.Load(tools_test::Strip(3));  // triangles 1..6
    M.TriInfo.SetVisible(true);
  }
  TfrmTriInfo& W() { return M.TriInfo; }

  // History as triangle numbers, and the current entry's number.
  std::vector<int> History() {
    std::vector<int> Numbers;
    for (int Position : W().Core().History()) Numbers.push_back(Position + 1);
    return Numbers;
  }
  int Current() { return History().at(W().Core().HistoryIndex()); }
  void ExpectButtons(bool Back, bool Forward) {
    EXPECT_EQ(W().sbBack->isEnabled(), Back);
    EXPECT_EQ(W().sbForward->isEnabled(), Forward);
  }
  void Click(QWidget* C) { QTest::mouseClick(C, Qt::LeftButton, {}, C->rect().center()); }
  void Type(const QString& Text) {
    W().txtTriNum->selectAll();
    QTest::keyClick(W().txtTriNum, Qt::Key_Backspace);
    QTest::keyClicks(W().txtTriNum, Text);
  }
  void LeaveEdit(Qt::FocusReason Reason) {
    QFocusEvent Out(QEvent::FocusOut, Reason);
    QApplication::sendEvent(W().txtTriNum, &Out);
  }
  QString Shown() { return W().txtTriNum->text(); }

  TMainStandIn M;
};

TEST_F(TriInfoTest, BackAndForwardMoveWithinTheHistory) {
  ExpectButtons(false, false);
  M.Pick(1);
  M.Pick(2);
  M.Pick(3);
  EXPECT_EQ(History(), (std::vector<int>{1, 2, 3}));
  ExpectButtons(true, false);

  Click(W().sbBack);
  EXPECT_EQ(Shown(), "2");
  EXPECT_EQ(M.Selected, M.Triangle(2));  // the main window selected it
  ExpectButtons(true, true);
  Click(W().sbBack);
  EXPECT_EQ(Shown(), "1");
  ExpectButtons(false, true);
  Click(W().sbForward);
  EXPECT_EQ(Shown(), "2");
  EXPECT_EQ(History(), (std::vector<int>{1, 2, 3}));  // stepping adds nothing
  EXPECT_FALSE(W().Core().Navigating());

  Click(W().sbBack);
  M.Pick(4);  // a new selection drops the forward entries
  EXPECT_EQ(History(), (std::vector<int>{1, 4}));
  EXPECT_EQ(Current(), 4);
  ExpectButtons(true, false);
}

TEST_F(TriInfoTest, EverySelectionIsANewEntryEvenTheSameTriangle) {
  M.Pick(2);
  M.Pick(2);  // the two clicks of a double click in the map
  EXPECT_EQ(History(), (std::vector<int>{2, 2}));
  ExpectButtons(true, false);
}

TEST_F(TriInfoTest, NumberEntry) {
  const struct {
    const char* Typed;
    bool Enter;    // else the edit loses focus to another control
    int Selected;  // 0: nothing selected
    const char* EditAfter;
  } Cases[] = {
      {"5", true, 5, "5"},   {"5", false, 5, "5"},          {" 6", true, 6, "6"},
      {"2", true, 2, "2"},    // the triangle shown: a new entry all the same
      {"abc", true, 2, "2"},  // not a number: the triangle shown again
      {"", true, 2, "2"},    {"0", true, 0, "2"},           {"7", true, 0, "2"},
      {"-1", false, 0, "2"}, {"99999999999", true, 2, "2"},
  };
  for (const auto& C : Cases) {
    M.Pick(2);
    const std::vector<int> Before = History();
    const int Requests = M.SelectRequests;
    Type(QString::fromUtf8(C.Typed));
    if (C.Enter)
      QTest::keyClick(W().txtTriNum, Qt::Key_Return);
    else
      LeaveEdit(Qt::TabFocusReason);
    EXPECT_EQ(Shown(), C.EditAfter) << C.Typed;
    if (C.Selected) {
      EXPECT_EQ(M.Selected, M.Triangle(C.Selected)) << C.Typed;
      std::vector<int> Expected = Before;
      Expected.push_back(C.Selected);
      EXPECT_EQ(History(), Expected) << C.Typed;
    } else {
      EXPECT_EQ(M.SelectRequests, Requests) << C.Typed;
      EXPECT_EQ(History(), Before) << C.Typed;
    }
  }
}

TEST_F(TriInfoTest, SwitchingToAnotherWindowIsNoExit) {
  M.Pick(2);
  Type("4");
  const int Requests = M.SelectRequests;
  LeaveEdit(Qt::ActiveWindowFocusReason);
  LeaveEdit(Qt::PopupFocusReason);
  EXPECT_EQ(M.SelectRequests, Requests);
  EXPECT_EQ(Shown(), "4");  // still typed, not yet accepted
}

TEST_F(TriInfoTest, WithoutTrianglesEveryNumberIsRejected) {
  TMainStandIn Empty;
  for (const char* Typed : {"1", "0", "abc"}) {
    Empty.TriInfo.txtTriNum->setText(QString::fromUtf8(Typed));
    QTest::keyClick(Empty.TriInfo.txtTriNum, Qt::Key_Enter);
    EXPECT_EQ(Empty.TriInfo.txtTriNum->text(), "0") << Typed;
  }
  EXPECT_EQ(Empty.SelectRequests, 0);
}

TEST_F(TriInfoTest, PointsDirectionAndNeighbours) {
  M.Pick(3);  // lower half of the middle cell: corners 3, 5, 6
  EXPECT_EQ(W().Core().PointsText(),
            "3: 500010.000, 4000000.000, 101.000\r\n"
            "5: 500020.000, 4000000.000, 102.000\r\n"
            "6: 500020.000, 4000010.000, 202.000\r\n");
  EXPECT_EQ(W().lblPoints->text(),
            "3: 500010.000, 4000000.000, 101.000\n"
            "5: 500020.000, 4000000.000, 102.000\n"
            "6: 500020.000, 4000010.000, 202.000");
  EXPECT_EQ(W().lblDirection->text(), "Anticlockwise");
  EXPECT_EQ(W().lblNeighbour1->text(), "None");
  EXPECT_EQ(W().lblNeighbour2->text(), "6");
  EXPECT_EQ(W().lblNeighbour3->text(), "4");

  Click(W().lblNeighbour2);
  EXPECT_EQ(M.Selected, M.Triangle(6));
  EXPECT_EQ(Shown(), "6");
  EXPECT_EQ(History(), (std::vector<int>{3, 6}));

  // "None" asks to select nothing: the map loses its selection, this window keeps
  // showing triangle 6 and the history stays.
  Click(W().lblNeighbour2);
  EXPECT_EQ(W().lblNeighbour2->text(), "None");
  EXPECT_EQ(M.Selected, nullptr);
  EXPECT_EQ(Shown(), "6");
  EXPECT_EQ(History(), (std::vector<int>{3, 6}));
}

TEST_F(TriInfoTest, CornerOrderAndDirection) {
  TFixture F;
  F.Name = "Corners";
  for (int i = 1; i <= 9; ++i) F.Vertices.push_back({10.0 * i, i % 2 ? 0.0 : 20.0, 1.5 * i});
  F.Vertices[3] = {0, 0, 4};   // vertex 4
  F.Vertices[8] = {10, 0, 9};  // vertex 9
  F.Vertices[1] = {0, 10, 2};  // vertex 2
  F.Vertices[4] = {20, 0, 5};  // vertex 5: on the line of 4 and 9
  F.Triangles = {{4, 9, 2, -1, -1, -1}, {4, 2, 9, -1, -1, -1}, {4, 9, 5, -1, -1, -1}};
  SetDecimalSeparator(",");
  M.Load(F);
  M.Pick(1);
  SetDecimalSeparator(".");
  EXPECT_EQ(W().Core().PointsText(),
            "4: 0,000, 0,000, 4,000\r\n9: 10,000, 0,000, 9,000\r\n"
            "2: 0,000, 10,000, 2,000\r\n");
  EXPECT_EQ(W().lblDirection->text(), "Anticlockwise");
  M.Pick(2);
  EXPECT_EQ(W().lblDirection->text(), "Clockwise");
  M.Pick(3);  // collinear corners
  EXPECT_EQ(W().lblDirection->text(), "Anticlockwise");
}

TEST_F(TriInfoTest, ZoomButtonAsksTheMainWindow) {
  M.Pick(4);
  Click(W().btnZoom);
  EXPECT_EQ(M.ZoomRequests, 1);
  EXPECT_EQ(W().btnZoom->toolTip(), "Zoom to triangle");
  EXPECT_EQ(W().sbBack->toolTip(), "Back");
  EXPECT_EQ(W().sbForward->toolTip(), "Forward");
}

TEST_F(TriInfoTest, ResetBlanksEverythingAndItsLabelsSelectNothing) {
  M.Pick(1);
  M.Pick(3);
  M.Load(tools_test::Strip(2));  // resets before loading
  EXPECT_TRUE(History().empty());
  EXPECT_EQ(W().Core().CurrentNumber(), 0);
  ExpectButtons(false, false);
  for (QLabel* L :
       {static_cast<QLabel*>(W().lblPoints), static_cast<QLabel*>(W().lblDirection),
        static_cast<QLabel*>(W().lblNeighbour1), static_cast<QLabel*>(W().lblNeighbour2),
        static_cast<QLabel*>(W().lblNeighbour3)})
    EXPECT_EQ(L->text(), "") << L->objectName().toStdString();
  EXPECT_EQ(Shown(), "");
  M.Pick(2);
  M.Selected = M.Triangle(2);
  M.TriInfo.ResetTriangleInfo();
  Click(W().lblNeighbour3);
  EXPECT_EQ(M.Selected, nullptr);
}

// Even when the model is reloaded without a reset, nothing the window keeps reaches a
// triangle of the old model: history entries and links name positions in the new one.
TEST_F(TriInfoTest, NothingReachesTheTrianglesOfAReplacedModel) {
  M.Pick(5);
  M.Pick(6);                                                               // neighbours 5, None, 3
  const std::vector<std::uint8_t> Smaller = tools_test::Strip(1).Bytes();  // 2 triangles
  TMemoryStream S(Smaller.data(), Smaller.size());
  M.Model.LoadFromStream(S);
  const int Requests = M.SelectRequests;
  Click(W().sbBack);  // entry 5 no longer exists
  EXPECT_EQ(M.SelectRequests, Requests);
  for (QWidget* L : {W().lblNeighbour1, W().lblNeighbour2, W().lblNeighbour3}) {
    M.Selected = M.Triangle(1);
    Click(L);
    EXPECT_EQ(M.Selected, nullptr);
  }
}

TEST_F(TriInfoTest, ClosingHidesAndReopeningShowsTheSameContent) {
  M.Pick(4);
  EXPECT_TRUE(W().IsVisible());
  W().close();
  EXPECT_FALSE(W().IsVisible());
  EXPECT_FALSE(M.TriInfoChecked);
  W().SetVisible(true);
  EXPECT_EQ(Shown(), "4");
  EXPECT_EQ(W().lblNeighbour1->text(), "3");
}

TEST_F(TriInfoTest, DisabledArrowsKeepThePlatformsDisabledLook) {
  // A fresh window has no history: both arrows are disabled and must look it.
  ExpectButtons(false, false);
  for (QWidget* B : {static_cast<QWidget*>(W().sbBack), static_cast<QWidget*>(W().sbForward)}) {
    const QPalette Own = B->palette(), Platform = QApplication::palette(B);
    for (const auto Role : {QPalette::WindowText, QPalette::ButtonText}) {
      EXPECT_EQ(Own.color(QPalette::Disabled, Role), Platform.color(QPalette::Disabled, Role));
      EXPECT_NE(Own.color(QPalette::Disabled, Role), Own.color(QPalette::Active, Role));
    }
    EXPECT_EQ(Own.color(QPalette::Active, QPalette::WindowText), QColor(Qt::black));
  }
  EXPECT_EQ(W().lblNeighbour1->palette().color(QPalette::Active, QPalette::WindowText),
            QColor(Qt::blue));
}

TEST_F(TriInfoTest, LayoutOnAWhiteFramedBackground) {
  EXPECT_EQ(W().size(), QSize(318, 146));
  EXPECT_TRUE(W().windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_EQ(W().txtTriNum->geometry(), QRect(88, 15, 57, 18));
  EXPECT_EQ(W().lblNeighbour3->geometry(), QRect(184, 112, 33, 13));
  EXPECT_TRUE(W().Label1->font().bold());
  EXPECT_TRUE(W().lblNeighbour1->font().underline());
  EXPECT_EQ(W().sbBack->focusPolicy(), Qt::NoFocus);
  const QImage Picture = W().grab().toImage();
  EXPECT_EQ(Picture.pixelColor(0, 0), QColor(Qt::black));
  EXPECT_EQ(Picture.pixelColor(317, 145), QColor(Qt::black));
  EXPECT_EQ(Picture.pixelColor(4, 4), QColor(Qt::white));
  EXPECT_EQ(Picture.pixelColor(300, 130), QColor(Qt::white));
}

}  // namespace
