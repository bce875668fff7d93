// TMapViewCore: everything the map view knows and computes, without Qt. It shows a
// rectangular part of a world plane (X east to the right, Y north upwards) in a client
// area of device pixels (y downwards): zoom and its limits, the 20-entry zoom history,
// the transform both ways, the two scroll positions, mouse zoom box and pan, clipped
// world drawing for the owner, the scale bar and aspect marker, and the printed page.
//
// TMapView (MapView.h) is this class inside a Qt widget; everything below is its public
// API as well. Tests drive the core directly through a subclass that overrides the Do...
// hooks and paints onto a TRecordingSurface.
//
// How an owner uses it:
//   View.SetExtents(MinX, MaxX, MinY, MaxY);           // after loading data
//   View.SetView(true, View.TotalLeft(), View.TotalBottom(), 1);  // show everything
//   View.ClearHistory();
//   View.OnPaint = [&] {                                // runs on every drawing
//     View.DrawCanvas()->SetPenColor(clGreen);
//     View.DrawLine(X1, Y1, X2, Y2);                    // clipped to the visible window
//   };
//   View.OnViewChanged = [&] { btnPrev->setEnabled(View.CanZoomPrevious()); };
//   View.SetZoom(View.Zoom() * 2);                      // zoom in about the centre
//   View.Repaint();                                     // after the content changed
//
// Everything runs on the user-interface thread. SetView and scroll requests repaint
// synchronously, so OnPaint and OnViewChanged run inside them; handlers must not start
// another SetView. Failures are exceptions (EMapViewError) thrown before any state
// changes; the viewer reports them through its standard error box.
#pragma once

#include <array>
#include <functional>
#include <string>

#include "Baseobj.h"
#include "DrawSurface.h"
#include "MapTypes.h"

class EMapViewError : public Exception {
  using Exception::Exception;
};

// One earlier view: lower-left corner of the visible window and the zoom factor.
struct TViewHistoryEntry {
  double Left = 0, Bottom = 0, Zoom = 0;
};

// What Print needs to know of the printer besides the page surface.
struct TPrintPageInfo {
  int PageWidth = 0, PageHeight = 0;  // printable area, device pixels
  // Whether the printer reported the unprintable strip at the left and top (the
  // offset of the printable area) and the whole paper size, in device pixels.
  bool HasPhysical = false;
  int OffsetX = 0, OffsetY = 0;
  int PaperWidth = 0, PaperHeight = 0;
};

// The scale bar's length for a target length T (display units): 1, 2 or 5 times the
// power of ten nearest to T. Only positive finite T has one; others give 0.
double ScaleBarLength(double T);
// L in the general format with at most 10 significant digits (fixed notation from
// 0.00001 up to 10 integer digits, otherwise like 5E-6), cut to 10 characters; the
// decimal separator is the current one (Utils.h).
std::string FormatScaleLength(double L);

class TMapViewCore {
 public:
  TMapViewCore();
  virtual ~TMapViewCore() = default;
  TMapViewCore(const TMapViewCore&) = delete;
  TMapViewCore& operator=(const TMapViewCore&) = delete;

  // ---- Extents and view -------------------------------------------------------------

  // Sets the world extents of the content (default 0..100 both ways) and, when any
  // value differs, recalculates the total area. Nothing is repainted and no event fires:
  // follow it with SetView.
  void SetExtents(double MinX, double MaxX, double MinY, double MaxY);
  double ExtentMinX() const { return FExtentMinX; }
  double ExtentMaxX() const { return FExtentMaxX; }
  double ExtentMinY() const { return FExtentMinY; }
  double ExtentMaxY() const { return FExtentMaxY; }

  // Places the visible window with its lower-left corner at (Left, Bottom) and the zoom
  // factor Zoom (clamped to MinZoom..MaxZoom); a window outside the total area is moved
  // to its nearest end, and at Zoom 1 the window is exactly the total area. With
  // SaveHistory the view shown so far goes onto the history first. Repaints at once,
  // then fires OnViewChanged.
  void SetView(bool SaveHistory, double Left, double Bottom, double Zoom);
  // SetView centred on a world point.
  void ZoomAbout(bool SaveHistory, double CentreX, double CentreY, double Zoom);
  // Fits a world rectangle into the view, centred. A rectangle without width or height
  // throws EMapViewError and leaves the view as it was.
  void ZoomToRect(bool SaveHistory, double MinX, double MaxX, double MinY, double MaxY);

