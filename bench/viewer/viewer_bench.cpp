// Main window benchmark on a large model: a mouse move (triangle search through the
// index and the status text), a full repaint against a bare QPainter::drawLines of the
// same device segments, and a repaint zoomed in 64 times against the full one.
//   viewer_bench MODEL.kvx
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

#include "BenchTiming.h"
#include "MapView.h"
#include "RecordingSurface.h"
#include "TINMap.h"
#include "TINModel.h"

namespace {

// The bare baseline: the recorded model segments, colour by colour, straight to drawLines.
double DrawLinesBaseline(const TRecordingSurface& Rec, TColor Decoration, QSize Size, int Runs) {
  std::vector<std::pair<QColor, std::vector<QLine>>> Runs_;
  for (const auto& L : Rec.Lines()) {
    if (L.Pen.Color == Decoration) continue;
    const QColor C(L.Pen.Color.R, L.Pen.Color.G, L.Pen.Color.B);
    if (Runs_.empty() || Runs_.back().first != C) Runs_.push_back({C, {}});
    Runs_.back().second.emplace_back(L.X1, L.Y1, L.X2, L.Y2);
  }
  QImage Image(Size, QImage::Format_RGB32);
  return BestSeconds(Runs, [&] {
    Image.fill(Qt::white);
    QPainter P(&Image);
    for (const auto& [C, Lines] : Runs_) {
      P.setPen(QPen(C, 0));
      P.drawLines(Lines.data(), static_cast<int>(Lines.size()));
    }
  });
}

size_t ModelSegments(const TRecordingSurface& Rec, TColor Decoration) {
  return std::count_if(Rec.Lines().begin(), Rec.Lines().end(),
                       [&](const auto& L) { return !(L.Pen.Color == Decoration); });
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: viewer_bench MODEL.kvx\n");
    return 2;
  }
  QApplication App(argc, argv);
  TfrmTINMap W;
  W.show();
  TMapView& V = *W.MapView();
  // A 1920 x 1080 map.
  W.resize(W.width() - V.viewport()->width() + 1920, W.height() - V.viewport()->height() + 1080);
  App.processEvents();
  const TColor Decoration{1, 2, 3};
  V.SetFontColor(Decoration);
  W.LoadModelFile(argv[1]);
  TTINMapCore& Core = W.Core();
  const int Triangles = Core.Model().Triangles().Count();
  std::printf("model: %d triangles, map %dx%d\n", Triangles, V.viewport()->width(),
              V.viewport()->height());

  // Mouse moves over random points of the map.
  std::mt19937 Rng(5);
  std::uniform_int_distribution<int> X(0, V.viewport()->width() - 1),
      Y(0, V.viewport()->height() - 1);
  const int Moves = 20000;
  std::vector<std::pair<int, int>> Points(Moves);
  for (auto& P : Points) P = {X(Rng), Y(Rng)};
  const double MoveSeconds = BestSeconds(3, [&] {
    for (auto [x, y] : Points) Core.MapMouseMove(x, y);
  });
  std::printf("mouse move: %.2f us each (limit 1000 us)\n", MoveSeconds / Moves * 1e6);

  // Whole model in view.
  Core.ZoomExtents();
  TRecordingSurface Rec;
  V.Paint(Rec);
  const double Full = BestSeconds(5, [&] { V.Repaint(); });
  const double Base = DrawLinesBaseline(Rec, Decoration, V.viewport()->size(), 5);
  std::printf(
      "full repaint: %.1f ms for %zu segments; bare drawLines %.1f ms; ratio %.2f (limit 1.5)\n",
      Full * 1e3, ModelSegments(Rec, Decoration), Base * 1e3, Full / Base);
  // The same repaint with every line through the painter: the earlier drawing path.
  V.SetDirectPixels(false);
  const double Painter = BestSeconds(5, [&] { V.Repaint(); });
  V.SetDirectPixels(true);
  std::printf(
      "full repaint through the painter: %.1f ms; direct pixels take %.2f of it "
      "(limit 100 ms)\n",
      Painter * 1e3, Full / Painter);

  // Zoomed in 64 times about the middle.
  V.ZoomAbout(false, (V.ExtentMinX() + V.ExtentMaxX()) / 2, (V.ExtentMinY() + V.ExtentMaxY()) / 2,
              64);
  TRecordingSurface Zoomed;
  V.Paint(Zoomed);
  const double Near = BestSeconds(9, [&] { V.Repaint(); });
  std::printf("zoom 64 repaint: %.2f ms for %zu segments; %.1f%% of the full repaint (limit 5%%)\n",
              Near * 1e3, ModelSegments(Zoomed, Decoration), 100 * Near / Full);
  return 0;
}
