/*
 * Plots ground elevation against distance along a section line and lets the user copy or save the
 * samples. TProfileWindow owns the sample vector and TProfilePlot reads it through a pointer.
 * Painting, pointer handling and the exaggeration take their scale from Frame, worked out afresh
 * from the widget's size and samples, so a resize leaves nothing stale. Pointer moves travel from
 * the plot through OnPointer to the window, which sets the plot's marker, finds the map place with
 * PlaceAt and passes it on through OnMarkPlace.
 */
#include "ProfileWindow.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSaveFile>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "ContourLayer.h"
#include "ErrorBox.h"
#include "ProfileText.h"

namespace {

// Writes Bytes to FileName through a temporary beside it, renamed over it at the end.
void WriteAtomically(const QString& FileName, const std::function<bool(QIODevice&)>& Write) {
  QSaveFile F(FileName);
  // The order matters: commit does the rename, so it is reached only after Write has reported
  // success. Otherwise F goes out of scope uncommitted and the old file stays.
  if (!F.open(QIODevice::WriteOnly) || !Write(F) || !F.commit())
    throw std::runtime_error(
        "Cannot write " + FileName.toStdString() +
        (F.errorString().isEmpty() ? "" : ": " + F.errorString().toStdString()));
}

QString Number(double V) { return QString::fromStdString(ContourLabel(V)); }

}  // namespace

TProfilePlot::TProfilePlot(QWidget* Parent) : QWidget(Parent) {
  // Without tracking, Qt sends move events only while a button is held, and hovering would not
  // move the marker.
  setMouseTracking(true);
  setMinimumSize(320, 180);
  setAutoFillBackground(true);
  QPalette P = palette();
  P.setColor(QPalette::Window, Qt::white);
  setPalette(P);
}

TProfilePlot::TFrame TProfilePlot::Frame() const {
  // The margins leave room for the tick labels and captions. The 0 to 1 ranges keep the divisions
  // by range valid when there are no samples.
  TFrame F{rect().adjusted(60, 28, -16, -36), 0, 1, 0, 1};
  if (!FSamples || FSamples->empty()) return F;
  // A lone sample at distance 0 would otherwise give a zero-width range to divide by.
  F.D1 = std::max(FSamples->back().Distance, 1e-9);
  F.Z0 = F.Z1 = FSamples->front().Z;
  for (const TProfileSample& S : *FSamples) {
    F.Z0 = std::min(F.Z0, S.Z);
    F.Z1 = std::max(F.Z1, S.Z);
  }
  // A little room above and below; a level profile gets a unit band around it. Halves
  // throughout, so heights near the largest doubles do not overflow.
  const double Pad = F.Z1 > F.Z0 ? (F.Z1 * 0.5 - F.Z0 * 0.5) * 0.1 : 0.5;
  constexpr double Max = std::numeric_limits<double>::max();
  // Padding a height near the largest double could reach infinity, so both ends are held to finite
  // values.
  F.Z0 = std::max(-Max, F.Z0 - Pad);
  F.Z1 = std::min(Max, F.Z1 + Pad);
  return F;
}

int TProfilePlot::XOf(double Distance) const {
  const TFrame F = Frame();
  return F.Plot.left() + int(std::lround((Distance - F.D0) / (F.D1 - F.D0) * F.Plot.width()));
}

double TProfilePlot::DistanceAt(int X) const {
  const TFrame F = Frame();
  // The max guards against dividing by zero in a very narrow widget; the clamp maps columns in the
  // margins to the nearest end of the line.
  const double T = std::clamp(double(X - F.Plot.left()) / std::max(1, F.Plot.width()), 0.0, 1.0);
  return F.D0 + T * (F.D1 - F.D0);
}

double TProfilePlot::VerticalExaggeration() const {
  if (!FSamples || FSamples->size() < 2) return 0;
  const TFrame F = Frame();
  const double PerX = F.Plot.width() / (F.D1 - F.D0);
  // Both halves cancel, so this is pixels per unit of height. With 400 pixels for 1000 units
  // across and 200 pixels for 50 units up, PerX is 0.4, PerZ is 4 and the result is 10.
  const double PerZ = F.Plot.height() * 0.5 / (F.Z1 * 0.5 - F.Z0 * 0.5);
  return PerX > 0 ? PerZ / PerX : 0;
}

void TProfilePlot::SetMarker(bool Shown, double Distance) {
  // Skips the repaint when nothing changes. Setting the marker does not call OnPointer, so a
  // marker set from the map is not echoed back to it.
  if (Shown == FMarker && Distance == FMarkerDistance) return;
  FMarker = Shown;
  FMarkerDistance = Distance;
  update();
}

