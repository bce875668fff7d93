// Drawing through the map view against QPainter alone, in one run.
//
// A jittered grid of survey-sized triangles gives about 3,000,000 sides. The view draws
// them with DrawLine (reject, clip, transform, batch, one step short for the end pixel)
// into a 1920 x 1080 picture; the baseline hands the very device segments that run
// produced straight to one QPainter::drawLines call with the same pen. Both at zoom 1
// (everything visible); then zoomed in 8 times, where nearly every side is rejected, as
// a second ratio against the same full-view baseline. Times are the thread's CPU time,
// best of several interleaved runs.
//   mapview_draw_bench [SEGMENTS] [RUNS]
#include <QGuiApplication>
#include <QImage>
#include <QLine>
#include <QPainter>
#include <QPen>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "MapViewCore.h"
#include "PainterSurface.h"

namespace {
struct TSegment {
  double X1, Y1, X2, Y2;
};

// Sides of an NX x NY grid of cells, three per cell (bottom, left, diagonal), with the
// vertices moved by up to a fifth of a cell, in list order like a model's triangles.
std::vector<TSegment> MakeSides(long Wanted) {
  const long Cells = Wanted / 3;
  const long NY = std::max(1L, static_cast<long>(std::sqrt(Cells * 9.0 / 16)));
  const long NX = std::max(1L, Cells / NY);
  const double Size = 10, X0 = 500000, Y0 = 4000000;
  std::vector<double> JX((NX + 1) * (NY + 1)), JY(JX.size());
  unsigned long long Seed = 12345;
  auto Next = [&] {
    Seed = Seed * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<double>(Seed >> 11) / 9007199254740992.0 - 0.5;
  };
  for (size_t I = 0; I < JX.size(); ++I) JX[I] = Next() * Size * 0.4, JY[I] = Next() * Size * 0.4;
  auto X = [&](long I, long J) { return X0 + I * Size + JX[J * (NX + 1) + I]; };
  auto Y = [&](long I, long J) { return Y0 + J * Size + JY[J * (NX + 1) + I]; };
  std::vector<TSegment> S;
  S.reserve(3 * NX * NY);
  for (long J = 0; J < NY; ++J)
    for (long I = 0; I < NX; ++I) {
      S.push_back({X(I, J), Y(I, J), X(I + 1, J), Y(I + 1, J)});
      S.push_back({X(I, J), Y(I, J), X(I, J + 1), Y(I, J + 1)});
      S.push_back({X(I, J), Y(I, J), X(I + 1, J + 1), Y(I + 1, J + 1)});
    }
  return S;
}

// Keeps the device segments DrawLine hands over.
class TCollector : public TDrawSurface {
 public:
  std::vector<QLine> Lines;
  void SetPenColor(TColor) override {}
  TColor PenColor() const override { return clBlack; }
  void SetPenMode(TPenMode) override {}
  void SetPenWidth(int) override {}
  void SetPenStyle(TPenStyle) override {}
  void SetBrushStyle(TBrushStyle) override {}
  TColor FontColor() const override { return clBlack; }
  void SetFontColor(TColor) override {}
  void MoveTo(int X, int Y) override { Pos = QPoint(X, Y); }
  void LineTo(int X, int Y) override {
    Lines.emplace_back(Pos, QPoint(X, Y));
    Pos = {X, Y};
  }
  void Rectangle(int, int, int, int) override {}
  void TextOut(int, int, const std::string&) override {}
  int TextWidth(const std::string&) override { return 0; }
  int TextHeight(const std::string&) override { return 0; }
  int PixelsPerInchX() const override { return 96; }
  int PixelsPerInchY() const override { return 96; }

 private:
  QPoint Pos;
};

// CPU time of this thread: other work on a shared machine does not count.
double Now() {
  timespec T;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &T);
  return T.tv_sec + T.tv_nsec * 1e-9;
}
double Seconds(double T0) { return Now() - T0; }

QPen ModelPen() {
  QPen Pen(QColor(0, 128, 0), 0);
  Pen.setCapStyle(Qt::SquareCap);
  return Pen;
}
}  // namespace

int main(int argc, char** argv) {
  QGuiApplication App(argc, argv);
  const long Wanted = argc > 1 ? std::atol(argv[1]) : 3000000;
  const int Runs = argc > 2 ? std::atoi(argv[2]) : 5;
  const std::vector<TSegment> Sides = MakeSides(Wanted);

  TMapViewCore View;
  View.Resize(1920, 1080);
  double MinX = 1e300, MaxX = -1e300, MinY = 1e300, MaxY = -1e300;
  for (const TSegment& S : Sides) {
    MinX = std::min({MinX, S.X1, S.X2}), MaxX = std::max({MaxX, S.X1, S.X2});
    MinY = std::min({MinY, S.Y1, S.Y2}), MaxY = std::max({MaxY, S.Y1, S.Y2});
  }
  View.SetExtents(MinX, MaxX, MinY, MaxY);
  View.SetView(false, View.TotalLeft(), View.TotalBottom(), 1);
  size_t Drawn = 0;
  View.OnPaint = [&] {
    View.DrawCanvas()->SetPenColor(clGreen);
    for (const TSegment& S : Sides) Drawn += View.DrawLine(S.X1, S.Y1, S.X2, S.Y2);
  };

  QImage Picture(1920, 1080, QImage::Format_RGB32);
  auto ViewPaint = [&] {
    Picture.fill(Qt::white);
    const double T0 = Now();
    {
      QPainter P(&Picture);
      TPainterSurface Surface(P, 96, 96);
      View.Paint(Surface);
    }
    return Seconds(T0);
  };

  TCollector Collector;
  View.Paint(Collector);
  const std::vector<QLine> Device = std::move(Collector.Lines);
  QImage Plain(1920, 1080, QImage::Format_RGB32);
  auto Baseline = [&] {
    Plain.fill(Qt::white);
    const double T0 = Now();
    {
      QPainter P(&Plain);
      P.setPen(ModelPen());
      P.drawLines(Device.data(), static_cast<int>(Device.size()));
    }
    return Seconds(T0);
  };

  double Base = 1e300, Full = 1e300, Zoomed = 1e300;
  for (int R = 0; R < Runs; ++R) {
    Base = std::min(Base, Baseline());
    View.SetView(false, View.TotalLeft(), View.TotalBottom(), 1);
    Full = std::min(Full, ViewPaint());
    View.ZoomAbout(false, (MinX + MaxX) / 2, (MinY + MaxY) / 2, 8);
    Zoomed = std::min(Zoomed, ViewPaint());
  }
  Drawn = 0;
  View.SetView(false, View.TotalLeft(), View.TotalBottom(), 1);
  ViewPaint();

  std::printf("segments %zu, drawn at zoom 1: %zu, picture 1920 x 1080, best of %d runs\n",
              Sides.size(), Drawn, Runs);
  std::printf("%-44s %9.1f ms\n", "baseline: QPainter::drawLines, same segments", Base * 1e3);
  std::printf("%-44s %9.1f ms  ratio %.2f (target <= 1.5)\n", "DrawLine, zoom 1", Full * 1e3,
              Full / Base);
  std::printf("%-44s %9.1f ms  ratio %.2f\n", "DrawLine, zoom 8 (mostly rejected)", Zoomed * 1e3,
              Zoomed / Base);
  return 0;
}
