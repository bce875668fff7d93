#include "HealthCheck.h"

#include <QAbstractTableModel>
#include <QCoreApplication>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPdfWriter>
#include <QPushButton>
#include <QSaveFile>
#include <QTableView>
#include <cmath>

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
TfrmHealthCheck::~TfrmHealthCheck() {
  StopWorker();
  delete StringGrid;
}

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

  lblFindings = new QLabel(this);
  lblFindings->setObjectName(QStringLiteral("lblFindings"));
  btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  btnCancel->setEnabled(false);
  connect(btnCancel, &QPushButton::clicked, this, &TfrmHealthCheck::CancelModelCheck);
  btnSaveReport = new QPushButton(QStringLiteral("Save report..."), this);
  btnSaveReport->setObjectName(QStringLiteral("btnSaveReport"));
  connect(btnSaveReport, &QPushButton::clicked, this, &TfrmHealthCheck::SaveReportClick);
}

void TfrmHealthCheck::resizeEvent(QResizeEvent*) {
  // Under the summary, filling the rest (the design's 255 pixels at the design size).
  StringGrid->setGeometry(0, GridTop, width(), std::max(0, height() - GridTop));
  // The whole-model check's line and buttons share the summary's strip, on the right.
  btnSaveReport->setGeometry(width() - 92, 4, 88, GridTop - 8);
  btnCancel->setGeometry(width() - 152, 4, 56, GridTop - 8);
  lblFindings->setGeometry(130, 4, std::max(0, width() - 286), GridTop - 8);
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
  FRuleFindings.clear();
  AddHealthRuleFindings(HealthLimitsOf(Model.Header()), Model, FRuleFindings);
  double MinZ, MaxZ;
  Model.Vertices().GetExtents(FMinX, FMinY, MinZ, FMaxX, FMaxY, MaxZ);
  StartModelCheck(Model);
}

void TfrmHealthCheck::StopWorker() {
  ++FGeneration;  // whatever the old check still posts is dropped
  FCancel = true;
  if (FWorker.joinable()) FWorker.join();
}

void TfrmHealthCheck::StartModelCheck(TKelvaneTINModel& Model) {
  StopWorker();
  const int Generation = FGeneration;
  std::shared_ptr<TModelCheckCopy> Copy = CopyForModelCheck(Model);
  FCancel = false;
  FDone = false;
  btnCancel->setEnabled(true);
  lblFindings->setText(QStringLiteral("Checking the whole model: 0%"));
  FWorker = std::thread([this, Copy, Generation] {
    TModelCheckControl Control;
    Control.Cancel = &FCancel;
    Control.OnProgress = [this, Generation](int Percent) {
      QMetaObject::invokeMethod(
          this,
          [this, Generation, Percent] {
            if (Generation == FGeneration && !FDone)
              lblFindings->setText(QStringLiteral("Checking the whole model: %1%").arg(Percent));
          },
          Qt::QueuedConnection);
    };
    std::vector<TModelFinding> Findings;
    const bool Completed = CheckWholeModel(Copy->Mesh, Copy->Input, Findings, Control);
    FDone = true;
    // The window's own thread takes the result; a newer check or the window's end drops it.
    QMetaObject::invokeMethod(
        this,
        [this, Generation, Completed, Findings]() mutable {
          ModelCheckDone(Generation, Completed, std::move(Findings));
        },
        Qt::QueuedConnection);
  });
}

void TfrmHealthCheck::ModelCheckDone(int Generation, bool Completed,
                                     std::vector<TModelFinding> Findings) {
  if (Generation != FGeneration) return;
  btnCancel->setEnabled(false);
  if (!Completed) {
    lblFindings->setText(QStringLiteral("Model check cancelled"));
    return;
  }
  FGridModel->BeginRefill();
  FCore.AddFindings(std::move(Findings));
  FGridModel->EndRefill();
  lblFindings->setText(QString::fromStdString(FCore.FindingsSummary()));
  lblFindings->setToolTip(lblFindings->text());
}

void TfrmHealthCheck::CancelModelCheck() {
  FCancel = true;
  btnCancel->setEnabled(false);
}

void TfrmHealthCheck::WaitForModelCheck() {
  if (FWorker.joinable()) FWorker.join();
  QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

namespace {
void Commit(QSaveFile& File, const QString& FileName) {
  if (!File.commit())
    throw Exception("Cannot write " + FileName.toStdString() + ": " +
                    File.errorString().toStdString());
}
}  // namespace

void TfrmHealthCheck::SaveReport(const QString& FileName) const {
  std::vector<TModelFinding> All = FRuleFindings;
  All.insert(All.end(), FCore.Findings().begin(), FCore.Findings().end());
  QSaveFile File(FileName);
  if (!File.open(QIODevice::WriteOnly))
    throw Exception("Cannot create " + FileName.toStdString() + ": " +
                    File.errorString().toStdString());
  if (!FileName.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive)) {
    const std::string Csv = FindingsCsv(All);
    File.write(Csv.data(), static_cast<qint64>(Csv.size()));
    Commit(File, FileName);
    return;
  }
  QPdfWriter Pdf(&File);
  Pdf.setPageSize(QPageSize(QPageSize::A4));
  Pdf.setResolution(72);
  Pdf.setTitle(QStringLiteral("Model check report"));
  QPainter P(&Pdf);
  const QRect Page = P.viewport();
  int Y = 30;
  auto Line = [&](const QString& Text) {
    P.drawText(QRect(30, Y, Page.width() - 60, 16), Qt::AlignLeft | Qt::AlignVCenter, Text);
    Y += 16;
  };
  QFont Title = P.font();
  Title.setPointSize(16);
  P.setFont(Title);
  Line(QStringLiteral("Model check: ") + QString::fromStdString(FCore.SummaryText()));
  Y += 8;
  Title.setPointSize(10);
  P.setFont(Title);
  Line(QString::fromStdString(FindingsSummaryText(All)));
  for (const auto& [Kind, Count] : CountByKind(All))
    Line(QStringLiteral("  %1: %2").arg(QString::fromStdString(Kind)).arg(Count));
  // The overview map: the model's extent, a mark where each finding lies.
  Y += 12;
  const QRectF Map(30, Y, Page.width() - 60, std::max(60, Page.height() - Y - 30));
  P.drawRect(Map);
  const double W = std::max(FMaxX - FMinX, 1e-9), H = std::max(FMaxY - FMinY, 1e-9);
  const double Scale = std::min(Map.width() / W, Map.height() / H);
  P.setPen(QPen(Qt::red, 2));
  for (const TModelFinding& F : All) {
    if (F.Triangle == 0 && F.Vertex == 0) continue;  // header rows have no place
    const double MX = Map.left() + (F.X - FMinX) * Scale;
    const double MY = Map.top() + (FMaxY - F.Y) * Scale;
    if (std::isfinite(MX) && std::isfinite(MY)) P.drawEllipse(QPointF(MX, MY), 3, 3);
  }
  P.end();
  Commit(File, FileName);
}

void TfrmHealthCheck::SaveReportClick() {
  const QString Name =
      QFileDialog::getSaveFileName(this, QStringLiteral("Save report"), QString(),
                                   QStringLiteral("CSV report (*.csv);;PDF summary (*.pdf)"));
  if (Name.isEmpty()) return;
  try {
    SaveReport(Name);
  } catch (const std::exception& E) {
    QMessageBox::warning(this, windowTitle(), QString::fromStdString(E.what()));
  }
}

QString TfrmHealthCheck::Cells(int Col, int Row) const {
  return Row >= 0 && Row < FCore.RowCount() ? FGridModel->Text(Col, Row) : QString();
}
