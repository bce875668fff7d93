/*
 * Each drawing call adds its data to its kind's list and an entry to FOps, which keeps the order
 * across kinds.
 */
#include "RecordingSurface.h"

// Pen, brush, font colour and position stay as they were.
void TRecordingSurface::Clear() {
  FLines.clear();
  FRects.clear();
  FTexts.clear();
  FPixels.clear();
  FOps.clear();
}

void TRecordingSurface::LineTo(int X, int Y) {
  // Taken before the push, the size is the new line's index: 0 for the first.
  FOps.emplace_back(TOpKind::Line, FLines.size());
  FLines.push_back({FPos.X, FPos.Y, X, Y, FPen});
  FPos = {X, Y};
}

void TRecordingSurface::Rectangle(int Left, int Top, int Right, int Bottom) {
  FOps.emplace_back(TOpKind::Rect, FRects.size());
  FRects.push_back({{Left, Top, Right, Bottom}, FPen, FBrush});
}

void TRecordingSurface::TextOut(int X, int Y, const std::string& Text) {
  FOps.emplace_back(TOpKind::Text, FTexts.size());
  FTexts.push_back({X, Y, Text, FFontColor, FBrush});
}

// Counts bytes: a two-byte UTF-8 character measures 12 at the default CharWidth.
int TRecordingSurface::TextWidth(const std::string& Text) {
  return CharWidth * static_cast<int>(Text.size());
}

void TRecordingSurface::DrawPixels(const TDeviceRect& Target, int Width, int Height,
                                   const std::uint32_t* Argb) {
  FOps.emplace_back(TOpKind::Pixels, FPixels.size());
  // An empty or negative size is still recorded, with no pixels; widening before multiplying
  // avoids int overflow.
  const size_t N = Width > 0 && Height > 0 ? size_t(Width) * size_t(Height) : 0;
  FPixels.push_back({Target, Width, Height, std::vector<std::uint32_t>(Argb, Argb + N)});
}