  // Zoom factor relative to the total area: 1 shows it all, 2 half its width.
  double Zoom() const { return FZoom; }
  // Zooms about the centre of the visible window, saving history.
  void SetZoom(double Z);
  // The highest zoom factor, TotalWidth / MinZoomDist as of the last recalculation.
  double MaxZoom() const { return FMaxZoom; }
  double ClampZoom(double Z) const;

  // The total area: the extents fitted to the client's shape and enlarged by Border;
  // it is what the scroll bars span. Show all of it with SetView(true, TotalLeft(),
  // TotalBottom(), 1).
  double TotalLeft() const { return FTotalLeft; }
  double TotalBottom() const { return FTotalBottom; }
  double TotalWidth() const { return FTotalWidth; }
  double TotalHeight() const { return FTotalHeight; }

  // The visible window in world coordinates: draw only what meets it.
  double ViewLeft() const { return FViewLeft; }
  double ViewBottom() const { return FViewBottom; }
  double ViewRight() const { return FViewRight; }
  double ViewTop() const { return FViewTop; }
  double ViewWidth() const { return FViewWidth; }
  double ViewHeight() const { return FViewHeight; }

  // ---- Zoom history (20 entries, oldest first) --------------------------------------

  // Restores the last saved view; false (and nothing happens) when there is none.
  bool ZoomPrevious();
  bool CanZoomPrevious() const { return FHistoryCount > 0; }
  void ClearHistory() { FHistoryCount = 0; }
  static constexpr int kHistoryCapacity = 20;
  int HistoryCount() const { return FHistoryCount; }
  const TViewHistoryEntry& History(int I) const { return FHistory.at(I); }

  // ---- Transform (device values are pixels of DrawRect) -----------------------------

  int WorldToDeviceX(double X) const;
  int WorldToDeviceY(double Y) const;
  // A world distance along X in pixels.
  int WorldToDeviceLength(double D) const;
  double DeviceToWorldX(int X) const;
  double DeviceToWorldY(int Y) const;

  // ---- Drawing, for the owner inside OnPaint ----------------------------------------

  // The surface being drawn on: the view's picture on screen, the page while printing.
  // Set its pen colour before DrawLine/DrawCross. Null outside a paint or print.
  TDrawSurface* DrawCanvas() const { return FDrawCanvas; }
  // Whether the drawing under way is a printed page (PrintPage), not the screen.
  bool Printing() const { return FPrinting; }
  // Where the view draws: the client rectangle on screen, the map area while printing.
  const TDeviceRect& DrawRect() const { return FDrawRect; }
  int DrawWidth() const { return FDrawRect.Width(); }
  int DrawHeight() const { return FDrawRect.Height(); }

  // Draws a world segment with the current pen, clipped to the visible window; false
  // (nothing drawn) when it lies wholly on the far side of one window edge.
  bool DrawLine(double X1, double Y1, double X2, double Y2) {
    return DrawLineOn(*FDrawCanvas, X1, Y1, X2, Y2);
  }
  // DrawLine on a fork of DrawCanvas (TDrawSurface::Fork), from any thread.
  bool DrawLineOn(TDrawSurface& Surface, double X1, double Y1, double X2, double Y2) const;
  // The device point where DrawLineOn puts an end of a segment that lies strictly inside
  // the visible window (and so is drawn unclipped from end to end): false for a point
  // that is not strictly inside, and for every point of a view so wide that DrawLineOn
  // works its ends out the long way. A segment between two such points is drawn as
  // MoveTo of one and LineTo of the other.
  bool InsideToDevice(double X, double Y, int& DX, int& DY) const;
  // Draws an upright cross of CrossSize at a world point; false (nothing drawn) unless
  // the point is strictly inside the visible window.
  bool DrawCross(double X, double Y);

  // ---- Events -----------------------------------------------------------------------

  // Once per drawing of the view (screen and printed page), after the pen has been set
  // to copy mode, width 1, solid, and before the scale bar and aspect marker.
  std::function<void()> OnPaint;
  // After every SetView (and so every zoom, ZoomPrevious, YAspect change, resize, mouse
  // zoom and pan) and after a scroll request that moved a bar.
  std::function<void()> OnViewChanged;
  // The owner's mouse events, with client coordinates (negative or beyond the client
  // size while a button is held outside). They fire before the view zooms or pans.
  std::function<void(TMouseButton, TShiftState, int X, int Y)> OnMouseDown;
  std::function<void(TShiftState, int X, int Y)> OnMouseMove;
  std::function<void(TMouseButton, TShiftState, int X, int Y)> OnMouseUp;
  // A left press and release inside the client; a double click.
  std::function<void()> OnClick;
  std::function<void()> OnDblClick;

