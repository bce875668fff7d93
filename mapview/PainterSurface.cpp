#include "PainterSurface.h"

#include <QFontMetrics>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QPen>

namespace {
QColor ToQColor(TColor C) { return QColor(C.R, C.G, C.B); }
}  // namespace

TPainterSurface::TPainterSurface(QPainter& Painter, int PpiX, int PpiY)
    : FPainter(Painter),
      FPpiX(PpiX > 0 ? PpiX : Painter.device()->logicalDpiX()),
      FPpiY(PpiY > 0 ? PpiY : Painter.device()->logicalDpiY()),
      FBatch(4096),
      FPoints(4096) {}

TPainterSurface::~TPainterSurface() { Flush(); }

void TPainterSurface::ApplyPen() {
  if (FPenApplied) return;
  // Width 0 is Qt's one-pixel cosmetic pen, whatever the device's resolution.
  QPen Pen(ToQColor(FPenColor), FPenWidth > 1 ? FPenWidth : 0);
  Pen.setCapStyle(Qt::SquareCap);
  Pen.setJoinStyle(Qt::MiterJoin);
  if (FPenStyle == TPenStyle::psDot) Pen.setDashPattern({1, 1});
  FPainter.setPen(Pen);
  FPainter.setBrush(Qt::NoBrush);
  FPainter.setCompositionMode(FPenMode == TPenMode::pmXor ? QPainter::RasterOp_SourceXorDestination
                                                          : QPainter::CompositionMode_SourceOver);
  FPenApplied = true;
}

void TPainterSurface::Flush() {
  if (FCount == 0 && FPointCount == 0) return;
  ApplyPen();
  // Points and lines in one pen: the order between them cannot show, in copy mode as
  // in exclusive-or.
  if (FCount) FPainter.drawLines(FBatch.data(), static_cast<int>(FCount));
  if (FPointCount) FPainter.drawPoints(FPoints.data(), static_cast<int>(FPointCount));
  FCount = FPointCount = 0;
}

void TPainterSurface::StateChanging() {
  Flush();
  FPenApplied = false;
}

void TPainterSurface::SetPenColor(TColor C) {
  if (C == FPenColor) return;
  StateChanging();
  FPenColor = C;
}

void TPainterSurface::SetPenMode(TPenMode M) {
  if (M == FPenMode) return;
  StateChanging();
  FPenMode = M;
}

void TPainterSurface::SetPenWidth(int W) {
  if (W == FPenWidth) return;
  StateChanging();
  FPenWidth = W;
}

void TPainterSurface::SetPenStyle(TPenStyle S) {
  if (S == FPenStyle) return;
  StateChanging();
  FPenStyle = S;
}

void TPainterSurface::SetBrushStyle(TBrushStyle S) { FBrushStyle = S; }

void TPainterSurface::Rectangle(int Left, int Top, int Right, int Bottom) {
  Flush();
  ApplyPen();
  if (Right < Left) std::swap(Left, Right);
  if (Bottom < Top) std::swap(Top, Bottom);
  if (Right == Left || Bottom == Top) return;
  if (FBrushStyle == TBrushStyle::bsSolid)
    FPainter.fillRect(QRect(Left, Top, Right - Left, Bottom - Top), Qt::white);
  // A cosmetic outline of QRect(x, y, w, h) covers x..x+w, so this is Left..Right-1.
  FPainter.drawRect(QRect(Left, Top, Right - Left - 1, Bottom - Top - 1));
}

void TPainterSurface::TextOut(int X, int Y, const std::string& Text) {
  Flush();
  FPenApplied = false;  // the text pen replaces the line pen
  FPainter.setCompositionMode(QPainter::CompositionMode_SourceOver);
  FPainter.setPen(ToQColor(FFontColor));
  if (FBrushStyle == TBrushStyle::bsClear) {
    FPainter.setBackgroundMode(Qt::TransparentMode);
  } else {
    FPainter.setBackgroundMode(Qt::OpaqueMode);
    FPainter.setBackground(Qt::white);
  }
  const QFontMetrics M(FPainter.font(), FPainter.device());
  FPainter.drawText(QPoint(X, Y + M.ascent()), QString::fromUtf8(Text.data(), Text.size()));
}

int TPainterSurface::TextWidth(const std::string& Text) {
  const QFontMetrics M(FPainter.font(), FPainter.device());
  return M.horizontalAdvance(QString::fromUtf8(Text.data(), Text.size()));
}

int TPainterSurface::TextHeight(const std::string&) {
  return QFontMetrics(FPainter.font(), FPainter.device()).height();
}

void TPainterSurface::DrawPixels(const TDeviceRect& Target, int Width, int Height,
                                 const std::uint32_t* Argb) {
  if (Width <= 0 || Height <= 0) return;
  Flush();
  FPenApplied = false;
  // Wrapped, not copied: the block outlives this call. Alpha is 0 or 255 in the blocks
  // drawn, where premultiplied is the same and draws without a conversion; other alpha
  // would need the colour scaled by it first.
  const QImage Block(reinterpret_cast<const uchar*>(Argb), Width, Height, Width * 4,
                     QImage::Format_ARGB32_Premultiplied);
  FPainter.setCompositionMode(QPainter::CompositionMode_SourceOver);
  const QRect To(Target.Left, Target.Top, Target.Width(), Target.Height());
  if (To.size() == Block.size())
    FPainter.drawImage(To.topLeft(), Block);
  else
    FPainter.drawImage(To, Block);
}
