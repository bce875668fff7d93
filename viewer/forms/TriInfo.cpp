/*
 * Builds a small fixed-size tool window and links its widgets to FCore, which supplies what they
 * show. Enter or loss of focus in the number edit, the three tool buttons and clicks on the
 * neighbour labels are passed to the core. Render works in the other direction: as the core's
 * OnChanged callback it copies the core's texts and button states into the widgets. The labels are
 * transparent, so paintEvent supplies their background.
 */
#include "TriInfo.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>

#include "ResComps.h"
#include "TINModel.h"

namespace {
constexpr int ClientWidth = 318, ClientHeight = 146;

// The text colour of an enabled widget only: the disabled group keeps the platform's
// colour, which is how the Back and Forward arrows show that there is no history.
void SetTextColour(QWidget& W, const QColor& Colour) {
  QPalette Pal = W.palette();
  for (const auto Group : {QPalette::Active, QPalette::Inactive})
    Pal.setColor(Group, QPalette::WindowText, Colour);
  W.setPalette(Pal);
}
}  // namespace

QPixmap ZoomToTrianglePicture() {
  QPixmap Picture(15, 15);
  // A new pixmap has undefined contents until it is filled; the transparent fill also lets the
  // button's face show around the lens.
  Picture.fill(Qt::transparent);
  QPainter P(&Picture);
  P.setRenderHint(QPainter::Antialiasing, false);
  // Handle towards the lower right, then the lens with the triangle inside it.
  P.setPen(QPen(Qt::black, 3));
  P.drawLine(10, 10, 13, 13);
  P.setPen(QPen(Qt::black, 1));
  P.setBrush(Qt::white);
  P.drawEllipse(0, 0, 10, 10);
  QPainterPath Triangle;
  Triangle.moveTo(5, 2);
  Triangle.lineTo(8, 7);
  Triangle.lineTo(2, 7);
  Triangle.closeSubpath();
  // fillPath uses only the brush given here, not the black pen, so the triangle gets no outline.
  P.fillPath(Triangle, Qt::red);
  return Picture;
}

