// The terrain views on the main window at 1920 x 1080, each against the wireframe full
// repaint of the same run (the whole model in view, default layers):
//   colours   full repaint with elevation colours added, shading included (target <= 2),
//             and a repaint of the same view, which reuses the shaded picture
//   contours  drawing the landed contours alone at full extent (target <= 1)
//   zoomed    at each zoom from the full extent to 1024x (about the model's middle), a
//             repaint with colours (shading included) against the wireframe repaint of
//             the same view: the median of Pairs ratios, the two sides alternating, so a
//             busy machine weighs on both alike (target <= 2 at every zoom)
//   terrain_view_bench MODEL.kvx [PAIRS]
#include <QApplication>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "BenchTiming.h"
#include "BenchWindow.h"
#include "MapView.h"
#include "TINMap.h"
#include "TINModel.h"

int main(int argc, char** argv) {
  if (!NamesModel(argc, "terrain_view_bench")) return 2;
  TBenchWindow Bench(argc, argv);
  TfrmTINMap& W = Bench.Window;
  TMapView& V = Bench.Map;
  W.LoadModelFile(argv[1]);
  TTINMapCore& Core = W.Core();
  TTerrainViews& T = Core.Terrain();
  // The shading's own cost: each repaint shades on this thread (the window hands large
  // views to a worker, which these figures would not see).
  T.SetShadeInBackground(false);
  Core.ZoomExtents();
  std::printf("model: %d triangles, map %dx%d\n", Core.Model().Triangles().Count(),
              V.viewport()->width(), V.viewport()->height());

  // Alternating, so that a busy spell of the machine weighs on both alike.
  double Wire = 1e30, Colours = 1e30;
  for (int i = 0; i < 5; ++i) {
    T.SetColoursShown(false);
    Wire = std::min(Wire, BestSeconds(1, [&] { V.Repaint(); }));
    T.SetColoursShown(true);
    Colours = std::min(Colours, BestSeconds(1, [&] {
                         T.ForgetPicture();
                         V.Repaint();
                       }));
  }
  // The same view again (a marker moving, a selection): the kept picture is drawn.
  const double Again = BestSeconds(5, [&] { V.Repaint(); });
  T.SetColoursShown(false);
  std::printf(
      "wireframe full repaint %.1f ms; with elevation colours %.1f ms: ratio %.2f "
      "(target <= 2)\n",
      Wire * 1e3, Colours * 1e3, Colours / Wire);
  std::printf("repaint of the same view with colours %.1f ms: ratio %.2f\n", Again * 1e3,
              Again / Wire);

  // Zoomed views: shading must cost what the view holds, not what the model holds.
  const int Pairs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;
  const TMapViewCore& M = V;
  const double MidX = M.TotalLeft() + M.TotalWidth() / 2,
               MidY = M.TotalBottom() + M.TotalHeight() / 2;
  double Worst = 0;
  for (double Zoom = 1; Zoom <= 1024; Zoom *= 2) {
    V.ZoomAbout(false, MidX, MidY, std::min(Zoom, V.MaxZoom()));
    std::vector<double> Ratios;
    double WireMs = 0, ColourMs = 0;
    for (int i = 0; i < Pairs; ++i) {
      T.SetColoursShown(false);
      const double Wf = BestSeconds(1, [&] { V.Repaint(); });
      T.SetColoursShown(true);
      const double Cf = BestSeconds(1, [&] {
        T.ForgetPicture();
        V.Repaint();
      });
      Ratios.push_back(Cf / Wf);
      WireMs += Wf * 1e3 / Pairs, ColourMs += Cf * 1e3 / Pairs;
    }
    std::nth_element(Ratios.begin(), Ratios.begin() + ptrdiff_t(Ratios.size() / 2), Ratios.end());
    const double Median = Ratios[Ratios.size() / 2];
    Worst = std::max(Worst, Median);
    std::printf("zoom %6.0fx: wireframe %.1f ms, with colours %.1f ms (means): median ratio %.2f\n",
                Zoom, WireMs, ColourMs, Median);
  }
  std::printf("zoomed repaints with colours: worst median ratio %.2f (target <= 2)\n", Worst);

  // As the window runs: large views are shaded by the worker. The window's thread pays
  // its repaint (asking the worker, or shading a small view itself) and the repaint that
  // lands the picture; beyond the wireframe's, that is what shading holds the window up.
  T.SetShadeInBackground(true);
  double Held = 0;
  for (double Zoom = 1; Zoom <= 1024; Zoom *= 2) {
    V.ZoomAbout(false, MidX, MidY, std::min(Zoom, V.MaxZoom()));
    std::vector<double> Extra;
    for (int i = 0; i < Pairs; ++i) {
      T.SetColoursShown(false);
      const double Wf = BestSeconds(1, [&] { V.Repaint(); });
      T.SetColoursShown(true);
      T.ForgetPicture();
      const double Ask = BestSeconds(1, [&] { V.Repaint(); });
      while (T.Shading() && !T.PictureReady()) std::this_thread::yield();
      const double Land = T.Shading() ? BestSeconds(1, [&] { T.ShadingReady(); }) : 0;
      Extra.push_back(std::max(Ask, Land) - Wf);
    }
    std::nth_element(Extra.begin(), Extra.begin() + ptrdiff_t(Extra.size() / 2), Extra.end());
    Held = std::max(Held, Extra[Extra.size() / 2]);
  }
  std::printf(
      "window's thread held by shading beyond the wireframe, worst zoom: %.1f ms (median; "
      "target < 100 ms)\n",
      Held * 1e3);
  T.SetShadeInBackground(false);
  Core.ZoomExtents();
  T.SetColoursShown(false);

  // Contours alone: every wireframe layer off, so the repaint is the contour drawing
  // (and the map's small decorations).
  T.SetContoursShown(true);
  T.Contours().Wait();
  T.ContoursReady();
  size_t Points = 0;
  for (const auto& L : T.Contours().Lines()->Lines) Points += L.Points.size();
  for (QAction* A :
       {W.mnuOptionsEdges, W.mnuOptionsTriangles, W.mnuOptionsStartPoints, W.mnuOptionsLimits})
    A->trigger();
  const double Contours = BestSeconds(5, [&] { V.Repaint(); });
  std::printf(
      "contour drawing %.1f ms for %zu lines, %zu points: ratio to wireframe %.2f "
      "(target <= 1)\n",
      Contours * 1e3, T.Contours().Lines()->Lines.size(), Points, Contours / Wire);
  return 0;
}
