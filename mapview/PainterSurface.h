// The drawing surface on a QPainter: the map view's picture (a QImage) on screen and the
// printer page. Owns nothing; the painter must stay active for the surface's lifetime.
//
// Lines are collected and handed to QPainter::drawLines in batches, so drawing a model
// costs no painter call and no pen change per segment; any state change, rectangle or
// text flushes the batch first, and so does the destructor.
//
// Pixels: QPainter's aliased lines include both end points. LineTo must leave out its
// end pixel, so each segment is handed over ending one step short along its major axis
// (on the same mathematical line), with a square cap that covers the start pixel. A step
// of one pixel is just its start pixel, collected with the others for drawPoints (the
// common case for a dense model at full view, and cheaper than a line).
#pragma once

#include <QLineF>
#include <QPoint>
#include <vector>

#include "DrawSurface.h"

class QPainter;

class TPainterSurface : public TDrawSurface {
 public:
  // PpiX, PpiY: the logical resolution to report; 0 takes the paint device's own. The
  // text is drawn in the painter's current font.
  explicit TPainterSurface(QPainter& Painter, int PpiX = 0, int PpiY = 0);
  ~TPainterSurface() override;
  TPainterSurface(const TPainterSurface&) = delete;
  TPainterSurface& operator=(const TPainterSurface&) = delete;

  // Hands the collected lines to the painter.
  void Flush();

  void SetPenColor(TColor C) override;
  TColor PenColor() const override { return FPenColor; }
  void SetPenMode(TPenMode M) override;
  void SetPenWidth(int W) override;
  void SetPenStyle(TPenStyle S) override;
  void SetBrushStyle(TBrushStyle S) override;
  TColor FontColor() const override { return FFontColor; }
  void SetFontColor(TColor C) override { FFontColor = C; }

  void MoveTo(int X, int Y) override { FPos = {X, Y}; }
  void LineTo(int X, int Y) override {
    // One step back from (X, Y) along the major axis: exact there, the minor coordinate
    // on the same line.
    const double DX = static_cast<double>(X) - FPos.x();
    const double DY = static_cast<double>(Y) - FPos.y();
    const double AX = DX < 0 ? -DX : DX, AY = DY < 0 ? -DY : DY;
    if (AX <= 1 && AY <= 1) {
      // One step (the common case for a dense model): just the start pixel.
      if (AX + AY > 0) {
        if (FPointCount == FPoints.size()) Flush();
        FPoints[FPointCount++] = FPos;
      }
    } else if (AX >= AY) {
      if (FCount == FBatch.size()) Flush();
      FBatch[FCount++] = QLineF(FPos.x(), FPos.y(), X - (DX < 0 ? -1.0 : 1.0), Y - DY / AX);
    } else if (AY > AX) {
      if (FCount == FBatch.size()) Flush();
      FBatch[FCount++] = QLineF(FPos.x(), FPos.y(), X - DX / AY, Y - (DY < 0 ? -1.0 : 1.0));
    }
    FPos = {X, Y};
  }
  void Rectangle(int Left, int Top, int Right, int Bottom) override;
  void TextOut(int X, int Y, const std::string& Text) override;
  int TextWidth(const std::string& Text) override;
  int TextHeight(const std::string& Text) override;
  void DrawPixels(const TDeviceRect& Target, int Width, int Height,
                  const std::uint32_t* Argb) override;

  int PixelsPerInchX() const override { return FPpiX; }
  int PixelsPerInchY() const override { return FPpiY; }

 private:
  void StateChanging();
  void ApplyPen();

  QPainter& FPainter;
  int FPpiX, FPpiY;
  TColor FPenColor = clBlack;
  TPenMode FPenMode = TPenMode::pmCopy;
  int FPenWidth = 1;
  TPenStyle FPenStyle = TPenStyle::psSolid;
  TBrushStyle FBrushStyle = TBrushStyle::bsSolid;
  TColor FFontColor = clBlack;
  bool FPenApplied = false;
  QPoint FPos;
  std::vector<QLineF> FBatch;  // fixed size, allocated once per surface
  size_t FCount = 0;
  std::vector<QPoint> FPoints;  // one-step lines: their start pixel only
  size_t FPointCount = 0;
};
