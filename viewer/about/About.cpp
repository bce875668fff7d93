/*
 * Builds the About dialog in code and fills it from a program file's version information. The
 * constructor first creates the controls with their design texts and then lets FormCreate set the
 * font, load the version texts, place the dialog and start the logo. That order matters, because
 * the comment text can change the dialog's height and so its centred position. Failures in reading
 * the version or playing the clip are caught here, leaving a plainer dialog instead of an error.
 */
#include "About.h"

#include <QApplication>
#include <QIcon>

#include "AddResID.h"
#include "Animate.h"
#include "Controls.h"
#include "Platform.h"
#include "ResComps.h"
#include "ResText.h"
#include "Utils.h"
#include "VerUtils.h"

namespace {

constexpr int ClientWidth = 348, ClientHeight = 234;
}  // namespace

TfrmAboutBox::TfrmAboutBox(QWidget* MainWindow, const std::string& ProgramFile)
    : QDialog(MainWindow, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                              Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint) {
  CreateComponents();
  FormCreate(MainWindow, ProgramFile);
}

// The box lives on the stack, so it and its child controls are gone once exec returns.
int TfrmAboutBox::ShowAboutBox(QWidget* MainWindow) {
  TfrmAboutBox Box(MainWindow);
  return Box.exec();
}

// The design: positions in pixels, fixed texts, and the string numbers that may replace
// them. Texts are set before numbers, as a stored form would load them.
void TfrmAboutBox::CreateComponents() {
  setObjectName(QStringLiteral("frmAboutBox"));
  setWindowTitle(QStringLiteral("About"));
  setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
  QPalette Pal = palette();
  Pal.setColor(QPalette::WindowText, Qt::black);
  setPalette(Pal);
  setFixedSize(ClientWidth, ClientHeight);

  Panel = MakeControl<TResPanel>(this, "Panel", 16, 8, 317, 186);
  Panel->SetBevels(TPanelBevel::Raised, TPanelBevel::Lowered);

  imgAppIcon = MakeControl<QLabel>(Panel, "imgAppIcon", 16, 16, 32, 32);
  // Only a picture: it takes no mouse input, but unlike a disabled label is not greyed.
  imgAppIcon->setAttribute(Qt::WA_TransparentForMouseEvents);

  // Measured after setFont above, so the height belongs to the dialog's own font.
  const int LineHeight = fontMetrics().height();
  ProductName = MakeControl<TResLabel>(Panel, "ProductName", 60, 12, 0, LineHeight);
  ProductName->SetCaption(QStringLiteral("?FileDescription"));

  lblVersion = MakeControl<TResLabel>(Panel, "lblVersion", 60, 32, 0, LineHeight);
  lblVersion->SetCaption(QStringLiteral("Version"));
  lblVersion->SetResourceID(8210);

  lblOS = MakeControl<TResLabel>(Panel, "lblOS", 60, 52, 180, LineHeight);
  lblOS->SetAutoSize(false);
  lblOS->SetCaption(QStringLiteral("For Windows 95,98,2000 and XP   "));
  lblOS->SetResourceID(8213);

  Copyright = MakeControl<TResLabel>(Panel, "Copyright", 60, 72, 232, LineHeight);
  Copyright->SetAutoSize(false);
  Copyright->SetCaption(QStringLiteral("Copyright (C) The KVX tool set developers"));
  Copyright->SetResourceID(8211);

  Comments = MakeControl<TResLabel>(Panel, "Comments", 16, 96, 289, 81);
  Comments->SetAutoSize(false);
  Comments->setWordWrap(true);
  Comments->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  Comments->SetCaption(QStringLiteral("?Comments"));

  btnOK = MakeControl<TResButton>(this, "btnOK", 128, 201, 81, 25);
  btnOK->SetCaption(QStringLiteral("OK"));
  btnOK->SetResourceID(8214);
  btnOK->setDefault(true);
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);

  AddResourceIDs1 = new TAddResourceIDs(this);
  AddResourceIDs1->setObjectName(QStringLiteral("AddResourceIDs1"));
  AddResourceIDs1->SetStartID(8216);
  AddResourceIDs1->SetFilename(QStringLiteral("_about"));
  AddResourceIDs1->SetPrefix(QStringLiteral("IDS_About_"));
  AddResourceIDs1->SetFormCaptionResourceID(8215);

  // Comes last, when the controls exist and have their texts and numbers.
  ResourceComponentsLoaded(this);
}

