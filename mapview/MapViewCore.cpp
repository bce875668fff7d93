// View state: total area, zoom, history, scroll positions and resizing.
#include "MapViewCore.h"

#include <algorithm>
#include <cmath>
#include <limits>

using mapview_detail::RoundHalfEven;
using mapview_detail::SaturateToInt;

double mapview_detail::ScaledOffsetWide(double A, double B, double Pixels, double Span) {
  // A quarter of each is exact, so the difference cannot overflow; the mantissas then
  // carry the arithmetic and the exponents are added apart. Scaling by powers of two
  // changes no rounding, so the result is the one the plain expression means.
  const double D = A * 0.25 - B * 0.25;
  int ED = 0, EP = 0, ES = 0;
  const double FD = std::frexp(D, &ED), FP = std::frexp(Pixels, &EP), FS = std::frexp(Span, &ES);
  return std::ldexp(FD * FP / FS, ED + EP - ES + 2);
}

namespace {
constexpr double Largest = std::numeric_limits<double>::max();
// |Max - Min|, or the largest double when that is beyond it.
double Span(double Min, double Max) { return std::min(std::fabs(Max - Min), Largest); }
// V held to the finite doubles (NaN stays).
double Finite(double V) { return V < -Largest ? -Largest : V > Largest ? Largest : V; }
}  // namespace

TMapViewCore::TMapViewCore() { SetYAspect(1); }

// Fits the extents to the client's shape, adds the border and derives MaxZoom. Throws
// before anything changes; without a client size the total area stays as it is.
TMapViewCore::TTotals TMapViewCore::ComputeTotals(double Zoom) const {
  if (Zoom == 0) throw EMapViewError("Map view: the zoom factor is zero");
  if (FYAspect == 0) throw EMapViewError("Map view: the vertical aspect is zero");
  TTotals T{FTotalLeft, FTotalBottom, FTotalWidth, FTotalHeight, FMaxZoom};
  if (!HasClientSize()) return T;
  // Extents further apart than the largest double are shown that wide, about their
  // middle: the total area, and every window into it, stay finite.
  const double W = Span(FExtentMinX, FExtentMaxX);
  double H = Span(FExtentMinY, FExtentMaxY);
  const double cw = FClientWidth, ch = FClientHeight;
  if (ch * W > cw * H * FYAspect) {
    // Relatively wider than the window: the width decides.
    if (W == 0) throw EMapViewError("Map view: the extents have no width");
    T.Width = W;
    T.Height = std::min(mapview_detail::ScaledOffset(W, 0, ch, cw * FYAspect), Largest);
    T.Left = FExtentMinX;
    T.Bottom = FExtentMinY / 2 + FExtentMaxY / 2 - T.Height / 2;
  } else {
    if (H == 0) H = 10;  // a single point still gets an area to show
    T.Height = H;
    const double Plain = cw * H * FYAspect / ch;  // its rounding, whenever it is finite
    T.Width =
        std::min(Plain - Plain == 0 ? Plain : mapview_detail::ScaledOffset(H, 0, cw * FYAspect, ch),
                 Largest);
    T.Bottom = FExtentMinY;
    T.Left = FExtentMinX / 2 + FExtentMaxX / 2 - T.Width / 2;
  }
  if (T.Width == Largest) T.Left = FExtentMinX / 2 + FExtentMaxX / 2 - T.Width / 2;
  if (T.Height == Largest) T.Bottom = FExtentMinY / 2 + FExtentMaxY / 2 - T.Height / 2;
  // The shift uses the enlarged size, so the margin below and left is slightly wider.
  T.Width = std::min(T.Width * (1 + FBorder), Largest);
  T.Height = std::min(T.Height * (1 + FBorder), Largest);
  T.Left = Finite(T.Left - FBorder * T.Width / 2);
  T.Bottom = Finite(T.Bottom - FBorder * T.Height / 2);
  T.MaxZoom = T.Width / FMinZoomDist;
  return T;
}

void TMapViewCore::ApplyTotals(const TTotals& T, double Zoom) {
  FTotalLeft = T.Left;
  FTotalBottom = T.Bottom;
  FTotalWidth = T.Width;
  FTotalHeight = T.Height;
  FMaxZoom = T.MaxZoom;
  // No window wider than the largest double: zooming out stops there.
  FZoom = std::max({Zoom, FTotalWidth / Largest, FTotalHeight / Largest});
  FViewWidth = std::min(FTotalWidth / FZoom, Largest);
  FViewHeight = std::min(FTotalHeight / FZoom, Largest);
}

