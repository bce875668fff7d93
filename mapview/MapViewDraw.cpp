// What the map view draws: the owner's content through DrawLine and DrawCross, then the
// scale bar and the aspect marker. The same code serves the screen and the printed page.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "MapViewCore.h"
#include "Platform.h"
#include "Utils.h"

using mapview_detail::RoundHalfEven;
using mapview_detail::SaturateToInt;
using mapview_detail::ScaledOffset;

namespace {
// Resets DrawCanvas (and DrawRect) when a paint or print ends, on every path.
struct TCanvasRestore {
  TDrawSurface*& Canvas;
  TDeviceRect& Rect;
  TDrawSurface* OldCanvas;
  TDeviceRect OldRect;
  TCanvasRestore(TDrawSurface*& C, TDeviceRect& R) : Canvas(C), Rect(R), OldCanvas(C), OldRect(R) {}
  ~TCanvasRestore() {
    Canvas = OldCanvas;
    Rect = OldRect;
  }
};

// Sums of device values in 64 bits, brought back into the 32-bit device range.
int DeviceSum(long long V) { return SaturateToInt(static_cast<double>(V)); }
}  // namespace

double ScaleBarLength(double T) {
  if (!(T > 0) || !std::isfinite(T)) return 0;
  double L = std::pow(10.0, RoundHalfEven(std::log10(T)));
  // 2E308 is beyond the largest double: 1E308 stands for anything above 1.5E308.
  if (1.5 * L < T && L < 1e308)
    L *= 2;
  else if (0.5 * L > T)
    L *= 0.5;
  return L;
}

std::string FormatScaleLength(double L) {
  constexpr int Precision = 10;
  std::string Out;
  if (L == 0 || !std::isfinite(L)) {
    Out = L == 0 ? "0" : (L != L ? "NAN" : (L > 0 ? "INF" : "-INF"));
  } else {
    char Buf[64];
    std::snprintf(Buf, sizeof Buf, "%.*e", Precision - 1, L);
    const char* E = std::strchr(Buf, 'e');
    const int Exp = std::atoi(E + 1);
    std::string Digits;
    for (const char* p = Buf; p != E; ++p)
      if (*p >= '0' && *p <= '9') Digits += *p;
    while (Digits.size() > 1 && Digits.back() == '0') Digits.pop_back();
    if (L < 0) Out = "-";
    const std::string& Sep = DecimalSeparator();
    const double Rounded = std::fabs(std::strtod(Buf, nullptr));
    if (Exp + 1 <= Precision && Rounded >= 0.00001) {
      if (Exp >= 0) {
        const size_t IntDigits = static_cast<size_t>(Exp) + 1;
        if (Digits.size() < IntDigits) Digits.append(IntDigits - Digits.size(), '0');
        Out += Digits.substr(0, IntDigits);
        if (Digits.size() > IntDigits) Out += Sep + Digits.substr(IntDigits);
      } else {
        Out += "0" + Sep + std::string(static_cast<size_t>(-Exp - 1), '0') + Digits;
      }
    } else {
      Out += Digits.substr(0, 1);
      if (Digits.size() > 1) Out += Sep + Digits.substr(1);
      Out += "E" + std::to_string(Exp);
    }
  }
  return Out.substr(0, 10);
}

