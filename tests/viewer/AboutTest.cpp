#include <gtest/gtest.h>

#include <QApplication>
#include <QPainter>
#include <QTest>
#include <QTimer>
#include <filesystem>

#include "About.h"
#include "AddResID.h"
#include "Animate.h"
#include "AviWriter.h"
#include "ResComps.h"
#include "TempDir.h"

namespace {

// A program folder: the probe program (with version information) or a file without it,
// and optionally a logo clip beside it.
struct TProgramFolder {
  TTempDir Dir;
  std::string Program;
  explicit TProgramFolder(bool WithVersionInfo, const char* Probe = KVX_VERSION_PROBE)
      : Program(Dir.File("KVXViewer")) {
    if (WithVersionInfo)
      std::filesystem::copy_file(Probe, Program);
    else
      WriteFileText(Program, "not a program\n");
  }
  void AddLogo(const std::vector<std::uint8_t>& Clip) {
    WriteFileBytes(Dir.File("Klogo.avi"), Clip);
  }
};

// A clip of Count 2 x 2 frames: frame i has its bottom-right pixel in colour (i % 3) + 1 on
// a background of colour 0.
TTestClip Logo(int Count, int Width = 2, int Height = 2) {
  TTestClip C;
  C.Width = Width, C.Height = Height, C.Compression = 1, C.MicroSecPerFrame = 1000;
  for (int i = 0; i < Count; ++i) {
    std::vector<std::uint8_t> F;
    for (int Row = 0; Row < Height; ++Row) {
      F.insert(F.end(), {static_cast<std::uint8_t>(Width - 1), 0, 1,
                         static_cast<std::uint8_t>(Row == 0 ? i % 3 + 1 : 0), 0, 0});
    }
    C.Frames.push_back(F);
  }
  return C;
}

// A red application icon while it lives.
struct TRedAppIcon {
  TRedAppIcon() {
    QPixmap Icon(32, 32);
    Icon.fill(Qt::red);
    QApplication::setWindowIcon(QIcon(Icon));
  }
  ~TRedAppIcon() { QApplication::setWindowIcon(QIcon()); }
};

}  // namespace

TEST(AboutBox, ShowsTheProgramsVersionInformation) {
  TProgramFolder P(true);
  TfrmAboutBox Box(nullptr, P.Program);
  EXPECT_EQ(Box.windowTitle(), "About Probe Product");
  EXPECT_EQ(Box.ProductName->text(), "Probe \"description\"");
  EXPECT_EQ(Box.lblVersion->text(), "Version 2.3.4.5");
  EXPECT_EQ(Box.lblOS->text(), "For Windows 95,98,2000 and XP   ");
  EXPECT_EQ(Box.Copyright->text(), "Copyright \xC2\xA9 Probe makers");
  // Comments, then (SpecialBuild being empty) PrivateBuild, two line feeds apart.
  EXPECT_EQ(Box.Comments->text(), "First comment\n\nPrivate build text");
  EXPECT_EQ(Box.btnOK->text(), "OK");
  EXPECT_EQ(Box.lblVersion->ResourceID(), 8210);

  // The comments take the height they need; dialog, panel and button follow.
  const int Delta = Box.Comments->height() - 81;
  EXPECT_LT(Delta, 0);
  EXPECT_EQ(Box.Comments->width(), 289);
  EXPECT_EQ(Box.Comments->height(), Box.Comments->heightForWidth(289));
  EXPECT_EQ(Box.size(), QSize(348, 234 + Delta));
  EXPECT_EQ(Box.Panel->geometry(), QRect(16, 8, 317, 186 + Delta));
  EXPECT_EQ(Box.btnOK->geometry(), QRect(128, 201 + Delta, 81, 25));
  EXPECT_EQ(Box.Comments->geometry().topLeft(), QPoint(16, 96));
  EXPECT_EQ(Box.lblOS->geometry(), QRect(60, 52, 180, Box.lblOS->height()));
  EXPECT_EQ(Box.Animation, nullptr);  // no clip beside the program
}

// Empty values: "About " with its blank, the fixed version, comments without leading line
// feeds.
TEST(AboutBox, EmptyVersionStringsFallBack) {
  TProgramFolder P(true, KVX_VERSION_PROBE_SPARSE);
  TfrmAboutBox Box(nullptr, P.Program);
  EXPECT_EQ(Box.windowTitle(), "About ");
  EXPECT_EQ(Box.lblVersion->text(), "Version 1.0.0.8");
  EXPECT_EQ(Box.ProductName->text(), "Kelvane TIN Model Viewer");  // the default description
  EXPECT_EQ(Box.Comments->text(), "Special build\n\nTrademark");
}

