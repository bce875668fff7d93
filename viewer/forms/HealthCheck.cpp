#include "HealthCheck.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QTableView>

#include "ResComps.h"
#include "TINModel.h"

namespace {
// Outer size 375 x 314 (minimum 228 x 129) less a sizeable tool window's frame.
constexpr int ClientWidth = 367, ClientHeight = 287;
constexpr int MinClientWidth = 220, MinClientHeight = 102;
constexpr int GridTop = 32, RowHeight = 20;
}  // namespace

// Grid rows 1.. of the core as table rows 0..; row 0 of the core is the header.
class TProblemGridModel : public QAbstractTableModel {
 public:
  TProblemGridModel(const THealthCheckCore& Core, QObject* Parent)
      : QAbstractTableModel(Parent), FCore(Core) {}

  int rowCount(const QModelIndex& Parent = QModelIndex()) const override {
    return Parent.isValid() ? 0 : FCore.RowCount() - 1;
  }
  int columnCount(const QModelIndex& Parent = QModelIndex()) const override {
    return Parent.isValid() ? 0 : 2;
  }
  QVariant data(const QModelIndex& Index, int Role) const override {
    if (Role != Qt::DisplayRole || !Index.isValid()) return {};
    return Text(Index.column(), Index.row() + 1);
  }
  QVariant headerData(int Section, Qt::Orientation Orientation, int Role) const override {
    if (Role != Qt::DisplayRole || Orientation != Qt::Horizontal) return {};
    return Text(Section, 0);
  }
  Qt::ItemFlags flags(const QModelIndex& Index) const override {
    return Index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
  }
  QString Text(int Col, int Row) const {
    const THealthCheckCore::TRow& R = FCore.Row(Row);
    return QString::fromStdString(Col == 0 ? R.Entity : R.Problem);
  }

  void BeginRefill() { beginResetModel(); }
  void EndRefill() { endResetModel(); }

 private:
  const THealthCheckCore& FCore;
};

TfrmHealthCheck::TfrmHealthCheck(QWidget* MainWindow)
    : TToolWindow(MainWindow, Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                  Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      FCore(ToolEvents()) {
  // FormCreate: the core starts with the header row "Entity", "Problem".
  CreateComponents();
}

// The grid reads the core's rows until it is gone; the core goes before the widgets that
// QWidget's destructor would free, so the grid goes first.
TfrmHealthCheck::~TfrmHealthCheck() { delete StringGrid; }

void TfrmHealthCheck::CreateComponents() {
  setObjectName(QStringLiteral("frmHealthCheck"));
  setWindowTitle(QStringLiteral("Health Check"));
  resize(ClientWidth, ClientHeight);
  setMinimumSize(MinClientWidth, MinClientHeight);

  lblSummary = MakeControl<TResLabel>(this, "lblSummary", 16, 8, 0, fontMetrics().height());

  FGridModel = new TProblemGridModel(FCore, this);
  StringGrid = new QTableView(this);
  StringGrid->setObjectName(QStringLiteral("StringGrid"));
  StringGrid->setModel(FGridModel);
  StringGrid->verticalHeader()->hide();
  // Fixed row heights: the view never measures rows, however many there are.
  StringGrid->verticalHeader()->setMinimumSectionSize(0);
  StringGrid->verticalHeader()->setDefaultSectionSize(RowHeight);
  StringGrid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  QHeaderView* Header = StringGrid->horizontalHeader();
  Header->setFixedHeight(RowHeight);
  Header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  Header->setSectionsClickable(false);
  Header->setSectionResizeMode(QHeaderView::Interactive);
  Header->setStretchLastSection(false);
  Header->setMinimumSectionSize(0);
  StringGrid->setColumnWidth(0, 150);
  StringGrid->setColumnWidth(1, 207);
  StringGrid->setShowGrid(true);
  StringGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
  StringGrid->setSelectionMode(QAbstractItemView::SingleSelection);
  StringGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  StringGrid->setWordWrap(false);
  connect(StringGrid, &QTableView::clicked, this,
          [this](const QModelIndex& Index) { StringGridClick(Index.row() + 1); });
  connect(StringGrid, &QTableView::doubleClicked, this, [this] { StringGridDblClick(); });
}

void TfrmHealthCheck::resizeEvent(QResizeEvent*) {
  // Under the summary, filling the rest (the design's 255 pixels at the design size).
  StringGrid->setGeometry(0, GridTop, width(), std::max(0, height() - GridTop));
}

void TfrmHealthCheck::CheckModel(TKelvaneTINModel& Model) {
  FGridModel->BeginRefill();
  try {
    FCore.CheckModel(Model.Header(), Model);
  } catch (...) {
    FGridModel->EndRefill();
    throw;
  }
  FGridModel->EndRefill();
  lblSummary->SetCaption(QString::fromStdString(FCore.SummaryText()));
}

QString TfrmHealthCheck::Cells(int Col, int Row) const {
  return Row >= 0 && Row < FCore.RowCount() ? FGridModel->Text(Col, Row) : QString();
}