void TMapViewCore::Recalculate() { ApplyTotals(ComputeTotals(FZoom), FZoom); }

void TMapViewCore::SetExtents(double MinX, double MaxX, double MinY, double MaxY) {
  if (MinX == FExtentMinX && MaxX == FExtentMaxX && MinY == FExtentMinY && MaxY == FExtentMaxY)
    return;
  const double Old[4] = {FExtentMinX, FExtentMaxX, FExtentMinY, FExtentMaxY};
  FExtentMinX = MinX;
  FExtentMaxX = MaxX;
  FExtentMinY = MinY;
  FExtentMaxY = MaxY;
  try {
    Recalculate();
  } catch (...) {
    FExtentMinX = Old[0];
    FExtentMaxX = Old[1];
    FExtentMinY = Old[2];
    FExtentMaxY = Old[3];
    throw;
  }
}

double TMapViewCore::ClampZoom(double Z) const {
  if (Z < FMinZoom) return FMinZoom;
  if (Z > FMaxZoom) return FMaxZoom;
  return Z;
}

int TMapViewCore::ScrollFromWorld(double Range, double Offset) const {
  // Also covers Zoom 1 (no range) and every request on the wrong side of the total area.
  if (Range * Offset < 0.01) return 0;
  const double P = RoundHalfEven(Offset * kScrollMax / Range);
  if (!(P > 0)) return 0;
  if (P > kScrollMax) return kScrollMax;
  return static_cast<int>(P);
}

void TMapViewCore::SetScrollPos(TScrollBarKind Bar, int Pos) {
  (Bar == TScrollBarKind::sbHorizontal ? FHScrollPos : FVScrollPos) = Pos;
  DoScrollPosChanged(Bar);
}

int TMapViewCore::ScrollPos(TScrollBarKind Bar) const {
  return Bar == TScrollBarKind::sbHorizontal ? FHScrollPos : FVScrollPos;
}

// Vertical position 0 is the top end of the total area.
void TMapViewCore::UpdateViewFromScroll() {
  using mapview_detail::ScaledOffset;
  FViewLeft =
      Finite(ScaledOffset(FHScrollPos, 0, FTotalWidth - FViewWidth, kScrollMax) + FTotalLeft);
  FViewBottom =
      Finite(ScaledOffset(kScrollMax - FVScrollPos, 0, FTotalHeight - FViewHeight, kScrollMax) +
             FTotalBottom);
  FViewRight = Finite(FViewLeft + FViewWidth);
  FViewTop = Finite(FViewBottom + FViewHeight);
}

void TMapViewCore::ViewChanged() {
  if (OnViewChanged) OnViewChanged();
}

void TMapViewCore::SetView(bool SaveHistory, double Left, double Bottom, double Zoom) {
  const double Z = ClampZoom(Zoom);
  const TTotals T = ComputeTotals(Z);  // may throw; nothing has changed yet
  if (SaveHistory) PushHistory(FViewLeft, FViewBottom, FZoom);
  ApplyTotals(T, Z);
  SetScrollPos(TScrollBarKind::sbHorizontal,
               ScrollFromWorld(FTotalWidth - FViewWidth, Left - FTotalLeft));
  const double R = FTotalHeight - FViewHeight;
  SetScrollPos(TScrollBarKind::sbVertical, ScrollFromWorld(R, R + FTotalBottom - Bottom));
  // The window values follow the positions even when nothing can be painted.
  UpdateViewFromScroll();
  DoRepaint();
  ViewChanged();
}

void TMapViewCore::ZoomAbout(bool SaveHistory, double CentreX, double CentreY, double Zoom) {
  const double Z = ClampZoom(Zoom);
  SetView(SaveHistory, CentreX - FTotalWidth / Z / 2, CentreY - FTotalHeight / Z / 2, Z);
}

void TMapViewCore::ZoomToRect(bool SaveHistory, double MinX, double MaxX, double MinY,
                              double MaxY) {
  if (MaxX == MinX || MaxY == MinY)
    throw EMapViewError("Cannot zoom to a rectangle without width or height");
  const double ZX = FTotalWidth / (MaxX - MinX);
  const double ZY = FTotalHeight / (MaxY - MinY);
  ZoomAbout(SaveHistory, (MinX + MaxX) / 2, (MinY + MaxY) / 2, std::min(ZX, ZY));
}

void TMapViewCore::SetZoom(double Z) {
  ZoomAbout(true, FViewLeft + FViewWidth / 2, FViewBottom + FViewHeight / 2, Z);
}

