// The main window on real widgets (offscreen): command-line load, the error box, picking
// with real mouse events, button states and printing to a PDF file.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <charconv>
#include <cstdio>
#include <map>

#include "MapView.h"
#include "ModelFiles.h"
#include "TINMap.h"
#include "TINModel.h"
#include "TempDir.h"
#include "ToolWindows.h"

namespace {

// What the standard error box said, closed with OK as soon as it is up.
struct TErrorBoxWatcher {
  QString Caption, Text;
  QMessageBox::Icon Icon = QMessageBox::NoIcon;
  QTimer Timer;
  TErrorBoxWatcher() {
    QObject::connect(&Timer, &QTimer::timeout, [this] {
      auto* Box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!Box) return;
      Caption = Box->windowTitle();
      Text = Box->text();
      Icon = Box->icon();
      Box->button(QMessageBox::Ok)->click();
    });
    Timer.start(20);
  }
};

class TINMapWindow : public ::testing::Test {
 protected:
  void Open(const QStringList& Args) {
    Window = std::make_unique<TfrmTINMap>(Args);
    Tools = std::make_unique<TToolWindows>(Window.get());
    Window->SetToolWindows(Tools->TriInfo(), Tools->HeaderInfo(), Tools->HealthCheck());
    Window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
  }
  QWidget* Port() const { return Window->MapView()->viewport(); }
  QPoint At(double X, double Y) const {
    return QPoint(Window->MapView()->WorldToDeviceX(X), Window->MapView()->WorldToDeviceY(Y));
  }
  void TearDown() override {
    Tools.reset();
    Window.reset();
  }

  TTempDir Dir;
  std::unique_ptr<TfrmTINMap> Window;
  std::unique_ptr<TToolWindows> Tools;
};

}  // namespace

TEST_F(TINMapWindow, CommandLineLoadTitlesTheWindowAndSetsTheButtons) {
  const std::string F = Dir.File("two.kvx");
  WriteModelFile(F, TwoTriangles());
  Open({QString::fromStdString(F), "second-argument-ignored.kvx"});
  const QString Title = "KVX Viewer - [" + QString::fromStdString(F) + "]";
  ASSERT_TRUE(QTest::qWaitFor([&] { return Window->windowTitle() == Title; }))
      << Window->windowTitle().toStdString();
  EXPECT_EQ(Window->Core().Model().Triangles().Count(), 2);
  EXPECT_TRUE(Window->btnZoomIn->isEnabled());
  EXPECT_FALSE(Window->btnZoomPrevious->isEnabled());
  EXPECT_FALSE(Window->btnZoomToTriangle->isEnabled());
  EXPECT_TRUE(Window->btnZoomMode->isChecked());

  QTest::mouseClick(Window->btnZoomIn, Qt::LeftButton);
  EXPECT_TRUE(Window->btnZoomPrevious->isEnabled());
  QTest::mouseClick(Window->btnZoomPrevious, Qt::LeftButton);
  EXPECT_FALSE(Window->btnZoomPrevious->isEnabled());

  // Zoom and pan mode are one radio group; a pressed button stays down.
  QTest::mouseClick(Window->btnPanMode, Qt::LeftButton);
  EXPECT_TRUE(Window->btnPanMode->isChecked());
  EXPECT_FALSE(Window->btnZoomMode->isChecked());
  EXPECT_EQ(Window->MapView()->MouseMode(), mmPan);
  QTest::mouseClick(Window->btnPanMode, Qt::LeftButton);
  EXPECT_TRUE(Window->btnPanMode->isChecked());
  QTest::mouseClick(Window->btnZoomMode, Qt::LeftButton);
  EXPECT_EQ(Window->MapView()->MouseMode(), mmZoom);
}

TEST_F(TINMapWindow, MissingFileShowsTheErrorBoxThenTheEmptyWindow) {
  TErrorBoxWatcher Watcher;
  const std::string Missing = Dir.File("missing.kvx");
  Open({QString::fromStdString(Missing)});
  ASSERT_TRUE(QTest::qWaitFor([&] { return !Watcher.Text.isEmpty(); }));
  EXPECT_EQ(Watcher.Text.toStdString(), "Cannot open file " + Missing + ".");
  EXPECT_EQ(Watcher.Caption, "Kelvane TIN Model Viewer");
  EXPECT_EQ(Watcher.Icon, QMessageBox::Critical);
  EXPECT_EQ(Window->windowTitle(), "KVX Viewer");
  EXPECT_TRUE(Window->isVisible());
}