bool TMapViewCore::DrawLineOn(TDrawSurface& Surface, double X1, double Y1, double X2,
                              double Y2) const {
  const double L = FViewLeft, R = FViewRight, B = FViewBottom, T = FViewTop;
  if ((X1 <= L && X2 <= L) || (X1 >= R && X2 >= R) || (Y1 <= B && Y2 <= B) || (Y1 >= T && Y2 >= T))
    return false;
  // Moves one end to Own = E along the current segment (1)-(2); the other coordinate
  // follows by interpolation unless the segment is parallel to that edge.
  auto MoveEnd = [](double& Own, double& Other, double E, double Own1, double Other1, double Own2,
                    double Other2) {
    if (Own2 != Own1) Other = Other1 + (E - Own1) * (Other2 - Other1) / (Own2 - Own1);
    Own = E;
  };
  // One pass, ends in this order, each step using the ends as moved by the steps before.
  // A segment passing outside a corner ends up degenerate or off the window.
  if (X1 < L)
    MoveEnd(X1, Y1, L, X1, Y1, X2, Y2);
  else if (X1 > R)
    MoveEnd(X1, Y1, R, X1, Y1, X2, Y2);
  if (X2 < L)
    MoveEnd(X2, Y2, L, X1, Y1, X2, Y2);
  else if (X2 > R)
    MoveEnd(X2, Y2, R, X1, Y1, X2, Y2);
  if (Y1 < B)
    MoveEnd(Y1, X1, B, Y1, X1, Y2, X2);
  else if (Y1 > T)
    MoveEnd(Y1, X1, T, Y1, X1, Y2, X2);
  if (Y2 < B)
    MoveEnd(Y2, X2, B, Y1, X1, Y2, X2);
  else if (Y2 > T)
    MoveEnd(Y2, X2, T, Y1, X1, Y2, X2);
  // WorldToDeviceX/Y for both ends, with the two ends in the lanes of one division: the
  // same operations in the same order per lane, so the same results, for half the wait.
  using TPair = platform::TDoublePair;
  const TPair PX = {X1, X2}, PY = {Y1, Y2};
  TPair DX = (PX - FViewLeft) * static_cast<double>(FDrawRect.Width()) / FViewWidth;
  TPair DY = (PY - FViewBottom) * static_cast<double>(FDrawRect.Height()) / FViewHeight;
  // Near the largest double the lanes may overflow; then each is worked out the long way.
  // The clipped ends lie within the view, so only a view wider or taller than about 1e290
  // can overflow: the cheap test first keeps the common case fast.
  if ((FViewWidth > 1e290 || FViewHeight > 1e290) &&
      !(DX[0] - DX[0] == 0 && DX[1] - DX[1] == 0 && DY[0] - DY[0] == 0 && DY[1] - DY[1] == 0)) {
    for (int i = 0; i < 2; ++i) {
      DX[i] = ScaledOffset(PX[i], FViewLeft, FDrawRect.Width(), FViewWidth);
      DY[i] = ScaledOffset(PY[i], FViewBottom, FDrawRect.Height(), FViewHeight);
    }
  }
  Surface.MoveTo(SaturateToInt(FDrawRect.Left + RoundHalfEven(DX[0])),
                 SaturateToInt(FDrawRect.Bottom - RoundHalfEven(DY[0])));
  Surface.LineTo(SaturateToInt(FDrawRect.Left + RoundHalfEven(DX[1])),
                 SaturateToInt(FDrawRect.Bottom - RoundHalfEven(DY[1])));
  return true;
}

bool TMapViewCore::DrawCross(double X, double Y) {
  if (!(X > FViewLeft && X < FViewRight && Y > FViewBottom && Y < FViewTop)) return false;
  TDrawSurface& S = *FDrawCanvas;
  const int CX = WorldToDeviceX(X), CY = WorldToDeviceY(Y);
  // Half a cross: CrossSize is in 1/96 inch, 192 = 2 * 96.
  const int HX = DeviceSum(1LL * S.PixelsPerInchX() * FCrossSize / 192);
  const int HY = DeviceSum(1LL * S.PixelsPerInchY() * FCrossSize / 192);
  // The + 1 makes the arms symmetric, as the end pixel is not drawn.
  S.MoveTo(DeviceSum(0LL + CX - HX), CY);
  S.LineTo(DeviceSum(0LL + CX + HX + 1), CY);
  S.MoveTo(CX, DeviceSum(0LL + CY - HY));
  S.LineTo(CX, DeviceSum(0LL + CY + HY + 1));
  return true;
}

int TMapViewCore::DeviceExtent(int Client, double Ratio) {
  if (!(Ratio > 0) || Ratio == 1) return Client;
  // Up to the next whole pixel, so no strip at the far edge is left undrawn; a hair of
  // tolerance keeps 100 * 1.1 from counting as a little over 110.
  return SaturateToInt(std::ceil(Client * Ratio - 1e-6));
}

void TMapViewCore::Paint(TDrawSurface& Own, double PixelRatio) {
  if (!HasClientSize()) return;
  if (!(PixelRatio > 0)) PixelRatio = 1;
  TCanvasRestore Restore(FDrawCanvas, FDrawRect);
  struct TScaleRestore {
    double& Scale;
    ~TScaleRestore() { Scale = 1; }
  } ScaleRestore{FPaintScale};
  FDrawCanvas = &Own;
  // The client rectangle stays after the paint.
  Restore.OldRect = {0, 0, FClientWidth, FClientHeight};
  FDrawRect = {0, 0, DeviceExtent(FClientWidth, PixelRatio),
               DeviceExtent(FClientHeight, PixelRatio)};
  FPaintScale = PixelRatio;
  UpdateViewFromScroll();
  DrawContents();
  if (FDragMode != mmNone) DrawDragShape(Own, PixelRatio);
}