void TProfilePlot::mouseMoveEvent(QMouseEvent* E) {
  if (!FSamples || FSamples->empty() || !OnPointer) return;
  const int X = int(E->position().x());
  const TFrame F = Frame();
  OnPointer(X >= F.Plot.left() && X <= F.Plot.right(), DistanceAt(X));
}

void TProfilePlot::leaveEvent(QEvent*) {
  if (OnPointer) OnPointer(false, 0);
}

void TProfilePlot::paintEvent(QPaintEvent*) {
  QPainter P(this);
  P.setRenderHint(QPainter::Antialiasing);
  const TFrame F = Frame();
  P.setPen(Qt::black);
  P.drawRect(F.Plot.adjusted(0, 0, -1, -1));
  if (!FSamples || FSamples->empty()) {
    P.drawText(F.Plot, Qt::AlignCenter, "The line does not cross the model");
    return;
  }
  // Same mapping as XOf but unrounded, so that lines are drawn at fractional positions.
  auto MapX = [&](double D) { return F.Plot.left() + (D - F.D0) / (F.D1 - F.D0) * F.Plot.width(); };
  auto MapY = [&](double Z) {
    return F.Plot.bottom() - (Z * 0.5 - F.Z0 * 0.5) / (F.Z1 * 0.5 - F.Z0 * 0.5) * F.Plot.height();
  };
  const QFontMetrics M = P.fontMetrics();
  // Round-number ticks with light grid lines.
  for (double D : RoundTicks(F.D0, F.D1, std::max(2, F.Plot.width() / 80))) {
    const double X = MapX(D);
    P.setPen(QColor(225, 225, 225));
    P.drawLine(QPointF(X, F.Plot.top()), QPointF(X, F.Plot.bottom()));
    P.setPen(Qt::black);
    P.drawLine(QPointF(X, F.Plot.bottom()), QPointF(X, F.Plot.bottom() + 4));
    const QString T = Number(D);
    P.drawText(QPointF(X - M.horizontalAdvance(T) / 2.0, F.Plot.bottom() + 6 + M.ascent()), T);
  }
  for (double Z : RoundTicks(F.Z0, F.Z1, std::max(2, F.Plot.height() / 40))) {
    const double Y = MapY(Z);
    P.setPen(QColor(225, 225, 225));
    P.drawLine(QPointF(F.Plot.left(), Y), QPointF(F.Plot.right(), Y));
    P.setPen(Qt::black);
    P.drawLine(QPointF(F.Plot.left() - 4, Y), QPointF(F.Plot.left(), Y));
    const QString T = Number(Z);
    P.drawText(QPointF(F.Plot.left() - 6 - M.horizontalAdvance(T), Y + M.ascent() / 2.0 - 1), T);
  }
  P.drawText(QPointF(F.Plot.left(), F.Plot.bottom() + 8 + 2 * M.height()), "Distance");
  P.drawText(QPointF(4, F.Plot.top() - 8), "Elevation");
  const QString VE = QString("Vertical exaggeration %1x").arg(VerticalExaggeration(), 0, 'f', 1);
  P.drawText(QPointF(F.Plot.right() - M.horizontalAdvance(VE), F.Plot.top() - 8), VE);
  // The ground, one piece per stretch inside the model.
  P.setPen(QPen(QColor(0, 100, 0), 2));
  QPolygonF Piece;
  // Draws the stretch gathered so far and empties it. A stretch of one sample needs a point, since
  // a polyline needs two to show anything.
  auto Flush = [&] {
    if (Piece.size() == 1)
      P.drawPoint(Piece.front());
    else if (Piece.size() > 1)
      P.drawPolyline(Piece);
    Piece.clear();
  };
  for (const TProfileSample& S : *FSamples) {
    // Flushing before the sample is added keeps the line from bridging the gap.
    if (S.StartsPiece) Flush();
    Piece << QPointF(MapX(S.Distance), MapY(S.Z));
  }
  // The last stretch has no later start to flush it.
  Flush();
  if (FMarker) {
    P.setPen(QPen(Qt::red, 1));
    const double X = MapX(FMarkerDistance);
    P.drawLine(QPointF(X, F.Plot.top()), QPointF(X, F.Plot.bottom()));
  }
}

