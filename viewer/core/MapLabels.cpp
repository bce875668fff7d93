#include "MapLabels.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "MapViewCore.h"
#include "TriPrefetch.h"
#include "TriStore.h"
#include "Utils.h"

TLabelGrid::TLabelGrid(int Width, int Height, int Cell)
    : FCell(std::max(Cell, 1)),
      FCols(std::max(Width, 1) / FCell + 1),
      FRows(std::max(Height, 1) / FCell + 1),
      FFirst(static_cast<size_t>(FCols) * FRows, -1) {}

bool TLabelGrid::Place(const TDeviceRect& R) {
  // Boxes reaching past the grid count in its border cells.
  auto Col = [&](int X) { return std::clamp(X / FCell, 0, FCols - 1); };
  auto Row = [&](int Y) { return std::clamp(Y / FCell, 0, FRows - 1); };
  const int C0 = Col(R.Left), C1 = Col(R.Right - 1), R0 = Row(R.Top), R1 = Row(R.Bottom - 1);
  for (int r = R0; r <= R1; ++r)
    for (int c = C0; c <= C1; ++c)
      for (int L = FFirst[static_cast<size_t>(r) * FCols + c]; L >= 0;
           L = FLinks[static_cast<size_t>(L)].Next) {
        const TDeviceRect& O = FBoxes[static_cast<size_t>(FLinks[static_cast<size_t>(L)].Box)];
        if (R.Left < O.Right && O.Left < R.Right && R.Top < O.Bottom && O.Top < R.Bottom)
          return false;
      }
  const int Number = static_cast<int>(FBoxes.size());
  FBoxes.push_back(R);
  for (int r = R0; r <= R1; ++r)
    for (int c = C0; c <= C1; ++c) {
      int& First = FFirst[static_cast<size_t>(r) * FCols + c];
      FLinks.push_back({Number, First});
      First = static_cast<int>(FLinks.size()) - 1;
    }
  return true;
}

bool TLabelGrid::Covered(int X, int Y) const {
  const int C = std::clamp(X / FCell, 0, FCols - 1), R = std::clamp(Y / FCell, 0, FRows - 1);
  for (int L = FFirst[static_cast<size_t>(R) * FCols + C]; L >= 0;
       L = FLinks[static_cast<size_t>(L)].Next) {
    const TDeviceRect& O = FBoxes[static_cast<size_t>(FLinks[static_cast<size_t>(L)].Box)];
    if (O.Left <= X && X < O.Right && O.Top <= Y && Y < O.Bottom) return true;
  }
  return false;
}

namespace {
// Diameter and centre of the triangle's inscribed circle, in world units.
double InscribedCircle(const TTriangle& T, double& CX, double& CY) {
  const TTriVertex *A = T.Vertex(1), *B = T.Vertex(2), *C = T.Vertex(3);
  const double a = std::hypot(B->X - C->X, B->Y - C->Y);
  const double b = std::hypot(C->X - A->X, C->Y - A->Y);
  const double c = std::hypot(A->X - B->X, A->Y - B->Y);
  const double P = a + b + c;
  const double Area2 = std::abs((B->X - A->X) * (C->Y - A->Y) - (C->X - A->X) * (B->Y - A->Y));
  if (!(P > 0) || !std::isfinite(P)) return 0;
  CX = (a * A->X + b * B->X + c * C->X) / P;
  CY = (a * A->Y + b * B->Y + c * C->Y) / P;
  return 2 * Area2 / P;  // 4 * area / perimeter
}

// Whether the triangle's plan box is narrower than Span along X or Y (false for NaN).
bool NarrowerThan(const TTriangle& T, double Span) {
  const TTriVertex *A = T.Vertex(1), *B = T.Vertex(2), *C = T.Vertex(3);
  const double W = std::max({A->X, B->X, C->X}) - std::min({A->X, B->X, C->X});
  const double H = std::max({A->Y, B->Y, C->Y}) - std::min({A->Y, B->Y, C->Y});
  return W < Span || H < Span;
}
}  // namespace

