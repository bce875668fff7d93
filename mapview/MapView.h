// TMapView: the map control. A Qt widget (TKelvaneCustomControl) around TMapViewCore,
// whose public API (MapViewCore.h) it offers as its own: extents, zoom and history,
// transform, DrawLine/DrawCross, OnPaint/OnViewChanged/mouse events, MouseMode, scale
// bar and aspect marker options, captions. This class adds the screen and the printer.
//
// Screen: the map picture is kept in a QImage of the client size in device pixels, with
// the screen's device pixel ratio (1.5 or 2 on high-density screens), so lines are one
// device pixel wide and nothing is scaled when it is shown. SetView, scroll requests,
// option changes and Repaint() draw it at once (OnPaint runs inside them, with DrawRect
// in device pixels: TMapViewCore::Paint); the widget shows it at its next paint event.
// Invalidate() defers the drawing to that paint event. Mouse positions, the transform
// outside a paint and printing stay in client pixels. The rubber band of a mouse drag is
// drawn on the picture by exclusive-or with a dotted pen and is drawn again after every
// repaint.
//
// Scroll bars: both are present with the range 0..1,000,000 once the view has a size.
// Arrows and the groove step by the view's line and page steps, the ends jump, and a
// dragged thumb moves the view only when it is released. The wheel does nothing, unless
// the owner turns on desktop navigation (SetDesktopNavigation): then the wheel zooms
// about the pointer, a middle-button drag pans in any mouse mode, and the arrow keys pan
// and Home shows the whole area while the view has the focus (MapNavigator.h).
//
// Mouse: left-button drags zoom into a box (mmZoom) or pan (mmPan, hand cursor); the
// mouse stays grabbed while a button is held, so positions beyond the edges arrive
// negative or beyond the size. The owner's mouse events fire first (MapViewCore.h).
//
// Errors (EMapViewError, or whatever an owner's handler throws) propagate out of the
// calls and event handlers; the application reports them at its event-loop boundary.
#pragma once

#include <QCursor>
#include <QImage>

#include "Kelbase.h"
#include "MapNavigator.h"
#include "MapViewCore.h"

class QPrinter;

class TMapView : public TKelvaneCustomControl, public TMapViewCore {
  Q_OBJECT

 public:
  explicit TMapView(QWidget* Parent = nullptr);

  // Prints the view as it is on screen on one page of Printer, which the caller has set
  // up (printer, page size, or a PDF file). The job is titled with the application's
  // display name; margins (1/25 inch from the paper edges) allow for the printer's
  // unprintable strip; the caption line goes under the framed map, which keeps the
  // client area's proportions; then the same drawing as on screen (OnPaint, scale bar,
  // aspect marker) at the printer's resolution, in the view's font. Throws
  // EMapViewError when the view has no size or the printer cannot start; DrawCanvas and
  // DrawRect are back to the screen afterwards in every case.
  void Print(QPrinter& Printer);

  // The picture is drawn again (OnPaint runs) at the next paint event.
  void Invalidate();
  // Until the next paint event, every request to draw only invalidates: a burst of view
  // changes and resizes (a model shown while the window settles at its size) draws once.
  void DeferDrawing() { FDeferDrawing = true; }

  // The picture as last drawn, band included (for tests and screenshots): device pixels,
  // with the screen's device pixel ratio.
  const QImage& Picture() const { return FPicture; }
  // Whether the picture's lines may be written straight into its memory (the default);
  // false draws every line through the painter, the reference that tests and
  // benchmarks compare with.
  void SetDirectPixels(bool Allowed) { FDirectPixels = Allowed; }
  // The 32 x 32 hand shown in pan mode: black outline, white fill, an inverting cross
  // whose centre (2, 2) is the hot spot.
  static QCursor MakePanHandCursor();

  // Wheel zoom, middle-button pan and key panning; off by default.
  bool DesktopNavigation() const { return FDesktopNavigation; }
  void SetDesktopNavigation(bool On) { FDesktopNavigation = On; }
  TMapNavigator& Navigator() { return FNavigator; }

 protected:
  void paintEvent(QPaintEvent* E) override;
  void resizeEvent(QResizeEvent* E) override;
  void changeEvent(QEvent* E) override;
  void mousePressEvent(QMouseEvent* E) override;
  void mouseMoveEvent(QMouseEvent* E) override;
  void mouseReleaseEvent(QMouseEvent* E) override;
  void mouseDoubleClickEvent(QMouseEvent* E) override;
  void wheelEvent(QWheelEvent* E) override;
  void keyPressEvent(QKeyEvent* E) override;

  void DoRepaint() override;
  void DoScrollPosChanged(TScrollBarKind Bar) override;
  void DoScrollRangeSet() override;
  void DoDrawDragShape() override;
  void DoCursorChanged() override;

 private:
  void ScrollBarAction(TScrollBarKind Bar, int Action);
  void RenderPicture();
  // The screen's device pixels per client pixel, the picture's size in them, a
  // resolution scaled to them, and the view's font for the picture.
  qreal PixelRatio() const;
  QSize DevicePictureSize() const;
  int DevicePpi(int LogicalDpi) const;
  QFont PictureFont() const;

  QImage FPicture;
  bool FPictureValid = false;
  bool FDeferDrawing = false;
  bool FDirectPixels = true;
  bool FLeftPressed = false;  // a left press in the view that a release may make a click
  QCursor FPanHand;
  bool FDesktopNavigation = false;
  TMapNavigator FNavigator{*this};
};