TfrmTriInfo::TfrmTriInfo(QWidget* MainWindow)
    : TToolWindow(MainWindow, Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                  Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      FCore(ToolEvents()) {
  CreateComponents();
  // Render writes to every display widget, so the callback is installed only after
  // CreateComponents has set all the pointers. The reset that follows goes through the core.
  FCore.OnChanged = [this] { Render(); };
  // FormCreate
  ResetTriangleInfo();
}

TResLabel* TfrmTriInfo::MakeLabel(const char* Name, int X, int Y, const char* Caption, bool Bold) {
  // The width of 0 is provisional: SetCaption resizes an automatically sized label to its text.
  // The font is therefore made bold first, so that the bold width is measured.
  auto* L = MakeControl<TResLabel>(this, Name, X, Y, 0, fontMetrics().height());
  if (Bold) {
    QFont F = L->font();
    F.setBold(true);
    L->setFont(F);
  }
  L->SetCaption(QString::fromUtf8(Caption));
  return L;
}

TResLabel* TfrmTriInfo::MakeNeighbourLabel(const char* Name, int X) {
  auto* L = MakeControl<TResLabel>(this, Name, X, 112, 33, 13);
  // The box stays 33 pixels wide whatever number it holds, so the click areas never overlap: the
  // labels start at 88, 136 and 184, and the first ends at 121.
  L->SetAutoSize(false);
  QFont F = L->font();
  F.setUnderline(true);
  L->setFont(F);
  SetTextColour(*L, Qt::blue);
  L->setCursor(Qt::PointingHandCursor);
  // QLabel has no signal for a plain click, so eventFilter turns the mouse release into one.
  L->installEventFilter(this);
  return L;
}

void TfrmTriInfo::CreateComponents() {
  setObjectName(QStringLiteral("frmTriInfo"));
  setWindowTitle(QStringLiteral("Triangle Info"));
  setFixedSize(ClientWidth, ClientHeight);
  // Child widgets inherit the window's palette, so the labels stay readable on the white
  // background under a dark platform theme too. The neighbour labels override it with blue.
  SetTextColour(*this, Qt::black);

  Label1 = MakeLabel("Label1", 16, 16, "Triangle:", true);
  txtTriNum = MakeControl<QLineEdit>(this, "txtTriNum", 88, 15, 57, 18);
  // eventFilter recognises the edit by comparing with txtTriNum, so the pointer is assigned before
  // the filter is installed.
  txtTriNum->installEventFilter(this);

  sbBack = MakeControl<TResSpeedButton>(this, "sbBack", 152, 16, 19, 15);
  sbBack->setArrowType(Qt::LeftArrow);
  sbBack->SetHint(QStringLiteral("Back"));
  sbForward = MakeControl<TResSpeedButton>(this, "sbForward", 171, 16, 19, 15);
  sbForward->setArrowType(Qt::RightArrow);
  sbForward->SetHint(QStringLiteral("Forward"));
  btnZoom = MakeControl<TResSpeedButton>(this, "btnZoom", 204, 12, 24, 24);
  btnZoom->setIcon(QIcon(ZoomToTrianglePicture()));
  btnZoom->setIconSize(QSize(15, 15));
  btnZoom->SetHint(QStringLiteral("Zoom to triangle"));
  // Without a focus policy, a click on these buttons leaves the focus in the number edit and so
  // does not set off txtTriNumExit first.
  for (TResSpeedButton* B : {sbBack, sbForward, btnZoom}) B->setFocusPolicy(Qt::NoFocus);
  connect(sbBack, &QToolButton::clicked, this, [this] { sbBackClick(); });
  connect(sbForward, &QToolButton::clicked, this, [this] { sbForwardClick(); });
  connect(btnZoom, &QToolButton::clicked, this, [this] { btnZoomClick(); });

  Label2 = MakeLabel("Label2", 16, 40, "Points:", true);
  lblPoints = MakeControl<TResLabel>(this, "lblPoints", 88, 40, 225, 40);
  lblPoints->SetAutoSize(false);
  // One line per corner even where the fallback for "MS Sans Serif" is too wide for the
  // label: a wrapped line would push the third corner out of sight.
  lblPoints->setWordWrap(false);
  lblPoints->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  Label3 = MakeLabel("Label3", 16, 88, "Direction:", true);
  lblDirection = MakeLabel("lblDirection", 88, 88, "", false);
  Label4 = MakeLabel("Label4", 16, 112, "Neighbours:", true);
  lblNeighbour1 = MakeNeighbourLabel("lblNeighbour1", 88);
  lblNeighbour2 = MakeNeighbourLabel("lblNeighbour2", 136);
  lblNeighbour3 = MakeNeighbourLabel("lblNeighbour3", 184);

  ResourceComponentsLoaded(this);
}

// The white framed background behind the transparent labels.
void TfrmTriInfo::paintEvent(QPaintEvent*) {
  QPainter P(this);
  P.fillRect(rect(), Qt::white);
  P.setPen(QPen(Qt::black, 1));
  // A one-pixel pen draws the right and bottom edges one pixel beyond the rectangle's size.
  // Shrinking 318 x 146 to 317 x 145 puts them on column 317 and row 145, the last visible ones.
  P.drawRect(rect().adjusted(0, 0, -1, -1));
}

bool TfrmTriInfo::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == txtTriNum) {
    if (Event->type() == QEvent::KeyPress) {
      const int Key = static_cast<QKeyEvent*>(Event)->key();
      if (Key == Qt::Key_Return || Key == Qt::Key_Enter) {
        txtTriNumKeyPress();
        // The key is consumed here, so the line edit does not process it as well.
        return true;
      }
    } else if (Event->type() == QEvent::FocusOut) {
      // Focus moving to another control of this window; switching to another window
      // or opening a menu is no exit.
      const Qt::FocusReason Reason = static_cast<QFocusEvent*>(Event)->reason();
      if (Reason != Qt::ActiveWindowFocusReason && Reason != Qt::PopupFocusReason) txtTriNumExit();
    }
    // Everything else, FocusOut included, goes on to the edit, which still needs it for its own
    // handling.
    return false;
  }
  if (Event->type() == QEvent::MouseButtonRelease) {
    const auto* Mouse = static_cast<QMouseEvent*>(Event);
    auto* Label = static_cast<QWidget*>(Watched);
    // The position is relative to the label, so a release after dragging off it does not count as
    // a click.
    if (Mouse->button() == Qt::LeftButton && Label->rect().contains(Mouse->position().toPoint())) {
      // Sides are numbered 1 to 3 from left to right, matching the NeighbourText calls in Render.
      const int Side = Watched == lblNeighbour1 ? 1 : Watched == lblNeighbour2 ? 2 : 3;
      NeighbourClick(Side);
      return true;
    }
  }
  return false;
}

// The text goes to the core unchecked. Enter by itself does not move the focus, so the same text
// can arrive again when the edit is left.
void TfrmTriInfo::txtTriNumExit() { FCore.AcceptNumber(txtTriNum->text().toStdString()); }
void TfrmTriInfo::txtTriNumKeyPress() { FCore.AcceptNumber(txtTriNum->text().toStdString()); }

void TfrmTriInfo::SetModel(TKelvaneTINModel* Model) { FCore.SetModel(Model); }
void TfrmTriInfo::ResetTriangleInfo() { FCore.ResetTriangleInfo(); }
void TfrmTriInfo::ShowTriangle(TTriangle* Triangle) { FCore.ShowTriangle(Triangle); }

void TfrmTriInfo::Render() {
  const auto Q = [](const std::string& S) { return QString::fromStdString(S); };
  // This replaces whatever stands in the edit, including digits typed but not yet accepted.
  txtTriNum->setText(Q(FCore.NumberText()));
  // The label breaks lines at line feeds; the carriage returns stay in the core's text.
  lblPoints->SetCaption(Q(FCore.PointsText()).remove(QLatin1Char('\r')).trimmed());
  lblDirection->SetCaption(Q(FCore.DirectionText()));
  lblNeighbour1->SetCaption(Q(FCore.NeighbourText(1)));
  lblNeighbour2->SetCaption(Q(FCore.NeighbourText(2)));
  lblNeighbour3->SetCaption(Q(FCore.NeighbourText(3)));
  sbBack->setEnabled(FCore.BackEnabled());
  sbForward->setEnabled(FCore.ForwardEnabled());
}
