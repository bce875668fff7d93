// The small drawing surface the map view draws through. One implementation wraps a
// QPainter (screen picture and printer page, PainterSurface.h); TRecordingSurface
// (RecordingSurface.h) keeps every call so tests can assert exact device coordinates.
//
// Coordinates are device pixels (x to the right, y downwards). A surface keeps one pen,
// one brush style and one font colour; the font itself is whatever its owner gave it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

// An opaque RGB colour.
struct TColor {
  std::uint8_t R = 0, G = 0, B = 0;
  friend constexpr bool operator==(TColor, TColor) = default;
};

inline constexpr TColor clBlack{0, 0, 0};
inline constexpr TColor clWhite{255, 255, 255};
inline constexpr TColor clSilver{192, 192, 192};
inline constexpr TColor clGreen{0, 128, 0};
inline constexpr TColor clBlue{0, 0, 255};
inline constexpr TColor clRed{255, 0, 0};

// pmCopy paints the pen colour; pmXor combines it with the pixels underneath by
// exclusive-or, so drawing the same shape twice restores them.
enum class TPenMode { pmCopy, pmXor };
enum class TPenStyle { psSolid, psDot };
// bsClear: rectangles are not filled and text has no background box.
enum class TBrushStyle { bsSolid, bsClear };

struct TDevicePoint {
  int X = 0, Y = 0;
  friend constexpr bool operator==(TDevicePoint, TDevicePoint) = default;
};

// Left and Top are inside, Right and Bottom one past the last pixel.
struct TDeviceRect {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
  int Width() const { return Right - Left; }
  int Height() const { return Bottom - Top; }
  friend constexpr bool operator==(TDeviceRect, TDeviceRect) = default;
};

class TDrawSurface {
 public:
  virtual ~TDrawSurface() = default;

  virtual void SetPenColor(TColor C) = 0;
  virtual TColor PenColor() const = 0;
  virtual void SetPenMode(TPenMode M) = 0;
  // Width in device pixels; 1 is the thinnest line the device draws.
  virtual void SetPenWidth(int W) = 0;
  virtual void SetPenStyle(TPenStyle S) = 0;
  virtual void SetBrushStyle(TBrushStyle S) = 0;
  // Colour of TextOut; the map view also draws its decoration lines in it.
  virtual TColor FontColor() const = 0;
  virtual void SetFontColor(TColor C) = 0;

  // The current position for LineTo.
  virtual void MoveTo(int X, int Y) = 0;
  // Draws from the current position to (X, Y) without the pixel at (X, Y), then moves
  // there. Leaving the end pixel out makes a closed outline set every pixel once.
  virtual void LineTo(int X, int Y) = 0;
  // Outline with the pen covering Left..Right-1 and Top..Bottom-1; filled with the
  // background unless the brush style is bsClear.
  virtual void Rectangle(int Left, int Top, int Right, int Bottom) = 0;
  // Text (UTF-8) whose top-left corner is at (X, Y), in the font colour.
  virtual void TextOut(int X, int Y, const std::string& Text) = 0;
  virtual int TextWidth(const std::string& Text) = 0;
  virtual int TextHeight(const std::string& Text) = 0;

  // Puts a Width x Height block of 0xAARRGGBB pixels (row by row from the top) into
  // Target, scaled when the sizes differ. Alpha is 255 (the pixel is drawn) or 0 (with
  // colour 0: the surface keeps what it has there). Surfaces that cannot show pictures
  // skip them.
  virtual void DrawPixels(const TDeviceRect& /*Target*/, int /*Width*/, int /*Height*/,
                          const std::uint32_t* /*Argb*/) {}

  // Logical resolution: 96 on a usual screen, the printer's resolution on paper.
  virtual int PixelsPerInchX() const = 0;
  virtual int PixelsPerInchY() const = 0;

  // A surface for another thread, drawing lines (MoveTo and LineTo only) in this
  // surface's current pen into the same picture; null when this surface cannot share
  // its drawing, and then the caller draws here. The pen must not change while forks
  // draw, and this surface is not used until they are joined.
  virtual std::unique_ptr<TDrawSurface> Fork() { return nullptr; }
  // Completes a fork's drawing, on this surface's thread, after the fork's thread is
  // through with it. Within one pen in copy mode the order of lines does not show, so
  // lines drawn by forks set the same pixels as the same lines drawn here.
  virtual void Join(TDrawSurface& Fork) { (void)Fork; }
};