TEST_F(TINMapWindow, ClicksPickWithAnyButtonAndDragsDoNot) {
  const std::string F = Dir.File("two.kvx");
  WriteModelFile(F, TwoTriangles());
  Open({});
  Window->LoadModelFile(QString::fromStdString(F));
  const QPoint P = At(2, 3);

  for (Qt::MouseButton B : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton}) {
    Window->Core().SelectTriangle(nullptr);
    QTest::mouseMove(Port(), P);
    QTest::mousePress(Port(), B, Qt::NoModifier, P);
    QTest::mouseRelease(Port(), B, Qt::NoModifier, P + QPoint(4, 0));
    ASSERT_NE(Window->Core().SelectedTriangle(), nullptr) << B;
    EXPECT_EQ(Window->Core().SelectedTriangle()->Number, 1);
    EXPECT_TRUE(Window->btnZoomToTriangle->isEnabled());
  }
  // The status text shows easting, northing and height.
  EXPECT_EQ(Window->StatusPanel0->text().count(','), 2);

  // A drag of more than 4 pixels (here a zoom box) keeps the selection as it was.
  TTriangle* Before = Window->Core().SelectedTriangle();
  const QPoint Q = At(8, 8);
  QTest::mouseMove(Port(), Q);
  QTest::mousePress(Port(), Qt::LeftButton, Qt::NoModifier, Q);
  QTest::mouseMove(Port(), Q + QPoint(30, 20));
  QTest::mouseRelease(Port(), Qt::LeftButton, Qt::NoModifier, Q + QPoint(30, 20));
  EXPECT_EQ(Window->Core().SelectedTriangle(), Before);

  // The selection is drawn in red.
  Window->Core().ZoomExtents();
  const QImage& Pic = Window->MapView()->Picture();
  bool Red = false;
  for (int y = 0; y < Pic.height() && !Red; ++y)
    for (int x = 0; x < Pic.width() && !Red; ++x) Red = Pic.pixelColor(x, y) == QColor(255, 0, 0);
  EXPECT_TRUE(Red);
}