// Qt::Window makes this a separate window even though it has a parent, which still owns it.
TProfileWindow::TProfileWindow(QWidget* MainWindow) : QWidget(MainWindow, Qt::Window) {
  setObjectName("frmProfile");
  setWindowTitle("Section profile");
  resize(560, 320);
  FPlot = new TProfilePlot(this);
  FPlot->setObjectName("Plot");
  lblInfo = new QLabel(this);
  btnCopy = new QPushButton("&Copy", this);
  btnSaveCsv = new QPushButton("Save &CSV...", this);
  btnSavePng = new QPushButton("Save &PNG...", this);
  auto* Buttons = new QHBoxLayout;
  Buttons->addWidget(lblInfo, 1);
  for (QPushButton* B : {btnCopy, btnSaveCsv, btnSavePng}) Buttons->addWidget(B);
  auto* Layout = new QVBoxLayout(this);
  Layout->addWidget(FPlot, 1);
  Layout->addLayout(Buttons);

  connect(btnCopy, &QPushButton::clicked, this,
          [this] { QApplication::clipboard()->setText(CsvText()); });
  connect(btnSaveCsv, &QPushButton::clicked, this, [this] {
    AskAndSave("CSV files (*.csv)", "csv", [this](const QString& F) { SaveCsv(F); });
  });
  connect(btnSavePng, &QPushButton::clicked, this, [this] {
    AskAndSave("PNG images (*.png)", "png", [this](const QString& F) { SavePng(F); });
  });
  FPlot->OnPointer = [this](bool Inside, double D) {
    double X = 0, Y = 0;
    const bool Shown = Inside && PlaceAt(D, X, Y);
    // The plot's marker follows Inside, not Shown: over a gap the plot keeps its red line while
    // the map gets no mark.
    FPlot->SetMarker(Inside, D);
    if (OnMarkPlace) OnMarkPlace(Shown, X, Y);
  };
}

void TProfileWindow::SetProfile(std::vector<TProfileSample> Samples) {
  FSamples = std::move(Samples);
  FPlot->SetMarker(false);
  // The pointer is to the member itself, so it stays valid when a later profile replaces the
  // contents; the call also repaints.
  FPlot->SetSamples(&FSamples);
  const double Length = FSamples.empty() ? 0 : FSamples.back().Distance;
  lblInfo->setText(
      QString("%1 samples, %2 along the line").arg(FSamples.size()).arg(Number(Length)));
  for (QPushButton* B : {btnCopy, btnSaveCsv, btnSavePng}) B->setEnabled(!FSamples.empty());
}

// Finds the first sample at or beyond Distance, which relies on distances never decreasing. With
// samples at 0, 10, 30 (starting a piece) and 40, distance 5 gives T = 0.5 between the first two,
// 20 falls in the gap and 50 runs past the end; the last two return false and leave X and Y
// untouched.
bool TProfileWindow::PlaceAt(double Distance, double& X, double& Y) const {
  for (size_t i = 1; i < FSamples.size(); ++i) {
    const TProfileSample &A = FSamples[i - 1], &B = FSamples[i];
    if (Distance > B.Distance) continue;
    if (B.StartsPiece || Distance < A.Distance) return false;  // in a gap
    const double T =
        B.Distance > A.Distance ? (Distance - A.Distance) / (B.Distance - A.Distance) : 0;
    X = A.X + T * (B.X - A.X);
    Y = A.Y + T * (B.Y - A.Y);
    return true;
  }
  // The loop needs a pair of samples, so a single one is matched here, at exactly its own
  // distance.
  if (FSamples.size() == 1 && Distance == FSamples[0].Distance) {
    X = FSamples[0].X;
    Y = FSamples[0].Y;
    return true;
  }
  return false;
}

QString TProfileWindow::CsvText() const { return QString::fromStdString(ProfileCsv(FSamples)); }

void TProfileWindow::SaveCsv(const QString& FileName) const {
  const std::string Text = ProfileCsv(FSamples);
  WriteAtomically(FileName, [&](QIODevice& D) {
    // A short write counts as failure, which keeps the incomplete file from being committed.
    return D.write(Text.data(), qint64(Text.size())) == qint64(Text.size());
  });
}

void TProfileWindow::SavePng(const QString& FileName) const {
  // The picture is the widget as it stands, at its present size and with the marker if one is
  // shown.
  const QImage Picture = FPlot->grab().toImage();
  WriteAtomically(FileName, [&](QIODevice& D) { return Picture.save(&D, "PNG"); });
}

void TProfileWindow::AskAndSave(const QString& Filter, const QString& Suffix,
                                const std::function<void(const QString&)>& Save) {
  QFileDialog D(this, "Save profile", QString(), Filter);
  D.setAcceptMode(QFileDialog::AcceptSave);
  D.setDefaultSuffix(Suffix);
  if (D.exec() != QDialog::Accepted || D.selectedFiles().isEmpty()) return;
  const QString F = D.selectedFiles().first();
  // SaveCsv and SavePng throw when writing fails, so they run inside ReportErrors and not bare in
  // the click handler.
  ReportErrors(this, [&] { Save(F); });
}