int DrawMapLabels(TMapViewCore& Map, const TTriangleMesh& Mesh, const TLabelOptions& Options,
                  std::vector<int>& Scratch) {
  TDrawSurface* Canvas = Map.DrawCanvas();
  const int W = Map.DrawWidth(), H = Map.DrawHeight();
  if (!Canvas || W <= 0 || H <= 0 || Map.ViewWidth() <= 0) return 0;
  const double PixelsPerUnit = W / Map.ViewWidth();
  // Sizes below are in client pixels; the drawing is in device pixels.
  const double Scale = Map.PaintScale();
  const double MinCircle = Options.MinCircle * Scale;
  // Labelled triangles do not overlap and each covers more than MinCircle^2 pixels: when
  // the model's density says the view holds many more triangles than could be labelled,
  // the index is not even asked.
  const double Fit = double(W) * H / (MinCircle * MinCircle);
  const double ViewArea = Map.ViewWidth() * (Map.ViewTop() - Map.ViewBottom());
  if (Options.Density > 0 && ViewArea * Options.Density > 16 * Fit) return 0;
  const TTriangles& List = Mesh.Triangles();
  if (!Options.ViewListed)
    Mesh.TrianglesInRect(Map.ViewLeft(), Map.ViewBottom(), Map.ViewRight(), Map.ViewTop(), Scratch);
  if (Scratch.empty()) return 0;

  const TColor Saved = Canvas->FontColor();
  Canvas->SetFontColor(Options.Color);
  Canvas->SetBrushStyle(TBrushStyle::bsClear);
  TLabelGrid Grid(W, H);
  const int OX = Map.DrawRect().Left, OY = Map.DrawRect().Top;
  auto Put = [&](long long X, long long Y, const std::string& Text) {
    // (X, Y) is the label's centre; in 64 bits, as it may lie anywhere in the device
    // range. A label wholly off the map is not drawn (nor would it show).
    const long long TW = Canvas->TextWidth(Text), TH = Canvas->TextHeight(Text);
    const long long L = X - TW / 2, T = Y - TH / 2;
    if (L + TW <= OX || T + TH <= OY || L >= OX + W || T >= OY + H) return false;
    const TDeviceRect R{int(L), int(T), int(L + TW), int(T + TH)};
    if (!Grid.Place({R.Left - OX, R.Top - OY, R.Right - OX, R.Bottom - OY})) return false;
    Canvas->TextOut(R.Left, R.Top, Text);
    return true;
  };
  // A label's box holds its centre (texts are never empty), so a centre on the map that
  // a placed label covers rules the label out before its text is made and measured
  // (about half of a zoomed view's candidates).
  auto Taken = [&](long long X, long long Y) {
    return X >= OX && X < OX + W && Y >= OY && Y < OY + H && Grid.Covered(int(X - OX), int(Y - OY));
  };
  int Drawn = 0;
  std::vector<const TTriangle*> Large;
  // The inscribed circle lies in the triangle's box, so a box narrower than the circle
  // needed rules the triangle out without the circle's roots and divisions (most of a
  // view's triangles); a small margin leaves rounding to the exact test.
  const double Narrow = Options.MinCircle * 0.999 / PixelsPerUnit;
  for (size_t i = 0; i < Scratch.size(); ++i) {
    PrefetchPositionsAhead(List, Scratch, i);
    const auto* T = static_cast<const TTriangle*>(List.Items(Scratch[i]));
    if (NarrowerThan(*T, Narrow)) continue;
    double CX = 0, CY = 0;
    if (InscribedCircle(*T, CX, CY) * PixelsPerUnit < MinCircle) continue;
    Large.push_back(T);
    if (!Options.Numbers) continue;
    const long long X = Map.WorldToDeviceX(CX), Y = Map.WorldToDeviceY(CY);
    if (!Taken(X, Y) && Put(X, Y, std::to_string(T->Number))) ++Drawn;
  }
  if (Options.Elevations) {
    // A vertex is a corner of several of these triangles and gets one label, in the
    // first of them where its label fits.
    std::unordered_set<const TTriVertex*> Labelled;
    Labelled.reserve(3 * Large.size());
    for (const TTriangle* T : Large) {
      double CX = 0, CY = 0;
      InscribedCircle(*T, CX, CY);
      for (int k = 1; k <= 3; ++k) {
        const TTriVertex* V = T->Vertex(k);
        if (Labelled.count(V)) continue;
        // A little inside the corner, towards the centre, so it reads as this corner's.
        const long long X = Map.WorldToDeviceX(V->X), Y = Map.WorldToDeviceY(V->Y);
        const long long DX = Map.WorldToDeviceX(CX) - X, DY = Map.WorldToDeviceY(CY) - Y;
        const double L = std::max(1.0, std::hypot(double(DX), double(DY)));
        const double Step = std::min(L / 2, 14.0 * Scale);
        const long long LX = X + static_cast<long long>(DX * Step / L),
                        LY = Y + static_cast<long long>(DY * Step / L);
        if (!Taken(LX, LY) && Put(LX, LY, FormatFixed(V->Z, 2))) {
          ++Drawn;
          Labelled.insert(V);
        }
      }
    }
  }
  Canvas->SetFontColor(Saved);
  return Drawn;
}