TEST_F(TINMapWindow, PrintsTheViewWithItsCaptionsToAPdf) {
  const std::string F = Dir.File("two.kvx");
  WriteModelFile(F, TwoTriangles());
  Open({});
  Window->LoadModelFile(QString::fromStdString(F));
  const std::string Pdf = Dir.File("page.pdf");
  int Dialogs = 0;
  Window->RunPrintDialog = [&](QPrinter& P) {
    ++Dialogs;
    P.setOutputFormat(QPrinter::PdfFormat);
    P.setOutputFileName(QString::fromStdString(Pdf));
    return Dialogs == 1;  // confirm the first time, cancel the second
  };
  QTest::mouseClick(Window->btnPrint, Qt::LeftButton);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(Window->MapView()->RightCaption, "Printed by KVXViewer");
  EXPECT_EQ(Window->MapView()->LeftCaption.rfind("Origin: ", 0), 0u);
  ASSERT_TRUE(std::filesystem::exists(Pdf));
  // The captions land on the page.
  const std::string Cmd = "pdftotext '" + Pdf + "' - 2>/dev/null";
  std::string Text;
  if (FILE* P = popen(Cmd.c_str(), "r")) {
    char Buf[4096];
    for (size_t n; (n = fread(Buf, 1, sizeof Buf, P)) > 0;) Text.append(Buf, n);
    pclose(P);
  }
  EXPECT_NE(Text.find("Printed by KVXViewer"), std::string::npos) << Text;
  EXPECT_NE(Text.find("Origin: "), std::string::npos) << Text;

  // Cancelling prints nothing and leaves the captions as they were.
  std::filesystem::remove(Pdf);
  Window->MapView()->LeftCaption = "unchanged";
  QTest::mouseClick(Window->btnPrint, Qt::LeftButton);
  EXPECT_FALSE(std::filesystem::exists(Pdf));
  EXPECT_EQ(Window->MapView()->LeftCaption, "unchanged");
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// What the Open dialog gives for a name typed into it, in the folder Dir.
QString Typed(const TTempDir& Dir, const QString& Name) {
  const auto D = TfrmTINMap::MakeOpenDialog(nullptr);
  D->setOption(QFileDialog::DontUseNativeDialog);
  D->setDirectory(QString::fromStdString(Dir.Path().string()));
  D->show();
  auto* Edit = D->findChild<QLineEdit*>("fileNameEdit");
  if (!Edit) return "no name field";
  Edit->setText(Name);
  QMetaObject::invokeMethod(D.get(), "accept");
  return D->selectedFiles().value(0);
}

TEST_F(TINMapWindow, OpenDialogAddsTheModelExtension) {
  const auto D = TfrmTINMap::MakeOpenDialog(nullptr);
  EXPECT_EQ(D->nameFilters(), QStringList{"Kelvane TIN Models (*.kvx)"});
  EXPECT_EQ(D->fileMode(), QFileDialog::ExistingFile);
  EXPECT_EQ(D->acceptMode(), QFileDialog::AcceptOpen);

  WriteModelFile(Dir.File("second.kvx"), TwoTriangles());
  WriteModelFile(Dir.File("third.model.kvx"), TwoTriangles());
  WriteModelFile(Dir.File("fourth.bin"), TwoTriangles());
  WriteModelFile(Dir.File("fifth"), TwoTriangles());
  WriteModelFile(Dir.File("fifth.kvx"), TwoTriangles());
  const auto In = [&](const std::string& Name) { return QString::fromStdString(Dir.File(Name)); };
  const std::pair<const char*, QString> Cases[] = {
      {"second", In("second.kvx")},
      {"second.kvx", In("second.kvx")},
      {"fourth.bin", In("fourth.bin")},  // a name with an extension is taken as typed
      {"third.model.kvx", In("third.model.kvx")},
      {"fifth", In("fifth")},  // the name as typed wins when that file exists
  };
  for (const auto& [Name, Expected] : Cases) EXPECT_EQ(Typed(Dir, Name), Expected) << Name;
}

// File > Open on a real X server without a window manager, as a user works it: the
// dialog is active, its name field has the focus, "second" is typed into it (with its
// completion list) and Enter pressed; second.kvx opens. The field having the focus is
// what the offscreen test above cannot show.
TEST_F(TINMapWindow, OpenAddsTheExtensionToANameTypedIntoTheDialogUnderX) {
  if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs an X server";
  const std::string First = Dir.File("first.kvx");
  WriteModelFile(First, TwoTriangles());
  std::vector<TTriangleCorners> Three = TwoTriangles();
  Three.push_back({{{0, 0, 1}, {-5, 0, 1}, {0, -5, 1}}});
  WriteModelFile(Dir.File("second.kvx"), Three);
  Open({QString::fromStdString(First)});
  ASSERT_TRUE(QTest::qWaitFor([&] { return Window->windowTitle().contains("first.kvx"); }));

  QString Refused;  // the text of any message box the dialog raised
  bool Typed = false, Active = false;
  QTimer Driver;
  QObject::connect(&Driver, &QTimer::timeout, [&] {
    QWidget* Modal = QApplication::activeModalWidget();
    if (auto* Box = qobject_cast<QMessageBox*>(Modal)) {
      Refused = Box->text();
      Box->done(QMessageBox::Ok);
      return;
    }
    auto* D = qobject_cast<QFileDialog*>(Modal);
    if (!D) return;
    if (Typed) {  // still open after Enter: give up rather than hang
      if (!Refused.isEmpty()) D->reject();
      return;
    }
    Typed = true;
    D->setDirectory(QString::fromStdString(Dir.Path().string()));
    auto* Edit = D->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(Edit, nullptr);
    D->activateWindow();
    Active = QTest::qWaitForWindowActive(D, 5000);
    Edit->setFocus();
    QTest::keyClicks(Edit, "second");
    // Enter from the event loop, not from this slot, so that this timer is free to see
    // a message box the dialog may raise. It goes where the keyboard is: the completion
    // list when that is up.
    QTimer::singleShot(0, D, [D, Edit] {
      QWidget* Keys = QApplication::activePopupWidget() ? QApplication::activePopupWidget() : Edit;
      QTest::keyClick(Keys, Qt::Key_Return);
      if (D->isVisible() && QApplication::activeModalWidget() == D &&
          !QApplication::activePopupWidget())
        QTest::keyClick(Edit, Qt::Key_Return);  // the list took the first Enter and closed
    });
  });
  Driver.start(50);
  Window->Open1->trigger();
  Driver.stop();
  EXPECT_TRUE(Typed);
  EXPECT_TRUE(Active) << "the dialog never became the active window";
  EXPECT_EQ(Refused.toStdString(), "");
  EXPECT_TRUE(QTest::qWaitFor([&] { return Window->windowTitle().contains("second.kvx"); }))
      << Window->windowTitle().toStdString();
  EXPECT_EQ(Window->Core().Model().Triangles().Count(), 3);
}

TEST_F(TINMapWindow, PdfWithoutPrinterGoesToAFolderThatExists) {
  // A fresh account: a home folder without Documents.
  const QByteArray Home = qgetenv("HOME"), Config = qgetenv("XDG_CONFIG_HOME");
  const std::string Fresh = Dir.File("home");
  std::filesystem::create_directory(Fresh);
  qputenv("HOME", QByteArray::fromStdString(Fresh));
  qunsetenv("XDG_CONFIG_HOME");
  const QString InHome = QString::fromStdString(Fresh + "/KVXViewer.pdf");
  EXPECT_EQ(TfrmTINMap::DefaultPdfFileName(), InHome);
  EXPECT_FALSE(std::filesystem::exists(Fresh + "/Documents"));  // nothing made unasked
  // The print path offers the same name when no printer is installed.
  if (QPrinterInfo::availablePrinterNames().isEmpty()) {
    Open({});
    QString Offered;
    Window->RunPrintDialog = [&](QPrinter& P) {
      Offered = P.outputFileName();
      return false;
    };
    QTest::mouseClick(Window->btnPrint, Qt::LeftButton);
    EXPECT_EQ(Offered, InHome);
    EXPECT_FALSE(std::filesystem::exists(Fresh + "/Documents"));
  }
  // Once the folder is there, it is used.
  std::filesystem::create_directory(Fresh + "/Documents");
  EXPECT_EQ(TfrmTINMap::DefaultPdfFileName(),
            QString::fromStdString(Fresh + "/Documents/KVXViewer.pdf"));
  qputenv("HOME", Home);
  if (!Config.isNull()) qputenv("XDG_CONFIG_HOME", Config);
}

TEST_F(TINMapWindow, HelpAboutShowsTheAboutBoxModally) {
  Open({});
  QString Title;
  bool WasModal = false;
  QTimer Closer;
  QObject::connect(&Closer, &QTimer::timeout, [&] {
    if (auto* D = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
      Title = D->windowTitle();
      WasModal = D->isModal();
      D->accept();
    }
  });
  Closer.start(20);
  Window->About1->trigger();
  EXPECT_TRUE(WasModal);
  EXPECT_TRUE(Title.startsWith("About")) << Title.toStdString();
}

TEST_F(TINMapWindow, FileMenuOffersExportOnlyWithAModel) {
  Open({});
  QStringList Texts;
  for (QAction* A : Window->menuBar()->actions().first()->menu()->actions()) Texts << A->text();
  // Print and the recent files (none yet: their separator hidden) come before Exit.
  EXPECT_EQ(Texts, (QStringList{"&Open...", "&Export...", "", "&Health check", "", "&Print...", "",
                                "", "E&xit"}));
  EXPECT_FALSE(Window->mnuFileExport->isEnabled());
  const std::string F = Dir.File("two.kvx");
  WriteModelFile(F, TwoTriangles());
  Window->LoadModelFile(QString::fromStdString(F));
  EXPECT_TRUE(Window->mnuFileExport->isEnabled());
  // A failed load keeps the model, and with it the export.
  TErrorBoxWatcher Watcher;
  Window->LoadModelFile(QString::fromStdString(Dir.File("missing.kvx")));
  EXPECT_TRUE(Window->mnuFileExport->isEnabled());
}

// The access key of a menu text: the character after a lone '&', or none.
QChar AccessKey(const QString& Text) {
  for (int i = 0; i + 1 < Text.size(); ++i) {
    if (Text[i] != '&') continue;
    if (Text[i + 1] != '&') return Text[i + 1].toUpper();
    ++i;  // "&&" is a plain ampersand
  }
  return {};
}

// Each access key picks one item of its menu (a shared key only moves between the items
// that share it), the described items keep theirs, and S and L in the open Options menu
// switch the start points and the limits.
TEST_F(TINMapWindow, MenuAccessKeysAreUniqueAndTheDescribedItemsKeepTheirs) {
  const std::string F = Dir.File("two.kvx");
  WriteModelFile(F, TwoTriangles());
  Open({QString::fromStdString(F)});
  ASSERT_TRUE(QTest::qWaitFor([&] { return Window->mnuFileExport->isEnabled(); }));
  QMenu* Options = nullptr;
  std::map<QChar, QString> Menus;
  for (QAction* M : Window->menuBar()->actions()) {
    EXPECT_TRUE(Menus.emplace(AccessKey(M->text()), M->text()).second) << M->text().toStdString();
    if (M->text() == "&Options") Options = M->menu();
    std::map<QChar, QString> Keys;
    for (QAction* A : M->menu()->actions()) {
      if (A->isSeparator()) continue;
      const QChar K = AccessKey(A->text());
      EXPECT_FALSE(K.isNull()) << A->text().toStdString();
      const auto [At, New] = Keys.emplace(K, A->text());
      EXPECT_TRUE(New) << M->text().toStdString() << ": " << A->text().toStdString() << " and "
                       << At->second.toStdString() << " share " << QString(K).toStdString();
    }
  }
  ASSERT_NE(Options, nullptr);
  const std::pair<QAction*, char> Described[] = {
      {Window->mnuOptionsEdges, 'E'},       {Window->mnuOptionsTriangles, 'T'},
      {Window->mnuOptionsStartPoints, 'S'}, {Window->mnuOptionsLimits, 'L'},
      {Window->TriangleInfo1, 'I'},         {Window->mnuOptionsFileHeader, 'H'}};
  for (const auto& [A, Key] : Described) EXPECT_EQ(AccessKey(A->text()), QChar(Key));
  for (const auto& [A, Key] : {std::pair{Window->mnuOptionsStartPoints, Qt::Key_S},
                               std::pair{Window->mnuOptionsLimits, Qt::Key_L}}) {
    const bool Before = A->isChecked();
    Options->popup(Window->mapToGlobal(QPoint(20, 20)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Options->isVisible(); }));
    QTest::keyClick(Options, Key);
    EXPECT_NE(A->isChecked(), Before) << A->text().toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !Options->isVisible(); }));
  }
}

