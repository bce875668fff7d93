// The section profile window: elevation against distance along the line drawn on the
// map, with gaps where the line leaves the model, round-number ticks and the vertical
// exaggeration of the plot. Copy, Save CSV and Save PNG; files are written beside the
// target and renamed over it, so a failed save leaves any earlier file whole.
//
// Drawn with QPainter: one line plot with gaps and a marker is less code this way than
// a chart library's series, axes and hover plumbing, and needs no further package.
#pragma once

#include <QWidget>
#include <functional>
#include <vector>

#include "Profile.h"

class QLabel;
class QPushButton;

class TProfilePlot : public QWidget {
  Q_OBJECT
 public:
  explicit TProfilePlot(QWidget* Parent = nullptr);
  void SetSamples(const std::vector<TProfileSample>* Samples) {
    FSamples = Samples;
    update();
  }
  // The marked distance along the line, or none.
  void SetMarker(bool Shown, double Distance = 0);
  bool MarkerShown() const { return FMarker; }
  double MarkerDistance() const { return FMarkerDistance; }
  // Height over width of one unit on the plot; 0 without a plot.
  double VerticalExaggeration() const;
  // The distance a plot column stands for (clamped to the line), and back.
  double DistanceAt(int X) const;
  int XOf(double Distance) const;
  // The pointer moved to a distance along the line (or left the plot: Inside false).
  std::function<void(bool Inside, double Distance)> OnPointer;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseMoveEvent(QMouseEvent* E) override;
  void leaveEvent(QEvent*) override;

 private:
  struct TFrame {
    QRect Plot;
    double D0, D1, Z0, Z1;
  };
  TFrame Frame() const;
  const std::vector<TProfileSample>* FSamples = nullptr;
  bool FMarker = false;
  double FMarkerDistance = 0;
};

class TProfileWindow : public QWidget {
  Q_OBJECT
 public:
  explicit TProfileWindow(QWidget* MainWindow);

  void SetProfile(std::vector<TProfileSample> Samples);
  const std::vector<TProfileSample>& Samples() const { return FSamples; }
  TProfilePlot* Plot() const { return FPlot; }
  // The place along the line at Distance, interpolated between samples; false in a gap.
  bool PlaceAt(double Distance, double& X, double& Y) const;

  QString CsvText() const;
  // Throw std::runtime_error naming the file when it cannot be written.
  void SaveCsv(const QString& FileName) const;
  void SavePng(const QString& FileName) const;

  // The pointer on the plot marks this place on the map (Shown false: no mark).
  std::function<void(bool Shown, double X, double Y)> OnMarkPlace;

  QPushButton *btnCopy, *btnSaveCsv, *btnSavePng;
  QLabel* lblInfo;

 private:
  void AskAndSave(const QString& Filter, const QString& Suffix,
                  const std::function<void(const QString&)>& Save);
  std::vector<TProfileSample> FSamples;
  TProfilePlot* FPlot;
};