void TMapViewCore::DrawContents() {
  TDrawSurface& S = *FDrawCanvas;
  S.SetPenMode(TPenMode::pmCopy);
  S.SetPenWidth(1);
  S.SetPenStyle(TPenStyle::psSolid);
  if (OnPaint) OnPaint();
  TDeviceRect Bounds{0, 0, 0, 0};
  if (FOptions & moShowScale) Bounds = DrawScaleBar(S);
  if (FOptions & moShowAspect) Bounds = DrawAspectMarker(S, Bounds);
}

void TMapViewCore::PrepareDecorationSurface(TDrawSurface& S) const {
  S.SetFontColor(FFontColor);
  S.SetPenColor(FFontColor);
  S.SetPenMode(TPenMode::pmCopy);
  S.SetBrushStyle(TBrushStyle::bsClear);
}

TDeviceRect TMapViewCore::DrawScaleBar(TDrawSurface& S) {
  const double L = ScaleBarLength(FViewWidth / FBarFraction * FDisplayConversion);
  if (L == 0) return {0, 0, 0, 0};  // no positive length to show (e.g. no size yet)
  // The bar is about 1/BarFraction of the width; held to the drawing's width, its ends
  // stay in range whatever the conversion does to the length.
  const int P = std::clamp(WorldToDeviceLength(L / FDisplayConversion), 0, DrawWidth());
  PrepareDecorationSurface(S);
  const int LX = S.PixelsPerInchX(), LY = S.PixelsPerInchY();
  const int MX = LX * 10 / 96, MY = LY * 10 / 96;
  const int Tick = LY * 7 / 96;
  const int X0 = FDrawRect.Left + MX, X1 = X0 + P;
  const int YBar = FDrawRect.Bottom - MY;
  const int YFoot = YBar + Tick / 2;
  S.MoveTo(X0, YFoot);
  S.LineTo(X0, YFoot - Tick - 1);
  S.MoveTo(X0, YFoot - Tick / 2);
  S.LineTo(X1, YFoot - Tick / 2);
  S.MoveTo(X1, YFoot);
  S.LineTo(X1, YFoot - Tick - 1);
  const std::string Label = FormatScaleLength(L);
  const int Top = FDrawRect.Bottom - MY - S.TextHeight(Label) - 2;
  S.TextOut((X0 + X1 - S.TextWidth(Label)) / 2, Top, Label);
  return {X0, Top, X1, YFoot};
}

TDeviceRect TMapViewCore::DrawAspectMarker(TDrawSurface& S, const TDeviceRect& Below) {
  PrepareDecorationSurface(S);
  const int LX = S.PixelsPerInchX(), LY = S.PixelsPerInchY();
  const int X0 = FDrawRect.Left + LX * 10 / 96;
  const int Base = Below.Top == 0 ? FDrawRect.Bottom : Below.Top;
  const int YB = Base - LY * 3 / 96;
  const int H = DrawWidth() / FBarFraction;
  // A leg longer than ten drawing widths shows nothing more; held there, the sums below
  // stay in range for any YAspect.
  const double Longest = 10.0 * std::max(DrawWidth(), 1);
  const int W = SaturateToInt(std::clamp(RoundHalfEven(H / FYAspect), -Longest, Longest));
  const std::string Label = (TrimZeros(FormatFloatOrNull(FYAspect, 2), 0) + " ").substr(0, 10);
  const int TH = S.TextHeight("1");
  const int Top = YB - H - TH;
  const int Right = X0 + S.TextWidth(Label) + W;
  // The label left of the vertical leg and centred on it, "1" under the horizontal leg.
  S.TextOut(X0, Top + (H - TH) / 2, Label);
  S.TextOut(Right - (S.TextWidth("1") + W) / 2, YB - TH, "1");
  S.MoveTo(Right - W, Top);
  S.LineTo(Right - W, Top + H);
  S.LineTo(Right, Top + H);
  S.LineTo(Right - W, Top);
  return {X0, Top, Right, YB};
}

