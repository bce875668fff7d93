/*
 * Runs two checks on a model, first the rules and then the whole-model check, and lists their
 * results in one grid. CheckModel runs the rules on the calling thread, CheckShownModel on a
 * worker; the whole-model check follows on a worker once the window is visible. Launch starts each
 * worker and posts its progress and result back to the window's thread, where the widgets and
 * FCore are changed. FGeneration marks which check a posted call belongs to, so that calls from a
 * stopped one are dropped. The model is borrowed: StopWorker has to run before it is changed or
 * freed.
 */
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

#include "KVXModelCheck.h"
#include "ResComps.h"
#include "TINModel.h"
#include "TriCalcs.h"

namespace {
// Outer size 375 x 314 (minimum 228 x 129) less a sizeable tool window's frame.
constexpr int ClientWidth = 367, ClientHeight = 287;
constexpr int MinClientWidth = 220, MinClientHeight = 102;
// The strip above the grid is 32 high; its buttons take GridTop - 8 = 24 of that, 4 from the top.
constexpr int GridTop = 32, RowHeight = 20;
}  // namespace

// Grid rows 1.. of the core as table rows 0..; row 0 of the core is the header.
class TProblemGridModel : public QAbstractTableModel {
 public:
  // Keeps a reference to the core, not a copy, so the core must outlive this model's use by the
  // view.
  TProblemGridModel(const THealthCheckCore& Core, QObject* Parent)
      : QAbstractTableModel(Parent), FCore(Core) {}