TEST(AboutBox, WithoutVersionInformationShowsTheDesign) {
  TProgramFolder P(false);
  TRedAppIcon Icon;
  TfrmAboutBox Box(nullptr, P.Program);
  EXPECT_EQ(Box.windowTitle(), "About");
  EXPECT_EQ(Box.ProductName->text(), KVXApplicationTitle);
  EXPECT_EQ(Box.lblVersion->text(), "Version");
  EXPECT_EQ(Box.Copyright->text(), "Copyright (C) The KVX tool set developers");
  EXPECT_EQ(Box.Comments->text(), "?Comments");
  EXPECT_EQ(Box.Comments->geometry(), QRect(16, 96, 289, 81));
  EXPECT_EQ(Box.size(), QSize(348, 234));
  EXPECT_TRUE(Box.imgAppIcon->pixmap().isNull());
  EXPECT_EQ(Box.AddResourceIDs1->StartID(), 8216);
  EXPECT_EQ(Box.AddResourceIDs1->FormCaptionResourceID(), 8215);
  EXPECT_FALSE(Box.AddResourceIDs1->Execute());
}

TEST(AboutBox, ShowsTheApplicationIconWithVersionInformation) {
  TProgramFolder P(true);
  TRedAppIcon Icon;
  TfrmAboutBox Box(nullptr, P.Program);
  EXPECT_EQ(Box.imgAppIcon->pixmap().toImage().pixelColor(5, 5), QColor(Qt::red));
}

TEST(AboutBox, CentresOnTheMainWindowAndTakesItsFont) {
  TProgramFolder P(false);
  struct TCase {
    QRect Main;
    QPoint Expected;
  };
  // (main width - 348) / 2 truncates towards zero, also when negative.
  const TCase Cases[] = {
      {{100, 50, 800, 600}, {100 + 226, 50 + 183}},
      {{300, 200, 101, 101}, {300 - 123, 200 - 66}},
  };
  for (const TCase& C : Cases) {
    QWidget Main;
    Main.setGeometry(C.Main);
    QFont Font("DejaVu Sans", 13);
    Main.setFont(Font);
    TfrmAboutBox Box(&Main, P.Program);
    EXPECT_EQ(Box.pos(), C.Expected);
    EXPECT_EQ(Box.font(), Font);
  }
  TfrmAboutBox Alone(nullptr, P.Program);
  EXPECT_EQ(Alone.font().family(), "MS Sans Serif");  // whatever the screen substitutes
  EXPECT_EQ(Alone.font().pointSize(), 8);
}

TEST(AboutBox, PlaysTheLogoClipBesideTheProgram) {
  TProgramFolder P(true);
  P.AddLogo(BuildAvi(Logo(20, 30, 20)));
  TfrmAboutBox Box(nullptr, P.Program);
  ASSERT_NE(Box.Animation, nullptr);
  EXPECT_EQ(Box.Animation->parentWidget(), Box.Panel);
  // 30 x 20 frames centred in the 46 x 44 box at (8, 8).
  EXPECT_EQ(Box.Animation->geometry(), QRect(16, 20, 30, 20));
  EXPECT_TRUE(Box.Animation->Active());
  // Frames 1 to 15, over and over.
  int Highest = 0;
  bool Wrapped = false;
  int Last = Box.Animation->CurrentFrame();
  for (int i = 0; i < 400 && !(Wrapped && Highest == 15); ++i) {
    QTest::qWait(2);
    const int Now = Box.Animation->CurrentFrame();
    Highest = std::max(Highest, Now);
    Wrapped = Wrapped || Now < Last;
    Last = Now;
  }
  EXPECT_EQ(Highest, 15);
  EXPECT_TRUE(Wrapped);
  // Transparent where the first frame's top-left colour is.
  const QImage& Picture = Box.Animation->Picture();
  EXPECT_EQ(qAlpha(Picture.pixel(0, 0)), 0);
  EXPECT_EQ(qAlpha(Picture.pixel(29, 19)), 255);
}

TEST(AboutBox, UnplayableLogoMeansNoAnimation) {
  TTestClip Broken = Logo(3);
  Broken.Frames[2] = {0, 5, 1};  // cut literal run in the third frame
  TTestClip Sound = Logo(3);
  Sound.StreamType = "auds";
  for (const std::vector<std::uint8_t>& Clip :
       {BuildAvi(Broken), BuildAvi(Sound), std::vector<std::uint8_t>{'R', 'I', 'F', 'F'}}) {
    TProgramFolder P(true);
    P.AddLogo(Clip);
    TfrmAboutBox Box(nullptr, P.Program);
    EXPECT_EQ(Box.Animation, nullptr);
    EXPECT_TRUE(Box.Panel->findChildren<TAnimate*>().isEmpty());
  }
}

TEST(AboutBox, ShowAboutBoxIsModalAndClosesWithOK) {
  QWidget Main;
  Main.setGeometry(0, 0, 600, 400);
  QString Title;
  QTimer::singleShot(0, [&] {
    auto* Box = qobject_cast<TfrmAboutBox*>(QApplication::activeModalWidget());
    ASSERT_NE(Box, nullptr);
    Title = Box->windowTitle();
    QTest::mouseClick(Box->btnOK, Qt::LeftButton);
  });
  EXPECT_EQ(TfrmAboutBox::ShowAboutBox(&Main), QDialog::Accepted);
  EXPECT_EQ(Title, "About");  // this test program carries no version information
  EXPECT_TRUE(Main.findChildren<TfrmAboutBox*>().isEmpty());  // destroyed after use
}