void TMapViewCore::DrawDragShape(TDrawSurface& Own, double PixelRatio) const {
  if (FDragMode == mmNone) return;
  // The background colour by exclusive-or shows black over the background, and drawing
  // the same shape again restores the picture.
  Own.SetPenColor(FColor);
  Own.SetPenMode(TPenMode::pmXor);
  Own.SetPenWidth(1);
  Own.SetPenStyle(TPenStyle::psDot);
  // A client pixel's first device pixel; the same every time, so a second drawing erases.
  const bool Scaled = PixelRatio > 0 && PixelRatio != 1;
  auto D = [&](int V) { return Scaled ? SaturateToInt(std::floor(V * PixelRatio)) : V; };
  const int SX = D(FDragStart.X), SY = D(FDragStart.Y), EX = D(FDragEnd.X), EY = D(FDragEnd.Y);
  Own.MoveTo(SX, SY);
  if (FDragMode == mmZoom) {
    Own.LineTo(SX, EY);
    Own.LineTo(EX, EY);
    Own.LineTo(EX, SY);
    Own.LineTo(SX, SY);
  } else {
    Own.LineTo(EX, EY);
  }
}

TDeviceRect TMapViewCore::PrintArea(TDrawSurface& Page, const TPrintPageInfo& Info) const {
  const int LX = Page.PixelsPerInchX(), LY = Page.PixelsPerInchY();
  // Margins are in 1/25 inch from the paper edges; the page's origin is the corner of
  // the printable area, which lies (OffsetX, OffsetY) inside the paper.
  const int ML = FMarginLeft * LX / 25, MR = FMarginRight * LX / 25;
  const int MT = FMarginTop * LY / 25, MB = FMarginBottom * LY / 25;
  int OX = 0, OY = 0, PW = Info.PageWidth, PH = Info.PageHeight;
  if (Info.HasPhysical) {
    OX = Info.OffsetX;
    OY = Info.OffsetY;
    PW = Info.PaperWidth;
    PH = Info.PaperHeight;
  }
  TDeviceRect A{ML - OX, MT - OY, PW - MR - OX, PH - MB - OY};
  A.Left = std::max(A.Left, 0);
  A.Top = std::max(A.Top, 0);
  A.Right = std::min(A.Right, Info.PageWidth);
  A.Bottom = std::min(A.Bottom, Info.PageHeight);
  if (!LeftCaption.empty() || !MiddleCaption.empty() || !RightCaption.empty())
    A.Bottom -= Page.TextHeight("A") * 5 / 4;
  // The client area's proportions, centred, so the page shows the window on screen.
  const long long CW = FClientWidth, CH = FClientHeight;
  const long long DW = A.Width(), DH = A.Height();
  if (CW > 0 && CH > 0) {
    if (DW * CH > DH * CW) {
      const int D = static_cast<int>((DW - DH * CW / CH) / 2);
      A.Left += D;
      A.Right -= D;
    } else {
      const int D = static_cast<int>((DH - DW * CH / CW) / 2);
      A.Top += D;
      A.Bottom -= D;
    }
  }
  return A;
}

void TMapViewCore::PrintPage(TDrawSurface& Page, const TPrintPageInfo& Info) {
  if (!HasClientSize()) throw EMapViewError("The map view has no size to print");
  TCanvasRestore Restore(FDrawCanvas, FDrawRect);
  Restore.OldRect = {0, 0, FClientWidth, FClientHeight};
  Page.SetFontColor(FFontColor);
  Page.TextOut(0, 0, " ");
  FDrawRect = PrintArea(Page, Info);
  FDrawCanvas = &Page;
  FPrinting = true;
  struct TPrinted {
    bool& Flag;
    ~TPrinted() { Flag = false; }
  } Printed{FPrinting};
  Page.SetBrushStyle(TBrushStyle::bsClear);
  Page.Rectangle(FDrawRect.Left, FDrawRect.Top, FDrawRect.Right, FDrawRect.Bottom);
  if (!LeftCaption.empty() || !MiddleCaption.empty() || !RightCaption.empty()) {
    const int Y = FDrawRect.Bottom + Page.TextHeight("A") / 4;
    Page.TextOut(FDrawRect.Left, Y, LeftCaption);
    Page.TextOut(FDrawRect.Right - Page.TextWidth(RightCaption), Y, RightCaption);
    Page.TextOut((FDrawRect.Left + FDrawRect.Right - Page.TextWidth(MiddleCaption)) / 2, Y,
                 MiddleCaption);
  }
  DrawContents();
}