  // ---- Settings ---------------------------------------------------------------------

  double MinZoom() const { return FMinZoom; }
  void SetMinZoom(double V) { FMinZoom = V; }
  // Smallest visible world width; defines MaxZoom at the next recalculation.
  double MinZoomDist() const { return FMinZoomDist; }
  void SetMinZoomDist(double V) { FMinZoomDist = V; }
  // Fraction by which the fitted extents are enlarged to form the total area.
  double Border() const { return FBorder; }
  void SetBorder(double V) { FBorder = V; }
  // Vertical exaggeration: one unit in Y covers YAspect times the pixels of one unit in
  // X. 0 is stored as 1; the view is placed again (no history).
  double YAspect() const { return FYAspect; }
  void SetYAspect(double V);
  // Size of a point cross in 1/96 inch.
  int CrossSize() const { return FCrossSize; }
  void SetCrossSize(int V) { FCrossSize = V; }
  // Stored only; nothing draws with it.
  int DumbellSize() const { return FDumbellSize; }
  void SetDumbellSize(int V) { FDumbellSize = V; }
  // Smallest zoom-box width in pixels that zooms.
  int MinZoomSize() const { return FMinZoomSize; }
  void SetMinZoomSize(int V) { FMinZoomSize = V; }
  // Print margins from the paper edges in 1/25 inch.
  int MarginLeft() const { return FMarginLeft; }
  int MarginTop() const { return FMarginTop; }
  int MarginRight() const { return FMarginRight; }
  int MarginBottom() const { return FMarginBottom; }
  void SetMargins(int Left, int Top, int Right, int Bottom);
  // The scale bar aims at 1/BarFraction of the visible width, the aspect marker's leg is
  // 1/BarFraction of the drawing width. Values below 1 throw EMapViewError.
  int BarFraction() const { return FBarFraction; }
  void SetBarFraction(int V);
  // Factor from world units to the units written on the scale bar.
  double DisplayConversion() const { return FDisplayConversion; }
  void SetDisplayConversion(double V) { FDisplayConversion = V; }
  // Texts printed under the map frame: left-aligned, centred, right-aligned.
  std::string LeftCaption, MiddleCaption, RightCaption;
  // moMouseZoom, moShowScale, moShowAspect. Without moMouseZoom the mouse mode becomes
  // mmNone; a change of the two display options repaints at once.
  TMapViewOptions Options() const { return FOptions; }
  void SetOptions(TMapViewOptions O);
  // Background of the view (also the rubber band's exclusive-or colour).
  TColor Color() const { return FColor; }
  void SetColor(TColor C);
  // Colour of the decoration texts and lines.
  TColor FontColor() const { return FFontColor; }
  void SetFontColor(TColor C);

  // ---- Mouse ------------------------------------------------------------------------

  // What a left-button drag does. Ignored unless moMouseZoom is in Options. mmPan shows
  // the pan-hand cursor.
  TMapMouseMode MouseMode() const { return FMouseMode; }
  void SetMouseMode(TMapMouseMode M);
  // The drag in progress (mmNone when idle), where it began, and its current end after
  // the zoom box's shape rule.
  TMapMouseMode DragMode() const { return FDragMode; }
  TDevicePoint DragStart() const { return FDragStart; }
  TDevicePoint DragEnd() const { return FDragEnd; }
  bool PanCursor() const { return FMouseMode == mmPan; }

  // ---- For the host widget ----------------------------------------------------------

