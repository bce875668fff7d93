// A drawing surface that draws nothing and keeps every drawing call with the pen state
// it was made with, so tests (of the map view and of its owners) can assert exact device
// coordinates. Text metrics are fixed and settable: CharWidth per character, LineHeight.
#pragma once

#include <string>
#include <vector>

#include "DrawSurface.h"

class TRecordingSurface : public TDrawSurface {
 public:
  // The pen as it was when a line or rectangle was drawn.
  struct TPen {
    TColor Color = clBlack;
    TPenMode Mode = TPenMode::pmCopy;
    int Width = 1;
    TPenStyle Style = TPenStyle::psSolid;
    friend bool operator==(const TPen&, const TPen&) = default;
  };
  struct TLine {
    int X1, Y1, X2, Y2;  // (X2, Y2) is the end pixel that is left out
    TPen Pen;
  };
  struct TRect {
    TDeviceRect R;
    TPen Pen;
    TBrushStyle Brush;
  };
  struct TText {
    int X, Y;
    std::string Text;
    TColor Color;
    TBrushStyle Brush;
  };
  struct TPixels {
    TDeviceRect Target;
    int Width, Height;
    std::vector<std::uint32_t> Argb;
  };
  enum class TOpKind { Line, Rect, Text, Pixels };

  explicit TRecordingSurface(int PpiX = 96, int PpiY = 96) : FPpiX(PpiX), FPpiY(PpiY) {}

  int CharWidth = 6;
  int LineHeight = 13;

  // Everything drawn so far, in drawing order within each kind; Ops() gives the order
  // across kinds as (kind, index into that kind's list).
  const std::vector<TLine>& Lines() const { return FLines; }
  const std::vector<TRect>& Rects() const { return FRects; }
  const std::vector<TText>& Texts() const { return FTexts; }
  const std::vector<TPixels>& PixelBlocks() const { return FPixels; }
  const std::vector<std::pair<TOpKind, size_t>>& Ops() const { return FOps; }
  void Clear();

  const TPen& Pen() const { return FPen; }
  TBrushStyle BrushStyle() const { return FBrush; }
  TDevicePoint PenPos() const { return FPos; }

  void SetPenColor(TColor C) override { FPen.Color = C; }
  TColor PenColor() const override { return FPen.Color; }
  void SetPenMode(TPenMode M) override { FPen.Mode = M; }
  void SetPenWidth(int W) override { FPen.Width = W; }
  void SetPenStyle(TPenStyle S) override { FPen.Style = S; }
  void SetBrushStyle(TBrushStyle S) override { FBrush = S; }
  TColor FontColor() const override { return FFontColor; }
  void SetFontColor(TColor C) override { FFontColor = C; }

  void MoveTo(int X, int Y) override { FPos = {X, Y}; }
  void LineTo(int X, int Y) override;
  void Rectangle(int Left, int Top, int Right, int Bottom) override;
  void TextOut(int X, int Y, const std::string& Text) override;
  int TextWidth(const std::string& Text) override;
  int TextHeight(const std::string&) override { return LineHeight; }
  void DrawPixels(const TDeviceRect& Target, int Width, int Height,
                  const std::uint32_t* Argb) override;

  int PixelsPerInchX() const override { return FPpiX; }
  int PixelsPerInchY() const override { return FPpiY; }

 private:
  int FPpiX, FPpiY;
  TPen FPen;
  TBrushStyle FBrush = TBrushStyle::bsSolid;
  TColor FFontColor = clBlack;
  TDevicePoint FPos;
  std::vector<TLine> FLines;
  std::vector<TRect> FRects;
  std::vector<TText> FTexts;
  std::vector<TPixels> FPixels;
  std::vector<std::pair<TOpKind, size_t>> FOps;
};