// The font comes first because the height of the comments depends on it, and centring waits until
// the final height is known. A main window 1000 wide at x 100 puts the 348 wide dialog at 100 +
// 326 = 426; one 200 wide gives an offset of -74.
void TfrmAboutBox::FormCreate(QWidget* MainWindow, const std::string& ProgramFile) {
  UseMainFormFont(this, MainWindow);
  ShowVersionInfo(ProgramFile);
  if (MainWindow) {
    // Centred on the main window even where that puts it partly off the screen; C++
    // division truncates towards zero, as intended for a narrower main window.
    move(MainWindow->x() + (MainWindow->width() - width()) / 2,
         MainWindow->y() + (MainWindow->height() - height()) / 2);
  }
  StartLogoAnimation(ProgramFile);
}

void TfrmAboutBox::ShowVersionInfo(const std::string& ProgramFile) {
  try {
    // When this throws, no caption has been touched yet, so the handler replaces the product name
    // and the other labels keep their earlier texts.
    const TVersionResource Version(ProgramFile.empty() ? platform::ProgramFile() : ProgramFile);
    ProductName->SetCaption(QString::fromStdString(Version.StringValue("FileDescription")));
    setWindowTitle(QString::fromStdString(
        FormatStr(ResourceTextDef(8217, "About %s"), Version.StringValue("ProductName"))));
    lblVersion->SetCaption(lblVersion->Caption() + QLatin1Char(' ') +
                           QString::fromStdString(Version.FileVersionText()));
    Copyright->SetCaption(QString::fromStdString(Version.StringValue("LegalCopyright")));
    // The height before the text changes is the base for resizing. If the comments grow from 81 to
    // 120 pixels, the dialog and panel gain 39; a shorter text makes them shrink.
    const int OldHeight = Comments->height();
    Comments->SetCaption(QString());
    for (const char* Key : {"Comments", "SpecialBuild", "PrivateBuild", "LegalTrademarks"})
      AppendVersionComment(Version, Key);
    // Switched on only once the whole text is in place, so the height read next is that of the
    // complete text.
    Comments->SetAutoSize(true);
    ChangeHeightBy(Comments->height() - OldHeight);
    imgAppIcon->setPixmap(QApplication::windowIcon().pixmap(32, 32));
  } catch (const std::exception&) {
    ProductName->SetCaption(QString::fromUtf8(KVXApplicationTitle));
  }
}

// Adds one value as its own paragraph. Empty values are skipped, so a comment, an empty special
// build and a private build text give two paragraphs with a single blank line between them.
void TfrmAboutBox::AppendVersionComment(const TVersionResource& Version, const std::string& Key) {
  const QString Value = QString::fromStdString(Version.StringValue(Key));
  if (Value.isEmpty()) return;
  QString Text = Comments->Caption();
  if (!Text.isEmpty()) Text += QStringLiteral("\n\n");
  Comments->SetCaption(Text + Value);
}

// The panel is anchored to the dialog's top and bottom, the OK button to its bottom.
void TfrmAboutBox::ChangeHeightBy(int Delta) {
  // The dialog's size is fixed, so a new fixed size has to be set. Using the same Delta for panel
  // and button keeps the 7 pixel gap between them.
  setFixedSize(width(), height() + Delta);
  Panel->resize(Panel->width(), Panel->height() + Delta);
  btnOK->move(btnOK->x(), btnOK->y() + Delta);
}

void TfrmAboutBox::StartLogoAnimation(const std::string& ProgramFile) {
  auto* A = new TAnimate(Panel);
  // These bounds surround the 32 by 32 icon at (16, 16); SetFileName then centres the clip's own
  // size within them.
  A->setGeometry(8, 8, 46, 44);
  try {
    A->SetActive(false);
    A->SetFileName(FolderOf(ProgramFile.empty() ? platform::ProgramFile() : ProgramFile) +
                   "Klogo.avi");
    // Set before starting, because the start decodes all frames up to this one as a check.
    A->SetStopFrame(15);
    A->SetActive(true);
    A->show();
    // Stored only after the start succeeded, so a failed clip leaves the pointer null.
    Animation = A;
  } catch (const std::exception&) {
    delete A;  // no clip, or one that cannot be played: the icon alone, without a message
  }
}