TEST_F(TINMapWindow, ExportWritesTheChosenTypeAndAddsItsExtension) {
  const std::string F = Dir.File("two.kvx");
  WriteModelFile(F, TwoTriangles());
  Open({});
  Window->LoadModelFile(QString::fromStdString(F));
  struct {
    const char* Typed;
    const char* Filter;
    const char* Written;
    const char* Starts;
  } const Cases[] = {
      {"plain", "LandXML 1.2 (*.xml)", "plain.xml", "<?xml"},
      {"mesh", "2DM mesh (*.2dm)", "mesh.2dm", "MESH2D\n"},
      {"named.2dm", "LandXML 1.2 (*.xml)", "named.2dm", "MESH2D\n"},  // the name's own type
      {"odd.txt", "2DM mesh (*.2dm)", "odd.txt", "MESH2D\n"},
  };
  for (const auto& C : Cases) {
    int Dialogs = 0;
    Window->RunExportDialog = [&](QString& Name, QString& Filter) {
      ++Dialogs;
      Name = QString::fromStdString(Dir.File(C.Typed));
      Filter = C.Filter;
      return true;
    };
    Window->mnuFileExport->trigger();
    EXPECT_EQ(Dialogs, 1);
    EXPECT_EQ(ReadFileText(Dir.File(C.Written)).rfind(C.Starts, 0), 0u) << C.Typed;
  }
  // The real dialog lists one filter per format, in the table's order.
  EXPECT_EQ(
      TfrmTINMap::MakeExportDialog(nullptr)->nameFilters(),
      (QStringList{"LandXML 1.2 (*.xml)", "2DM mesh (*.2dm)", "GeoJSON contours (*.geojson)"}));
}

