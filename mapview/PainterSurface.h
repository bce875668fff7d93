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
//
// On a 32-bit image with no transform, clip or antialiasing (the screen picture), plain
// one-pixel lines in copy mode skip the painter: a one-step line sets its start pixel
// straight in the image's memory, and a short line sets the pixels the painter itself
// set for the same line when it was first met (lines with integer start points are the
// same pixels wherever they lie). A longer line is stepped out here as the painter steps
// its aliased one-pixel lines (fixed point, one pixel along the longer axis at a time),
// which a test holds to the painter's pixels in every direction. Only lines near the
// image's border go to the painter. The pixels are the painter's, at a fraction of its
// cost per line.
//
// That stepping was taken from Qt 6.4's raster engine, which may step otherwise in
// another version: before the first surface writes directly, probe lines are drawn both
// ways (stepped here and by the painter) and, on any difference, every line goes through
// the painter for the rest of the run (TDirectPixels::CheckStepping).
#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QLineF>
#include <QPoint>
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "DrawSurface.h"

class QPainter;
struct TPainterTextTable;

// One-pixel lines of one colour written straight into a 32-bit image's memory.
struct TDirectPixels {
  // A pixel of a line's pattern, relative to its start pixel.
  struct TPatternPixel {
    std::int8_t X, Y;
  };
  // The longest line, along either axis, whose pixels are written directly.
  static constexpr int Reach = 16;

  std::uint32_t* Bits = nullptr;
  std::ptrdiff_t Stride = 0;  // in pixels
  int Width = 0, Height = 0;
  std::uint32_t Pixel = 0;

  // Sets the pixels of the line from (X0, Y0) to (X, Y), end pixel left out; false when
  // the line must go to the painter (too long, or too near the image's border). Pixels
  // are stored as atomics so that threads drawing into one picture at once are sound.
  bool Line(int X0, int Y0, int X, int Y) const {
    // In 64 bits: the ends may lie anywhere in the device range.
    const long long DX = static_cast<long long>(X) - X0;
    const long long DY = static_cast<long long>(Y) - Y0;
    if (DX >= -1 && DX <= 1 && DY >= -1 && DY <= 1) {
      // One step sets its start pixel; no step sets nothing.
      if ((DX | DY) == 0) return true;
      if (static_cast<unsigned>(X0) >= static_cast<unsigned>(Width) ||
          static_cast<unsigned>(Y0) >= static_cast<unsigned>(Height))
        return false;
      Set(Bits + static_cast<std::ptrdiff_t>(Y0) * Stride + X0);
      return true;
    }
    if (DX < -Reach || DX > Reach || DY < -Reach || DY > Reach) return LongLine(X0, Y0, X, Y);
    // Every pattern lies within the box of its two ends.
    if (X0 < Reach || Y0 < Reach || X0 >= Width - Reach || Y0 >= Height - Reach) return false;
    std::uint32_t* Start = Bits + static_cast<std::ptrdiff_t>(Y0) * Stride + X0;
    for (const TPatternPixel& P : Pattern(static_cast<int>(DX), static_cast<int>(DY)))
      Set(Start + static_cast<std::ptrdiff_t>(P.Y) * Stride + P.X);
    return true;
  }
  // Forks of one surface write at once, and overlapping lines meet in a pixel: each
  // pixel is stored as an atomic (a plain store on this machine), so the writes are
  // defined whatever the order. A 32-bit image's pixels are aligned as that needs.
  void Set(std::uint32_t* P) const {
    static_assert(std::atomic_ref<std::uint32_t>::is_always_lock_free &&
                  std::atomic_ref<std::uint32_t>::required_alignment == alignof(std::uint32_t));
    std::atomic_ref<std::uint32_t>(*P).store(Pixel, std::memory_order_relaxed);
  }
  // A line longer than Reach: the painter's own stepping, worked out here (false near
  // the image's border, where the painter clips).
  bool LongLine(int X0, int Y0, int X, int Y) const;
  // The pixels the painter sets for a line from (0, 0) by (DX, DY), learnt from the
  // painter the first time the program meets that step.
  static const std::vector<TPatternPixel>& Pattern(int DX, int DY);

  // A way of stepping out long lines, as LongLine does.
  using TStepping = bool (*)(const TDirectPixels& Pixels, int X0, int Y0, int X, int Y);
  // Draws a few dozen probe lines in every direction, each from either end, with Stepping
  // (LongLine when null) and with the painter, and allows direct pixels from now on only
  // if every pixel agrees; returns whether they did. Tests pass a stepping of their own.
  static bool CheckStepping(TStepping Stepping = nullptr);
  // Whether direct pixels are allowed; the first call checks LongLine's stepping.
  static bool SteppingAgrees();
};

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
    if (FDirectPen && FDirect.Line(FPos.x(), FPos.y(), X, Y)) {
      FPos = {X, Y};
      return;
    }
    const double DX = static_cast<double>(X) - FPos.x();
    const double DY = static_cast<double>(Y) - FPos.y();
    if (DX >= -1 && DX <= 1 && DY >= -1 && DY <= 1) {
      // One step (the common case for a dense model): just the start pixel.
      if (DX != 0 || DY != 0) {
        if (FPointCount == FPoints.size()) Flush();
        FPoints[FPointCount++] = FPos;
      }
    } else {
      if (FCount == FBatch.size()) Flush();
      FBatch[FCount++] = PainterSegment(FPos.x(), FPos.y(), DX, DY);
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

  // Forks write their lines' pixels directly; what they cannot, Join draws here.
  std::unique_ptr<TDrawSurface> Fork() override;
  void Join(TDrawSurface& Fork) override;

  // Whether lines may be written straight into the image (true by default where the
  // painter allows it); false sends every line through the painter, as a reference.
  void SetDirectPixels(bool Allowed);
  bool DirectPixels() const { return FDirect.Bits != nullptr; }

  // The segment LineTo hands to the painter for a step of (DX, DY) from (X0, Y0), more
  // than one pixel long: one step back from the end along the major axis (exact there,
  // the minor coordinate on the same line).
  static QLineF PainterSegment(double X0, double Y0, double DX, double DY);

 private:
  void StateChanging();
  void ApplyPen();
  // The metrics of the painter's font as it stands, made once per font: labels ask for
  // them for every text.
  const QFontMetrics& Metrics();
  // The pen as it stands can be written directly.
  void UpdateDirectPen();
  QPainter& FPainter;
  int FPpiX, FPpiY;
  TColor FPenColor = clBlack;
  TPenMode FPenMode = TPenMode::pmCopy;
  int FPenWidth = 1;
  TPenStyle FPenStyle = TPenStyle::psSolid;
  TBrushStyle FBrushStyle = TBrushStyle::bsSolid;
  TColor FFontColor = clBlack;
  bool FPenApplied = false;
  bool FTextApplied = false;  // the painter holds the text pen and background of FTextKey
  std::pair<TColor, TBrushStyle> FTextKey;
  QFont FMetricsFont;
  std::optional<QFontMetrics> FMetrics;
  // The program's laid-out texts in FMetricsFont on the device's resolution (a
  // table never goes away), and the font's ascent before rounding.
  TPainterTextTable* FFontTexts = nullptr;
  double FAscent = 0;
  QPoint FPos;
  std::vector<QLineF> FBatch;  // fixed size, allocated once per surface
  size_t FCount = 0;
  std::vector<QPoint> FPoints;  // one-step lines: their start pixel only
  size_t FPointCount = 0;

  TDirectPixels FDirect;    // Bits null when lines may not be written directly
  bool FDirectPen = false;  // direct pixels and a plain one-pixel pen in copy mode
};
