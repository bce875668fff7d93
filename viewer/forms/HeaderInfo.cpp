/*
 * Shows a file header record as a two-column grid under a separate header control. The constructor
 * builds both widgets and fills the grid with empty items; ShowHeader has the core turn the record
 * into rows and copies their text into those items. The grid's own headers are hidden, so
 * HeaderControl1SectionTrack carries the dragged widths over to the columns.
 */
#include "HeaderInfo.h"

#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableWidget>

namespace {
// Outer size 300 x 572 less a sizeable tool window's frame.
constexpr int ClientWidth = 292, ClientHeight = 545;
constexpr int HeaderHeight = 17, RowHeight = 18, ColumnWidth = 150;
}  // namespace

TfrmHeaderInfo::TfrmHeaderInfo(QWidget* MainWindow)
    : TToolWindow(MainWindow, Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                  Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
  CreateComponents();
}

void TfrmHeaderInfo::CreateComponents() {
  setObjectName(QStringLiteral("frmHeaderInfo"));
  setWindowTitle(QStringLiteral("File Header"));
  resize(ClientWidth, ClientHeight);

  HeaderControl1 = new QHeaderView(Qt::Horizontal, this);
  HeaderControl1->setObjectName(QStringLiteral("HeaderControl1"));
  // A QHeaderView has no sections without a model; this one has no rows and serves only to supply
  // the two titles.
  auto* Sections = new QStandardItemModel(0, 2, HeaderControl1);
  Sections->setHorizontalHeaderLabels({QStringLiteral("Field"), QStringLiteral("Value")});
  HeaderControl1->setModel(Sections);
  HeaderControl1->setSectionsMovable(false);
  HeaderControl1->setSectionsClickable(false);
  HeaderControl1->setStretchLastSection(false);
  HeaderControl1->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  HeaderControl1->setMinimumSectionSize(0);
  // Both sections are sized before sectionResized is connected, as its handler uses StringGrid,
  // which does not exist yet.
  HeaderControl1->resizeSection(0, ColumnWidth);
  // Far wider than the window, so the second section reaches past the right edge at ordinary
  // window sizes.
  HeaderControl1->resizeSection(1, 9999);

  StringGrid = new QTableWidget(THeaderInfoCore::RowCount, 2, this);
  StringGrid->setObjectName(QStringLiteral("StringGrid"));
  StringGrid->setFrameShape(QFrame::NoFrame);
  StringGrid->setShowGrid(false);
  StringGrid->horizontalHeader()->hide();
  StringGrid->verticalHeader()->hide();
  // Without a minimum of 0 a grid column would stop shrinking while its section in the header
  // control, whose minimum is also 0, went on.
  StringGrid->horizontalHeader()->setMinimumSectionSize(0);
  StringGrid->horizontalHeader()->setDefaultSectionSize(ColumnWidth);
  StringGrid->verticalHeader()->setMinimumSectionSize(0);
  StringGrid->verticalHeader()->setDefaultSectionSize(RowHeight);
  StringGrid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  StringGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  StringGrid->setSelectionMode(QAbstractItemView::NoSelection);
  StringGrid->setFocusPolicy(Qt::NoFocus);
  StringGrid->setWordWrap(false);
  // ShowHeader writes through item() without a null check, so each cell needs its item from the
  // start.
  for (int Row = 0; Row < THeaderInfoCore::RowCount; ++Row)
    for (int Col = 0; Col < 2; ++Col) StringGrid->setItem(Row, Col, new QTableWidgetItem);

  // Raised repeatedly while a divider is dragged.
  connect(HeaderControl1, &QHeaderView::sectionResized, this,
          [this] { HeaderControl1SectionTrack(); });
}

// The layout is done by hand: at the initial height of 545 the header takes 17 and the grid the
// other 528.
void TfrmHeaderInfo::resizeEvent(QResizeEvent*) {
  HeaderControl1->setGeometry(0, 0, width(), HeaderHeight);
  StringGrid->setGeometry(0, HeaderHeight, width(), height() - HeaderHeight);
}

// Centres by outer frames, title bars included: a main window at x 100, 1000 wide, puts a 300 wide
// window at 100 + 700 / 2 = 450. Without a main window the position is left alone.
void TfrmHeaderInfo::showEvent(QShowEvent* Event) {
  TToolWindow::showEvent(Event);
  if (QWidget* Main = MainWindow()) {
    const QRect Outer = frameGeometry();
    const QRect MainOuter = Main->frameGeometry();
    move(MainOuter.x() + (MainOuter.width() - Outer.width()) / 2,
         MainOuter.y() + (MainOuter.height() - Outer.height()) / 2);
  }
}

// Both columns follow both sections on every event; resizing a grid column directly
// leaves the sections as they are.
void TfrmHeaderInfo::HeaderControl1SectionTrack() {
  StringGrid->setColumnWidth(0, HeaderControl1->sectionSize(0));
  StringGrid->setColumnWidth(1, HeaderControl1->sectionSize(1));
}

void TfrmHeaderInfo::ShowHeader(const TKVXFileHeader& Header) {
  FCore.ShowHeader(Header);
  // The row count is the one the grid was built with, so the existing items stay and are reused.
  StringGrid->setRowCount(THeaderInfoCore::RowCount);
  const THeaderInfoCore::TRows& Rows = FCore.Rows();
  for (int Row = 0; Row < THeaderInfoCore::RowCount; ++Row) {
    StringGrid->item(Row, 0)->setText(QString::fromStdString(Rows[Row].Name));
    StringGrid->item(Row, 1)->setText(QString::fromStdString(Rows[Row].Value));
  }
}

// The arguments are column first, while item() takes the row first. A cell outside the grid has no
// item and reads as an empty string.
QString TfrmHeaderInfo::Cells(int Col, int Row) const {
  const QTableWidgetItem* Item = StringGrid->item(Row, Col);
  return Item ? Item->text() : QString();
}