namespace {
// The number after each Key in Text, in order.
std::vector<double> NumbersAfter(const std::string& Text, const std::string& Key) {
  std::vector<double> Numbers;
  for (size_t At = Text.find(Key); At != std::string::npos; At = Text.find(Key, At + 1)) {
    double V = 0;
    std::from_chars(Text.data() + At + Key.size(), Text.data() + Text.size(), V);
    Numbers.push_back(V);
  }
  return Numbers;
}
std::vector<double> Elevations(const std::string& GeoJson) {
  return NumbersAfter(GeoJson, "\"elevation\":");
}
}  // namespace

TEST_F(TINMapWindow, ExportWritesTheContoursAtTheMapsLevels) {
  // A ramp z = x from 0 to 10: each level is one line straight across.
  const std::string F = Dir.File("two.kvx");
  WriteModelFile(F, TwoTriangles());
  Open({});
  Window->LoadModelFile(QString::fromStdString(F));
  TTerrainViews& Terrain = Window->Core().Terrain();
  const auto Export = [&](const char* Typed) {
    Window->RunExportDialog = [&](QString& Name, QString& Filter) {
      Name = QString::fromStdString(Dir.File(Typed));
      Filter = "GeoJSON contours (*.geojson)";
      return true;
    };
    Window->mnuFileExport->trigger();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    return ReadFileText(Dir.File(std::string(Typed) + ".geojson"));
  };

  // No setting: the automatic interval, 0.5 over the range 10, as the map would draw.
  const std::vector<double> Auto = Elevations(Export("auto"));
  ASSERT_GE(Auto.size(), 18u);
  for (size_t i = 1; i < Auto.size(); ++i) EXPECT_EQ(Auto[i], Auto[i - 1] + 0.5);

  // The user's interval and base, with the contours not shown (traced for the export).
  Terrain.SetContourOptions({2.5, 0.5});
  const std::string Set = Export("set");
  EXPECT_EQ(Elevations(Set), (std::vector<double>{0.5, 3, 5.5, 8}));
  // Each a LineString across the ramp at x = its level.
  EXPECT_EQ(NumbersAfter(Set, "\"type\":\"LineString\",\"coordinates\":[["), Elevations(Set));

  // Shown and landed at those levels: the lines the map holds are the ones written.
  Terrain.SetContoursShown(true);
  Terrain.Contours().Wait();
  Terrain.ContoursReady();
  ASSERT_NE(Terrain.ReadyContours(), nullptr);
  EXPECT_EQ(Terrain.ReadyContours(), Terrain.Contours().Lines());
  EXPECT_EQ(Export("shown"), Set);
  // New levels: the landed lines no longer stand for them until the new ones land.
  Terrain.SetContourOptions({5, 1});
  EXPECT_EQ(Terrain.ReadyContours(), nullptr);
  EXPECT_EQ(Elevations(Export("changed")), (std::vector<double>{1, 6}));
  Terrain.Contours().Wait();
}

TEST_F(TINMapWindow, ExportErrorsGoToTheErrorBoxAndReplaceNothing) {
  const std::string F = Dir.File("two.kvx");
  WriteModelFile(F, TwoTriangles());
  const std::string Model = ReadFileText(F);
  Open({});
  Window->LoadModelFile(QString::fromStdString(F));
  std::filesystem::create_directory(Dir.File("folder.xml"));
  for (const std::string& Target : {Dir.File("folder.xml"), F}) {
    TErrorBoxWatcher Watcher;
    Window->RunExportDialog = [&](QString& Name, QString& Filter) {
      Name = QString::fromStdString(Target);
      Filter = "LandXML 1.2 (*.xml)";
      return true;
    };
    Window->mnuFileExport->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Watcher.Text.isEmpty(); })) << Target;
    EXPECT_TRUE(Watcher.Text.contains(QFileInfo(QString::fromStdString(Target)).fileName()))
        << Watcher.Text.toStdString();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  }
  EXPECT_EQ(ReadFileText(F), Model);
  EXPECT_TRUE(std::filesystem::is_directory(Dir.File("folder.xml")));
}
