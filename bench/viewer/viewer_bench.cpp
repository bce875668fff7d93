// Main window benchmark on a large model: a mouse move (triangle search through the
// index and the status text), a full repaint against a bare QPainter::drawLines of the
// same device segments, a repaint zoomed in 64 times against the full one, a wheel step
// against a plain repaint at the same zoom (full extent to 64x), and the first picture
// after a dropped file against one opened as File > Open opens it.
//   viewer_bench MODEL.kvx
// With --zoomed, only repaints: full extent, and zoomed in 64 times and more at a few
// places, the worst of them against the frame budget (for very large models).
//   viewer_bench MODEL.kvx --zoomed
#include <QApplication>
#include <QDropEvent>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QUrl>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "BenchTiming.h"
#include "BenchWindow.h"
#include "MapNavigator.h"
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

// Full-extent repaint, then the slowest repaint at 64x to 1024x over a few places.
int ZoomedOnly(TMapView& V) {
  const double Full = BestSeconds(3, [&] { V.Repaint(); });
  std::printf("full repaint: %.1f ms\n", Full * 1e3);
  const double W = V.ExtentMaxX() - V.ExtentMinX(), H = V.ExtentMaxY() - V.ExtentMinY();
  double Worst = 0;
  for (double Z = 64; Z <= 1024; Z *= 4) {
    double Slowest = 0;
    for (const double F : {0.5, 0.13, 0.87}) {
      V.ZoomAbout(false, V.ExtentMinX() + F * W, V.ExtentMinY() + (1 - F) * H, Z);
      Slowest = std::max(Slowest, BestSeconds(7, [&] { V.Repaint(); }));
    }
    std::printf("zoom %4gx repaint: slowest of 3 places %.2f ms\n", Z, Slowest * 1e3);
    Worst = std::max(Worst, Slowest);
  }
  std::printf("zoomed repaints: worst %.2f ms (limit 16 ms); full repaint against it %.0f\n",
              Worst * 1e3, Full / Worst);
  return 0;
}

size_t ModelSegments(const TRecordingSurface& Rec, TColor Decoration) {
  return std::count_if(Rec.Lines().begin(), Rec.Lines().end(),
                       [&](const auto& L) { return !(L.Pen.Color == Decoration); });
}
}  // namespace

int main(int argc, char** argv) {
  if (!NamesModel(argc, "viewer_bench")) return 2;
  TBenchWindow Bench(argc, argv);
  TfrmTINMap& W = Bench.Window;
  TMapView& V = Bench.Map;
  const TColor Decoration{1, 2, 3};
  V.SetFontColor(Decoration);
  W.LoadModelFile(argv[1]);
  TTINMapCore& Core = W.Core();
  // The search index is built in the background after the first picture; measure once it
  // is done, not against it for a core.
  Core.Model().Index();
  const int Triangles = Core.Model().Triangles().Count();
  std::printf("model: %d triangles, map %dx%d\n", Triangles, V.viewport()->width(),
              V.viewport()->height());
  if (argc > 2 && std::string(argv[2]) == "--zoomed") return ZoomedOnly(V);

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

  // A wheel step (one notch in, about the middle, ending at the zoom) against a plain
  // repaint at that zoom, in alternating rounds; each notch starts from the zoom one notch
  // out, and only the notch is timed (it repaints, as every view change does).
  const int CX = V.viewport()->width() / 2, CY = V.viewport()->height() / 2;
  const double MidX = (V.ExtentMinX() + V.ExtentMaxX()) / 2;
  const double MidY = (V.ExtentMinY() + V.ExtentMaxY()) / 2;
  double Worst = 0;
  for (double Z = 1; Z <= 64; Z *= 2) {
    const TAlternated R = AlternatedRatio(
        15, [&] { V.ZoomAbout(false, MidX, MidY, Z / TMapNavigator::kStepFactor); },
        [&] { V.Navigator().Wheel(1, CX, CY); }, [&] { V.ZoomAbout(false, MidX, MidY, Z); },
        [&] { V.Repaint(); });
    Worst = std::max(Worst, R.Ratio);
    std::printf(
        "zoom %2gx: wheel step %.2f ms, plain repaint %.2f ms, ratio %.2f (rounds %.2f-%.2f)\n", Z,
        R.A * 1e3, R.B * 1e3, R.Ratio, R.Lowest, R.Highest);
  }
  std::printf(
      "wheel step against plain repaint: worst median of alternated rounds %.2f (limit 1.10)\n",
      Worst);

  // First picture: a drop against File > Open (the dialog's answer handed to the load).
  bool Painted = false;
  const auto OldPaint = V.OnPaint;
  V.OnPaint = [&] {
    OldPaint();
    Painted = true;
  };
  auto FirstPicture = [&](const std::function<void()>& Start) {
    double Best = 1e30;
    for (int i = 0; i < 3; ++i) {
      // The last load's index is built in the background and a new load waits for it:
      // each load starts from a settled model, or the later ones would pay for it.
      Core.Model().Index();
      Core.ZoomIn();  // a different view, so that the load's own picture is new
      Bench.App.processEvents();
      Painted = false;
      const auto T0 = std::chrono::steady_clock::now();
      Start();
      while (!Painted) Bench.App.processEvents(QEventLoop::AllEvents, 5);
      Best = std::min(Best,
                      std::chrono::duration<double>(std::chrono::steady_clock::now() - T0).count());
    }
    return Best;
  };
  const QString Name = QString::fromLocal8Bit(argv[1]);
  const double Open = FirstPicture([&] { W.LoadModelFile(Name); });
  const double Drop = FirstPicture([&] {
    QMimeData Data;
    Data.setUrls({QUrl::fromLocalFile(Name)});
    const QPoint P = W.rect().center();
    QDragEnterEvent Enter(P, Qt::CopyAction, &Data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&W, &Enter);
    QDropEvent D(P, Qt::CopyAction, &Data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&W, &D);
  });
  std::printf(
      "first picture: after a drop %.0f ms, after File > Open %.0f ms, ratio %.2f "
      "(limit 1.10)\n",
      Drop * 1e3, Open * 1e3, Drop / Open);
  V.OnPaint = OldPaint;
  return 0;
}