void TMapViewCore::PushHistory(double Left, double Bottom, double Zoom) {
  if (FHistoryCount == kHistoryCapacity) {
    std::copy(FHistory.begin() + 1, FHistory.end(), FHistory.begin());
    FHistoryCount = kHistoryCapacity - 1;
  }
  FHistory[FHistoryCount++] = {Left, Bottom, Zoom};
}

bool TMapViewCore::ZoomPrevious() {
  if (FHistoryCount <= 0) return false;
  const TViewHistoryEntry E = FHistory[FHistoryCount - 1];
  ComputeTotals(ClampZoom(E.Zoom));  // a failure keeps the entry
  // Counted down first: OnViewChanged already sees the shorter history.
  --FHistoryCount;
  SetView(false, E.Left, E.Bottom, E.Zoom);
  return true;
}

void TMapViewCore::SetYAspect(double V) {
  const double Old = FYAspect;
  FYAspect = V == 0 ? 1 : V;
  try {
    ComputeTotals(ClampZoom(FZoom));
  } catch (...) {
    FYAspect = Old;
    throw;
  }
  SetView(false, FViewLeft, FViewBottom, FZoom);
}

int TMapViewCore::ScrollPageStep() const {
  const double Page = RoundHalfEven(kScrollMax / FZoom * 0.7);
  return Page > 0 ? SaturateToInt(Page) : 1;
}

int TMapViewCore::ScrollLineStep() const {
  const int Line = ScrollPageStep() / 10;
  return Line > 0 ? Line : 1;
}

bool TMapViewCore::HandleScroll(TScrollBarKind Bar, TScrollRequest Request, int ThumbPos) {
  const long long Pos = ScrollPos(Bar);
  const long long Page = ScrollPageStep(), Line = ScrollLineStep();
  long long New = Pos;
  switch (Request) {
    case TScrollRequest::srLineUp:
      New = Pos - Line;
      break;
    case TScrollRequest::srLineDown:
      New = Pos + Line;
      break;
    case TScrollRequest::srPageUp:
      New = Pos - Page;
      break;
    case TScrollRequest::srPageDown:
      New = Pos + Page;
      break;
    case TScrollRequest::srThumbPosition:
      New = ThumbPos;
      break;
    case TScrollRequest::srTop:
      New = 0;
      break;
    case TScrollRequest::srBottom:
      New = kScrollMax;
      break;
    case TScrollRequest::srThumbTrack:
    case TScrollRequest::srEndScroll:
      break;
  }
  New = std::clamp<long long>(New, 0, kScrollMax);
  if (New == Pos) return false;
  SetScrollPos(Bar, static_cast<int>(New));
  UpdateViewFromScroll();
  DoRepaint();
  ViewChanged();
  return true;
}

void TMapViewCore::Resize(int ClientWidth, int ClientHeight) {
  FClientWidth = std::max(ClientWidth, 0);
  FClientHeight = std::max(ClientHeight, 0);
  FDrawRect = {0, 0, FClientWidth, FClientHeight};
  if (!HasClientSize()) return;
  const double CX = FViewLeft + FViewWidth / 2, CY = FViewBottom + FViewHeight / 2;
  Recalculate();
  DoScrollRangeSet();
  ZoomAbout(false, CX, CY, FZoom);
}

void TMapViewCore::SetMargins(int Left, int Top, int Right, int Bottom) {
  FMarginLeft = Left;
  FMarginTop = Top;
  FMarginRight = Right;
  FMarginBottom = Bottom;
}

void TMapViewCore::SetBarFraction(int V) {
  // 0 would divide by zero in both decorations; a negative fraction means nothing.
  if (V < 1) throw EMapViewError("Map view: BarFraction must be at least 1");
  FBarFraction = V;
}

void TMapViewCore::SetOptions(TMapViewOptions O) {
  const TMapViewOptions Old = FOptions;
  FOptions = O;
  if (!(O & moMouseZoom)) {
    FMouseMode = mmNone;
    DoCursorChanged();
  }
  if ((Old ^ O) & (moShowScale | moShowAspect)) DoRepaint();
}

void TMapViewCore::SetMouseMode(TMapMouseMode M) {
  if (!(FOptions & moMouseZoom)) return;
  FMouseMode = M;
  DoCursorChanged();
}

void TMapViewCore::SetColor(TColor C) {
  if (C == FColor) return;
  FColor = C;
  DoRepaint();
}

void TMapViewCore::SetFontColor(TColor C) {
  if (C == FFontColor) return;
  FFontColor = C;
  DoRepaint();
}