  int rowCount(const QModelIndex& Parent = QModelIndex()) const override {
    // A table has no child rows, hence 0 under a valid parent. The core's header row is not
    // counted: 6 core rows make 5 table rows.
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

  // The two calls bracket each change to the core's rows and must be paired; between them the view
  // drops what it remembers of the old rows.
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
  // The worker uses this window's members and the model, so it has to end before either goes;
  // destroying a std::thread that is still joinable would also end the program.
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
  // Table row 0 is core row 1, hence the + 1.
  connect(StringGrid, &QTableView::clicked, this,
          [this](const QModelIndex& Index) { StringGridClick(Index.row() + 1); });
  connect(StringGrid, &QTableView::doubleClicked, this, [this] { StringGridDblClick(); });

  lblFindings = new QLabel(this);
  lblFindings->setObjectName(QStringLiteral("lblFindings"));
  btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  // Stays disabled until Launch has something to cancel.
  btnCancel->setEnabled(false);
  connect(btnCancel, &QPushButton::clicked, this, &TfrmHealthCheck::CancelModelCheck);
  btnRun = new QPushButton(QStringLiteral("Run"), this);
  btnRun->setObjectName(QStringLiteral("btnRun"));
  btnRun->hide();
  connect(btnRun, &QPushButton::clicked, this, &TfrmHealthCheck::RunAgain);
  btnSaveReport = new QPushButton(QStringLiteral("Save report..."), this);
  btnSaveReport->setObjectName(QStringLiteral("btnSaveReport"));
  connect(btnSaveReport, &QPushButton::clicked, this, &TfrmHealthCheck::SaveReportClick);
}

void TfrmHealthCheck::resizeEvent(QResizeEvent*) {
  // Under the summary, filling the rest (the design's 255 pixels at the design size).
  StringGrid->setGeometry(0, GridTop, width(), std::max(0, height() - GridTop));
  // The whole-model check's line and buttons share the summary's strip, on the right.
  btnSaveReport->setGeometry(width() - 92, 4, 88, GridTop - 8);
  // At the design width of 367, Cancel spans 215 to 271 and Save report 275 to 363; the findings
  // line starts at 130 and is 367 - 286 = 81 wide, so it ends at 211, just short of Cancel.
  btnCancel->setGeometry(width() - 152, 4, 56, GridTop - 8);
  btnRun->setGeometry(btnCancel->geometry());
  lblFindings->setGeometry(130, 4, std::max(0, width() - 286), GridTop - 8);
}

// Runs the rules before returning, so the caller finds the grid filled. The old worker is stopped
// first, as it may still be reading a model.
void TfrmHealthCheck::CheckModel(TKelvaneTINModel& Model) {
  StopWorker();
  FModel = &Model;
  FRulesPending = FRulesCancelled = false;
  FModelChecked = FModelCheckCancelled = false;
  ShowCancelled(false);
  lblFindings->clear();
  // The reset is closed on an exception too, or the view would stay in the middle of a reset; the
  // exception then goes on to the caller.
  FGridModel->BeginRefill();
  try {
    FCore.CheckModel(Model.Header(), Model);
  } catch (...) {
    FGridModel->EndRefill();
    throw;
  }
  FGridModel->EndRefill();
  lblSummary->SetCaption(QString::fromStdString(FCore.SummaryText()));
  StartModelCheckIfShown();
}

// Returns as soon as the rules have been started; RulesDone fills the grid later, on the window's
// thread.
void TfrmHealthCheck::CheckShownModel(TKelvaneTINModel& Model) {
  StopWorker();
  FModel = &Model;
  FModelChecked = FModelCheckCancelled = false;
  StartRules();
}

// What the rules' worker fills, taken over on the window's thread.
struct TfrmHealthCheck::TRulesRun {
  // Declared before Core, so that it exists when Core is built from it and is destroyed after it.
  TToolWindowEvents NoEvents;  // the worker's core never raises any
  THealthCheckCore Core{NoEvents};
};

void TfrmHealthCheck::StartRules() {
  FRulesPending = true;
  FRulesCancelled = false;
  // Nothing of the earlier model stays listed while the new one is checked.
  TRulesRun Empty;
  FGridModel->BeginRefill();
  FCore.TakeRules(Empty.Core);
  FGridModel->EndRefill();
  lblSummary->SetCaption(QStringLiteral("Checking the model"));
  lblFindings->clear();
  // Shared by the work and the completion callback, so the result lives until the last of them is
  // gone, even when the posted completion is dropped.
  auto Run = std::make_shared<TRulesRun>();
  TKelvaneTINModel& Model = *FModel;
  Launch(
      [Run, &Model](const TModelCheckControl& Control) {
        return Run->Core.CheckModel(Model.Header(), Model, Control);
      },
      [this, Run](bool Completed) { RulesDone(Completed, *Run); },
      [this](int Percent) {
        lblSummary->SetCaption(QStringLiteral("Checking the model: %1%").arg(Percent));
      });
}

// Called with the worker already joined. FRulesPending is cleared first, because
// StartModelCheckIfShown refuses to start while it is set. A cancelled run leaves the grid empty,
// as StartRules left it.
void TfrmHealthCheck::RulesDone(bool Completed, TRulesRun& Run) {
  FRulesPending = false;
  if (!Completed) {
    FRulesCancelled = true;
    lblSummary->SetCaption(QStringLiteral("Health check cancelled"));
    ShowCancelled(true);
    return;
  }
  FGridModel->BeginRefill();
  FCore.TakeRules(Run.Core);
  FGridModel->EndRefill();
  lblSummary->SetCaption(QString::fromStdString(FCore.SummaryText()));
  StartModelCheckIfShown();
}

void TfrmHealthCheck::showEvent(QShowEvent* Event) {
  TToolWindow::showEvent(Event);
  // From the event loop, once the window has been drawn; a check cancelled before runs
  // again.
  const int Generation = FGeneration;
  // The generation taken at show time drops this call if another check was started or stopped
  // before the event loop reached it; a window hidden again in the meantime starts nothing.
  QMetaObject::invokeMethod(
      this,
      [this, Generation] {
        if (Generation != FGeneration || !isVisible()) return;
        if (FRulesCancelled && !FWorker.joinable())
          StartRules();
        else
          StartModelCheckIfShown();
      },
      Qt::QueuedConnection);
}

// A joinable worker means a check is running or its result has not been taken in yet, so neither
// is overtaken. A cancelled whole-model check does not bar a start here, which is how showing the
// window again reruns it.
void TfrmHealthCheck::StartModelCheckIfShown() {
  if (isVisible() && FModel && !FRulesPending && !FRulesCancelled && !FModelChecked &&
      !FWorker.joinable())
    StartModelCheck();
}

// Blocks until the worker has returned; after that nothing on it reads the model. The join cannot
// deadlock with the window, since the worker only queues calls to it and never waits for them.
// FCancel stays set until the next Launch.
void TfrmHealthCheck::StopWorker() {
  ++FGeneration;  // whatever the old check still posts is dropped
  FCancel = true;
  if (FWorker.joinable()) FWorker.join();
}

// Gives -1 without a running check, and also once the work is over but its result is still waiting
// to be taken in.
int TfrmHealthCheck::CheckPercent() const { return ModelCheckRunning() ? FPercent.load() : -1; }

// Needs FModel set and must be called on the window's thread, as it touches widgets and
// FGeneration.
void TfrmHealthCheck::Launch(std::function<bool(const TModelCheckControl&)> Work,
                             std::function<void(bool)> Done, std::function<void(int)> Show) {
  // Raises the generation, which is why it is read only afterwards: if it goes from 7 to 8, calls
  // posted by the old worker carry 7 and are ignored.
  StopWorker();
  const int Generation = FGeneration;
  // The flags are reset before the thread starts; the FCancel left set by StopWorker would
  // otherwise cancel the new check at once.
  FCancel = false;
  FDone = false;
  FPercent = 0;
  ShowCancelled(false);
  btnCancel->setEnabled(true);
  Show(0);
  FWorker = std::thread([this, Generation, Work = std::move(Work), Done = std::move(Done),
                         Show = std::move(Show), &Mesh = *FModel] {
    TModelCheckControl Control;
    Control.Cancel = &FCancel;
    // Runs on the worker. FPercent is atomic and can be read at once through CheckPercent, while
    // the widgets may be touched only in the queued call.
    Control.OnProgress = [this, Generation, &Mesh, Show](int Percent) {
      FPercent = Percent;
      if (OnCheckStep) OnCheckStep(Mesh);
      QMetaObject::invokeMethod(
          this,
          [this, Generation, Percent, Show] {
            // A percentage that arrives after the work has ended is skipped.
            if (Generation == FGeneration && !FDone) Show(Percent);
          },
          Qt::QueuedConnection);
    };
    const bool Completed = Work(Control);
    // Set before the result is posted, so for a while ModelCheckRunning is false while Checking is
    // still true.
    FDone = true;
    // The window's own thread takes the result; a newer check or the window's end drops it.
    QMetaObject::invokeMethod(
        this,
        [this, Generation, Completed, Done] {
          // FWorker may hold a newer check's thread by now; joining that here would freeze the
          // window until it finished.
          if (Generation != FGeneration) return;   // the worker was joined then
          // Posting this call is the thread's last step, so the join is short. It comes before
          // Done, because Done may start the next check and that requires a worker that is not
          // joinable.
          if (FWorker.joinable()) FWorker.join();  // unless WaitForModelCheck did
          btnCancel->setEnabled(false);
          Done(Completed);
        },
        Qt::QueuedConnection);
  });
  // Raised last, so a handler finds Checking() already true.
  if (ToolEvents().OnCheckStarted) ToolEvents().OnCheckStarted();
}

void TfrmHealthCheck::StartModelCheck() {
  FModelCheckCancelled = false;
  // The worker fills this list alone; the window's thread moves it out only after the join, so it
  // needs no lock.
  auto Found = std::make_shared<std::vector<TModelFinding>>();
  const TKelvaneTINModel& Model = *FModel;
  // The shown model itself, no copy: it stays as it is until ModelChanging stops this.
  Launch(
      [Found, &Model](const TModelCheckControl& Control) {
        return CheckWholeModel(Model, ModelCheckInputOf(Model), *Found, Control);
      },
      [this, Found](bool Completed) { ModelCheckDone(Completed, std::move(*Found)); },
      [this](int Percent) {
        lblFindings->setText(QStringLiteral("Checking the whole model: %1%").arg(Percent));
      });
}

// A cancelled check drops its partial findings and leaves the rules' rows in the grid.
// FModelChecked is set only on completion, so that a cancelled check can be run again.
void TfrmHealthCheck::ModelCheckDone(bool Completed, std::vector<TModelFinding> Findings) {
  if (!Completed) {
    FModelCheckCancelled = true;
    lblFindings->setText(QStringLiteral("Model check cancelled"));
    ShowCancelled(true);
    return;
  }
  FModelChecked = true;
  FGridModel->BeginRefill();
  FCore.AddFindings(std::move(Findings));
  FGridModel->EndRefill();
  lblSummary->SetCaption(QString::fromStdString(FCore.SummaryText()));
  lblFindings->setText(QString::fromStdString(FCore.FindingsSummary()));
  // The label is narrow at the design size, so the tooltip carries the full text.
  lblFindings->setToolTip(lblFindings->text());
}

// The two buttons share one place, so exactly one of them is shown.
void TfrmHealthCheck::ShowCancelled(bool Cancelled) {
  btnCancel->setVisible(!Cancelled);
  btnRun->setVisible(Cancelled);
}

// Cancelled rules go first: the whole-model check follows from RulesDone if the window is visible.
// Does nothing while a result is still to be taken in.
void TfrmHealthCheck::RunAgain() {
  if (FWorker.joinable() || !FModel) return;
  if (FRulesCancelled)
    StartRules();
  else if (FModelCheckCancelled)
    StartModelCheck();
}

// Only asks the worker to stop, without waiting. The window changes when the result arrives as not
// completed; a check that finished just before still counts as completed.
void TfrmHealthCheck::CancelModelCheck() {
  FCancel = true;
  btnCancel->setEnabled(false);
}

// Must be called on the window's thread. Example with the rules running in a hidden window: the
// first pass joins the worker, RulesDone takes the rows in and StartModelCheck is called; the
// second pass joins again, ModelCheckDone sets FModelChecked and the loop ends. A cancelled check
// ends it too, as does having no model.
void TfrmHealthCheck::WaitForModelCheck() {
  for (;;) {
    // With the event loop held up here, the posted result would never arrive by itself, so it is
    // delivered by hand after the join.
    if (FWorker.joinable()) FWorker.join();
    // The result; taking in the rules may start the whole-model check.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    if (FWorker.joinable()) continue;
    if (!FModel || FRulesPending || FRulesCancelled || FModelChecked || FModelCheckCancelled)
      return;
    StartModelCheck();
  }
}

namespace {
// QSaveFile writes to a temporary file and replaces the target on commit; an earlier failed write
// also makes commit fail, which is why the writes themselves are not checked.
void Commit(QSaveFile& File, const QString& FileName) {
  if (!File.commit())
    throw Exception("Cannot write " + FileName.toStdString() + ": " +
                    File.errorString().toStdString());
}
}  // namespace

void TfrmHealthCheck::SaveReport(const QString& FileName) const {
  const std::vector<TModelFinding> All = FCore.AllFindings();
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
  // At 72 dots per inch one unit is one point, so the margins of 30 and the line height of 16 are
  // points.
  Pdf.setResolution(72);
  Pdf.setTitle(QStringLiteral("Model check report"));
  QPainter P(&Pdf);
  const QRect Page = P.viewport();
  // Y is the running top of the next line. The title moves it from 30 to 46, the gap to 54 and the
  // summary to 70; three kinds and the last gap then put the map at 70 + 48 + 12 = 130.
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
  Y += 12;
  const QRectF Map(30, Y, Page.width() - 60, std::max(60, Page.height() - Y - 30));
  P.drawRect(Map);
  DrawOverviewMap(P, Map, FModel, All);
  // Ending the painter completes the PDF in File, so it has to come before the commit.
  P.end();
  Commit(File, FileName);
}

void TfrmHealthCheck::DrawOverviewMap(QPainter& P, const QRectF& Map, const TTriangleMesh* Model,
                                      const std::vector<TModelFinding>& Findings) {
  // The extent is worked out here, the one place that needs it, not on every load.
  double MinX = 0, MinY = 0, MinZ, MaxX = 0, MaxY = 0, MaxZ;
  // Without a model or vertices the extent stays 0 by 0 at the origin.
  if (Model && Model->Vertices().Count() > 0)
    Model->Vertices().GetExtents(MinX, MinY, MinZ, MaxX, MaxY, MaxZ);
  // The lower bound avoids a division by zero when all vertices share one X or one Y.
  const double W = std::max(MaxX - MinX, 1e-9), H = std::max(MaxY - MinY, 1e-9);
  // One scale for both axes keeps the shape, and the smaller one makes both fit: a 1000 x 500
  // model in a 500 x 500 map gets min(0.5, 1) = 0.5 and fills 500 x 250 from the top left.
  const double Scale = std::min(Map.width() / W, Map.height() / H);
  auto At = [&](double X, double Y) {
    // Y is turned over, as model Y grows upwards and page Y downwards: MaxY lands on the map's top
    // edge.
    return QPointF(Map.left() + (X - MinX) * Scale, Map.top() + (MaxY - Y) * Scale);
  };
  // Coordinates that are NaN or infinite have no place on the page, so their lines and circles are
  // left out.
  auto Finite = [](const QPointF& Q) { return std::isfinite(Q.x()) && std::isfinite(Q.y()); };
  P.save();
  // The model's outline first: every side without a neighbour, so that the findings
  // can be placed on the ground they belong to.
  if (Model) {
    P.setPen(QPen(Qt::darkGray, 1));
    const TTriangles& List = Model->Triangles();
    for (int i = 0; i < List.Count(); ++i) {
      const TTriangle& T = *List.Triangle(i);
      // Corners count from 1, and side k runs from corner k to the one after it. Sides with a
      // neighbour lie inside the model and are skipped.
      for (int k = 1; k <= 3; ++k) {
        if (T.Neighbour(k)) continue;
        const TTriVertex *A = T.Vertex(k), *B = T.Vertex(NextCorner(k));
        const QPointF From = At(A->X, A->Y), To = At(B->X, B->Y);
        if (Finite(From) && Finite(To)) P.drawLine(From, To);
      }
    }
  }
  // A red circle where each finding lies, over the outline.
  P.setPen(QPen(Qt::red, 2));
  P.setBrush(Qt::NoBrush);
  for (const TModelFinding& F : Findings) {
    if (F.Triangle == 0 && F.Vertex == 0) continue;  // header rows have no place
    const QPointF Q = At(F.X, F.Y);
    if (Finite(Q)) P.drawEllipse(Q, 3, 3);
  }
  P.restore();
}

// Asks for a name and type, then saves; Cancel or an empty name does nothing.
void TfrmHealthCheck::SaveReportClick() {
  const QString Csv = QStringLiteral("CSV report (*.csv)"),
                Pdf = QStringLiteral("PDF summary (*.pdf)");
  QString Name, Filter;
  // Either the hook or the dialog fills Name and Filter; the lambda is called on the spot and
  // returns false on Cancel.
  const bool Confirmed = RunSaveReportDialog ? RunSaveReportDialog(Name, Filter) : [&] {
    QFileDialog Dialog(this, QStringLiteral("Save report"));
    Dialog.setAcceptMode(QFileDialog::AcceptSave);
    Dialog.setFileMode(QFileDialog::AnyFile);
    Dialog.setNameFilters({Csv, Pdf});
    if (Dialog.exec() != QDialog::Accepted || Dialog.selectedFiles().isEmpty()) return false;
    Name = Dialog.selectedFiles().first();
    Filter = Dialog.selectedNameFilter();
    return true;
  }();
  if (!Confirmed || Name.isEmpty()) return;
  std::string Target = Name.toStdString();
  // Any filter other than the exact PDF text counts as CSV. SaveReport then goes by the ending of
  // the name alone.
  ReportFileName(Target, Filter == Pdf ? TReportFormat::Pdf : TReportFormat::Csv);
  // SaveReport throws on failure, and an exception must not leave a slot and pass through Qt's
  // event loop, so it ends in a message here.
  try {
    SaveReport(QString::fromStdString(Target));
  } catch (const std::exception& E) {
    QMessageBox::warning(this, windowTitle(), QString::fromStdString(E.what()));
  }
}

// Rows are the core's, with 0 as the header; a row out of range gives an empty string. Column 0 is
// the entity, and any other column reads as the problem.
QString TfrmHealthCheck::Cells(int Col, int Row) const {
  return Row >= 0 && Row < FCore.RowCount() ? FGridModel->Text(Col, Row) : QString();
}
