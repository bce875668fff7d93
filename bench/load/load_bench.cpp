// The viewer's load as the user meets it: the main window (map 1920 x 1080) opens a
// model and runs until its first picture is drawn and a point can be picked; then, once
// the search index (built after the first picture) is ready, the process's peak memory
// (VmHWM), in bytes per triangle of the model.
//   load_bench MODEL.kvx
// Prints "load: MS ms, index ready at MS ms, peak: MB MB, B/triangle, triangles" on one
// line for scripts.
#include <QApplication>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include "BenchWindow.h"
#include "MapView.h"
#include "TINMap.h"
#include "TINModel.h"

namespace {
// A memory figure of this process from /proc/self/status ("VmHWM:" the peak resident
// memory so far, "VmRSS:" the resident memory now), in bytes.
double StatusBytes(const std::string& Key) {
  std::ifstream In("/proc/self/status");
  for (std::string Line; std::getline(In, Line);)
    if (Line.rfind(Key, 0) == 0) return std::stod(Line.substr(Key.size())) * 1024;
  return 0;
}
double PeakBytes() { return StatusBytes("VmHWM:"); }
}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: load_bench MODEL.kvx\n");
    return 2;
  }
  QApplication App(argc, argv);
  TfrmTINMap W;
  ShowWithFullHdMap(W);
  TMapView& V = *W.MapView();
  bool Painted = false;
  const auto OldPaint = V.OnPaint;
  V.OnPaint = [&] {
    OldPaint();
    Painted = true;
  };
  const double Before = PeakBytes();
  const auto T0 = std::chrono::steady_clock::now();
  W.LoadModelFile(argv[1]);
  while (!Painted) App.processEvents(QEventLoop::AllEvents, 5);
  double Z = 0;
  const TKelvaneTINModel& M = W.Core().Model();
  M.FindTriangle((V.ExtentMinX() + V.ExtentMaxX()) / 2, (V.ExtentMinY() + V.ExtentMaxY()) / 2, Z);
  const double Seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - T0).count();
  // The index is built after the first picture: the peak counts it.
  M.Index();
  const double Indexed =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - T0).count();
  const double Peak = PeakBytes();
  const double N = M.Triangles().Count();
  std::printf(
      "load: %.0f ms, index ready at %.0f ms, peak: %.0f MB (%.0f MB before the load, %.0f MB "
      "at the end), %.1f B/triangle, %.0f triangles\n",
      Seconds * 1e3, Indexed * 1e3, Peak / 1e6, Before / 1e6, StatusBytes("VmRSS:") / 1e6,
      N > 0 ? Peak / N : 0.0, N);
  V.OnPaint = OldPaint;
  return 0;
}