  // Mouse messages, client coordinates; Shift is the state with the event (after the
  // release for MouseUp). IsClick: a left press and release inside the client.
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
  void MouseMove(TShiftState Shift, int X, int Y);
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y, bool IsClick);
  // A scroll-bar request; ThumbPos is used by srThumbPosition. True if the bar moved (the
  // view then repainted and OnViewChanged fired).
  bool HandleScroll(TScrollBarKind Bar, TScrollRequest Request, int ThumbPos = 0);
  int ScrollPos(TScrollBarKind Bar) const;
  // The steps of HandleScroll at the current zoom.
  int ScrollPageStep() const;
  int ScrollLineStep() const;
  // The client area got a new size: keeps the centre of the window and the zoom. A
  // zero width or height is stored and everything else waits for a real size.
  void Resize(int ClientWidth, int ClientHeight);
  int ClientWidth() const { return FClientWidth; }
  int ClientHeight() const { return FClientHeight; }
  bool HasClientSize() const { return FClientWidth > 0 && FClientHeight > 0; }
  // Repaints now through DoRepaint.
  void Repaint() { DoRepaint(); }
  // One paint on the view's own surface: DrawCanvas and DrawRect become the surface and
  // the client rectangle, the window is taken from the scroll positions, the owner and
  // the decorations draw, and a drag's rubber band is drawn again. Skipped without a
  // client size.
  // PixelRatio: device pixels per client pixel of the surface (a high-density screen).
  // While it paints, DrawRect covers the client area in device pixels (DeviceExtent of
  // each side), so the owner's world drawing lands on device pixels; afterwards DrawRect
  // and the transform are the client's again, as everything else sees them.
  void Paint(TDrawSurface& Own, double PixelRatio = 1);
  // Draws the rubber band of the drag in progress by exclusive-or; drawing it twice
  // restores the picture. PixelRatio as for Paint: the band's client points are placed
  // on the device pixels they cover.
  void DrawDragShape(TDrawSurface& Own, double PixelRatio = 1) const;
  // Device pixels per client pixel of the paint under way: the PixelRatio given to
  // Paint, 1 on paper and outside a paint. Sizes that are meant in screen pixels (not
  // in inches, which the surface's resolution already scales) are multiplied by it.
  double PaintScale() const { return FPaintScale; }
  // Device pixels that cover Client client pixels at Ratio: the picture's side.
  static int DeviceExtent(int Client, double Ratio);
  // The printed page: the map area, frame, captions, then the same drawing as on screen,
  // on Page. DrawCanvas and DrawRect are restored on every path. The host begins and
  // ends the document around it. Throws EMapViewError without a client size.
  void PrintPage(TDrawSurface& Page, const TPrintPageInfo& Info);
  // The map area PrintPage uses on Page (captions measured on Page).
  TDeviceRect PrintArea(TDrawSurface& Page, const TPrintPageInfo& Info) const;

 protected:
  // Hooks for the host; the defaults do nothing.
  // Repaint now: the host calls Paint with its own surface (when it can be seen).
  virtual void DoRepaint() {}
  // A scroll position changed; the host shows it.
  virtual void DoScrollPosChanged(TScrollBarKind) {}
  // Resizing gives both bars the range 0..kScrollMax without redrawing them, which makes
  // them present whatever the host's own scroll-bar setting says.
  virtual void DoScrollRangeSet() {}
  // The host draws the rubber band on its own surface with DrawDragShape.
  virtual void DoDrawDragShape() {}
  // PanCursor() changed meaning, or a drag began or ended (capture).
  virtual void DoCursorChanged() {}
  virtual void DoCaptureMouse(bool) {}

 private:
  struct TTotals {
    double Left, Bottom, Width, Height, MaxZoom;
  };
  TTotals ComputeTotals(double Zoom) const;
  void ApplyTotals(const TTotals& T, double Zoom);
  void Recalculate();
  void PushHistory(double Left, double Bottom, double Zoom);
  int ScrollFromWorld(double Range, double Offset) const;
  void SetScrollPos(TScrollBarKind Bar, int Pos);
  void UpdateViewFromScroll();
  void ViewChanged();
  void DrawContents();
  TDeviceRect DrawScaleBar(TDrawSurface& S);
  TDeviceRect DrawAspectMarker(TDrawSurface& S, const TDeviceRect& Below);
  void PrepareDecorationSurface(TDrawSurface& S) const;

  double FExtentMinX = 0, FExtentMinY = 0, FExtentMaxX = 100, FExtentMaxY = 100;
  double FYAspect = 1;
  double FBorder = 0.1;
  double FZoom = 1;
  double FMinZoom = 0.001;
  double FMinZoomDist = 0.001;
  double FMaxZoom = 1;
  double FTotalLeft = 0, FTotalBottom = 0, FTotalWidth = 0, FTotalHeight = 0;
  double FViewLeft = 0, FViewBottom = 0, FViewRight = 0, FViewTop = 0;
  double FViewWidth = 0, FViewHeight = 0;
  std::array<TViewHistoryEntry, kHistoryCapacity> FHistory{};
  int FHistoryCount = 0;
  int FHScrollPos = 0, FVScrollPos = 0;
  int FClientWidth = 0, FClientHeight = 0;
  TDeviceRect FDrawRect{0, 0, 100, 100};
  TDrawSurface* FDrawCanvas = nullptr;
  bool FPrinting = false;
  double FPaintScale = 1;

  int FCrossSize = 6;
  int FDumbellSize = 10;
  int FMinZoomSize = 10;
  int FMarginLeft = 25, FMarginTop = 25, FMarginRight = 25, FMarginBottom = 25;
  int FBarFraction = 10;
  double FDisplayConversion = 1;
  TMapViewOptions FOptions = moMouseZoom;
  TColor FColor = clWhite;
  TColor FFontColor = clBlack;

  TMapMouseMode FMouseMode = mmZoom;
  TMapMouseMode FDragMode = mmNone;
  TDevicePoint FDragStart, FDragEnd;
};

// ---- Inline transform: it runs for every line the owner draws -------------------------

namespace mapview_detail {
// Nearest integer, halves to the even neighbour, for |V| < 2^51 (larger values are
// integral already): adding 1.5 * 2^52 leaves no fraction bits, so the FPU's default
// rounding does the work without a library call.
inline double RoundHalfEven(double V) {
  constexpr double Magic = 6755399441055744.0;
  if (V < 2251799813685248.0 && V > -2251799813685248.0) return (V + Magic) - Magic;
  return V;
}
// (A - B) * Pixels / Span as that expression gives it with an unbounded exponent: near
// the largest double the difference or the product overflows although the quotient is a
// modest number of pixels. Used once the plain expression has come out infinite or NaN.
double ScaledOffsetWide(double A, double B, double Pixels, double Span);
inline double ScaledOffset(double A, double B, double Pixels, double Span) {
  const double R = (A - B) * Pixels / Span;
  return R - R == 0 ? R : ScaledOffsetWide(A, B, Pixels, Span);
}
// Device values are 32-bit; far-off world points saturate instead of overflowing.
inline int SaturateToInt(double V) {
  if (V >= 2147483647.0) return 2147483647;
  if (V <= -2147483648.0) return -2147483647 - 1;
  if (V != V) return 0;
  return static_cast<int>(V);
}
}  // namespace mapview_detail

inline int TMapViewCore::WorldToDeviceX(double X) const {
  using namespace mapview_detail;
  return SaturateToInt(FDrawRect.Left +
                       RoundHalfEven(ScaledOffset(X, FViewLeft, FDrawRect.Width(), FViewWidth)));
}

inline bool TMapViewCore::InsideToDevice(double X, double Y, int& DX, int& DY) const {
  using namespace mapview_detail;
  if (!(X > FViewLeft && X < FViewRight && Y > FViewBottom && Y < FViewTop) || FViewWidth > 1e290 ||
      FViewHeight > 1e290)
    return false;
  // DrawLineOn's lanes, one at a time: the same operations in the same order.
  const double X1 = (X - FViewLeft) * static_cast<double>(FDrawRect.Width()) / FViewWidth;
  const double Y1 = (Y - FViewBottom) * static_cast<double>(FDrawRect.Height()) / FViewHeight;
  DX = SaturateToInt(FDrawRect.Left + RoundHalfEven(X1));
  DY = SaturateToInt(FDrawRect.Bottom - RoundHalfEven(Y1));
  return true;
}

inline int TMapViewCore::WorldToDeviceY(double Y) const {
  using namespace mapview_detail;
  return SaturateToInt(FDrawRect.Bottom - RoundHalfEven(ScaledOffset(
                                              Y, FViewBottom, FDrawRect.Height(), FViewHeight)));
}

inline int TMapViewCore::WorldToDeviceLength(double D) const {
  using namespace mapview_detail;
  return SaturateToInt(RoundHalfEven(ScaledOffset(D, 0, FDrawRect.Width(), FViewWidth)));
}

inline double TMapViewCore::DeviceToWorldX(int X) const {
  return mapview_detail::ScaledOffset(X, FDrawRect.Left, FViewWidth, FDrawRect.Width()) + FViewLeft;
}

inline double TMapViewCore::DeviceToWorldY(int Y) const {
  return mapview_detail::ScaledOffset(FDrawRect.Bottom, Y, FViewHeight, FDrawRect.Height()) +
         FViewBottom;
}
