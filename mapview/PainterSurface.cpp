#include "PainterSurface.h"

#include <QFontMetrics>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QPen>
#include <QStaticText>
#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <utility>

namespace {
QColor ToQColor(TColor C) { return QColor(C.R, C.G, C.B); }

// The pen of every line the painter draws for this surface, bar its colour.
QPen LinePen(TColor C, int Width, TPenStyle Style) {
  // Width 0 is Qt's one-pixel cosmetic pen, whatever the device's resolution.
  QPen Pen(ToQColor(C), Width > 1 ? Width : 0);
  Pen.setCapStyle(Qt::SquareCap);
  Pen.setJoinStyle(Qt::MiterJoin);
  if (Style == TPenStyle::psDot) Pen.setDashPattern({1, 1});
  return Pen;
}

constexpr int Reach = TDirectPixels::Reach;
constexpr int Side = 2 * Reach + 1;

// The learnt patterns, one per step (DX, DY), shared by every surface of the program.
struct TPatternTable {
  std::mutex Learning;
  std::array<std::atomic<bool>, Side * Side> Ready{};
  std::array<std::vector<TDirectPixels::TPatternPixel>, Side * Side> Pixels;
};
TPatternTable& Patterns() {
  static TPatternTable Table;
  return Table;
}
}  // namespace

// Texts already laid out, shared by every surface of the program (labels come back with
// every repaint): the width and the glyphs of a text in one font on one device
// resolution. Laying out a text costs more than drawing its glyphs.
struct TPainterTextTable {
  struct TLaidOutText {
    int Width = -1;  // not measured yet
    std::optional<QStaticText> Glyphs;
  };
  std::unordered_map<std::string, TLaidOutText> Texts;
  // The entry found last: a label asks for its width and then draws the same text.
  std::pair<const std::string, TLaidOutText>* Last = nullptr;
  // The entry of Text (the caller holds the cache's Use).
  TLaidOutText& Entry(const std::string& Text) {
    if (Last && Last->first == Text) return Last->second;
    if (Texts.size() > (1 << 14)) Texts.clear();
    Last = &*Texts.try_emplace(Text).first;
    return Last->second;
  }
};

namespace {
// The tables per font key (font and resolution): a surface finds its font's table once
// per font, then looks up the text alone at every label.
struct TTextCache {
  std::mutex Use;
  std::unordered_map<std::string, TPainterTextTable> Fonts;
};
TTextCache& Texts() {
  static TTextCache Cache;
  return Cache;
}
}  // namespace

QLineF TPainterSurface::PainterSegment(double X0, double Y0, double DX, double DY) {
  const double AX = std::abs(DX), AY = std::abs(DY);
  const double X = X0 + DX, Y = Y0 + DY;
  if (AX >= AY) return QLineF(X0, Y0, X - (DX < 0 ? -1.0 : 1.0), Y - DY / AX);
  return QLineF(X0, Y0, X - DX / AY, Y - (DY < 0 ? -1.0 : 1.0));
}

const std::vector<TDirectPixels::TPatternPixel>& TDirectPixels::Pattern(int DX, int DY) {
  TPatternTable& T = Patterns();
  const int Index = (DY + Reach) * Side + (DX + Reach);
  if (!T.Ready[Index].load(std::memory_order_acquire)) {
    const std::lock_guard<std::mutex> Lock(T.Learning);
    if (!T.Ready[Index].load(std::memory_order_relaxed)) {
      // The painter draws the line from the middle of a blank image of its own, with the
      // pen and the hints of the surfaces that write patterns.
      QImage Scratch(Side + 2, Side + 2, QImage::Format_RGB32);
      Scratch.fill(Qt::white);
      {
        QPainter P(&Scratch);
        P.setPen(LinePen(clBlack, 1, TPenStyle::psSolid));
        P.setBrush(Qt::NoBrush);
        const QLineF L = TPainterSurface::PainterSegment(Reach + 1, Reach + 1, DX, DY);
        P.drawLines(&L, 1);
      }
      std::vector<TPatternPixel>& Pixels = T.Pixels[Index];
      for (int Y = 0; Y < Scratch.height(); ++Y)
        for (int X = 0; X < Scratch.width(); ++X)
          if (Scratch.pixel(X, Y) != QColor(Qt::white).rgb())
            Pixels.push_back(
                {static_cast<std::int8_t>(X - Reach - 1), static_cast<std::int8_t>(Y - Reach - 1)});
      T.Ready[Index].store(true, std::memory_order_release);
    }
  }
  return T.Pixels[Index];
}

bool TDirectPixels::LongLine(int X0, int Y0, int X, int Y) const {
  // The pixels stay within a pixel of the segment's box, so one pixel of margin keeps
  // them on the image. The fixed point below has room for pictures up to 2^15 pixels a
  // side.
  if (Width > 32000 || Height > 32000) return false;
  if (std::min(X0, X) < 1 || std::max(X0, X) > Width - 2 || std::min(Y0, Y) < 1 ||
      std::max(Y0, Y) > Height - 2)
    return false;
  // The segment the painter is handed, in its 1/64 pixel units (truncated, as it does).
  const QLineF S = TPainterSurface::PainterSegment(X0, Y0, X - X0, Y - Y0);
  auto Fixed = [](double V) { return static_cast<int>(V * 64.0); };
  int X1 = Fixed(S.x1()), Y1 = Fixed(S.y1()), X2 = Fixed(S.x2()), Y2 = Fixed(S.y2());
  // The painter steps one pixel at a time along the longer axis (x on a tie) and keeps
  // the other coordinate in 16.16 fixed point, its slope truncated towards zero. The
  // square caps reach half a pixel beyond both ends.
  const bool AlongX = std::abs(X2 - X1) >= std::abs(Y2 - Y1);
  int A1 = AlongX ? X1 : Y1, B1 = AlongX ? Y1 : X1;
  int A2 = AlongX ? X2 : Y2, B2 = AlongX ? Y2 : X2;
  if (A1 > A2) {
    std::swap(A1, A2);
    std::swap(B1, B2);
  }
  if (A1 == A2) return true;
  const int Slope = static_cast<int>(static_cast<long long>(B2 - B1) * 65536 / (A2 - A1));
  A1 -= 32;
  A2 += 32;
  int A = (A1 + 32) >> 6;
  const int End = (A2 + 32) >> 6;
  // The other coordinate at the first pixel's centre, rounded up for a rising line.
  int B = B1 * 1024 - (Slope >> 1);
  B += (A * 64 + (Slope > 0 ? 32 : 0) - A1) * Slope >> 6;
  const std::ptrdiff_t StepA = AlongX ? 1 : Stride, StepB = AlongX ? Stride : 1;
  for (std::uint32_t* Row = Bits + A * StepA; A < End; ++A, Row += StepA, B += Slope)
    Set(Row + (B >> 16) * StepB);
  return true;
}

namespace {
// What the last check of the stepping found: -1 before the first.
std::atomic<int> SteppingVerdict{-1};
std::mutex SteppingChecking;
}  // namespace

bool TDirectPixels::CheckStepping(TStepping Stepping) {
  if (!Stepping)
    Stepping = [](const TDirectPixels& P, int X0, int Y0, int X, int Y) {
      return P.LongLine(X0, Y0, X, Y);
    };
  const std::lock_guard<std::mutex> Hold(SteppingChecking);
  // Each probe on blank images of its own, so that no pixel of one hides another's.
  constexpr int Size = 2 * 40 + 8;
  QImage ByPainter(Size, Size, QImage::Format_RGB32), Direct(Size, Size, QImage::Format_RGB32);
  TDirectPixels Pixels;
  Pixels.Bits = reinterpret_cast<std::uint32_t*>(Direct.bits());
  Pixels.Stride = Direct.bytesPerLine() / 4;
  Pixels.Width = Pixels.Height = Size;
  Pixels.Pixel = QColor(Qt::black).rgb();
  // Steps longer than Reach in the first octants, mirrored into all the others below:
  // along an axis, shallow, near the diagonal and on it, ties of the painter's rounding.
  static constexpr std::pair<int, int> Steps[] = {{40, 0},  {40, 1},  {39, 13}, {37, 20},
                                                  {33, 32}, {33, 33}, {17, 5},  {25, 24},
                                                  {29, 3},  {18, 9},  {31, 30}, {40, 39}};
  bool Agree = true;
  for (const auto& [SX, SY] : Steps)
    for (int Mirror = 0; Mirror < 8 && Agree; ++Mirror) {
      int DX = Mirror & 4 ? SY : SX, DY = Mirror & 4 ? SX : SY;
      if (Mirror & 1) DX = -DX;
      if (Mirror & 2) DY = -DY;
      const int X0 = Size / 2 - DX / 2, Y0 = Size / 2 - DY / 2;
      for (const bool Back : {false, true}) {
        const int FromX = Back ? X0 + DX : X0, FromY = Back ? Y0 + DY : Y0;
        const int ToX = Back ? X0 : X0 + DX, ToY = Back ? Y0 : Y0 + DY;
        ByPainter.fill(Qt::white);
        Direct.fill(Qt::white);
        {
          QPainter P(&ByPainter);
          P.setPen(LinePen(clBlack, 1, TPenStyle::psSolid));
          P.setBrush(Qt::NoBrush);
          const QLineF L = TPainterSurface::PainterSegment(FromX, FromY, ToX - FromX, ToY - FromY);
          P.drawLines(&L, 1);
        }
        if (!Stepping(Pixels, FromX, FromY, ToX, ToY) || ByPainter != Direct) Agree = false;
      }
    }
  SteppingVerdict.store(Agree ? 1 : 0, std::memory_order_release);
  return Agree;
}

bool TDirectPixels::SteppingAgrees() {
  const int Verdict = SteppingVerdict.load(std::memory_order_acquire);
  return Verdict < 0 ? CheckStepping() : Verdict == 1;
}

TPainterSurface::TPainterSurface(QPainter& Painter, int PpiX, int PpiY)
    : FPainter(Painter),
      FPpiX(PpiX > 0 ? PpiX : Painter.device()->logicalDpiX()),
      FPpiY(PpiY > 0 ? PpiY : Painter.device()->logicalDpiY()),
      FBatch(4096),
      FPoints(4096) {
  SetDirectPixels(true);
}

void TPainterSurface::SetDirectPixels(bool Allowed) {
  Flush();
  FDirect.Bits = nullptr;
  QPaintDevice* Device = FPainter.device();
  if (Allowed && TDirectPixels::SteppingAgrees() && Device &&
      Device->devType() == QInternal::Image && !FPainter.hasClipping() &&
      FPainter.deviceTransform().isIdentity() && !FPainter.testRenderHint(QPainter::Antialiasing)) {
    auto* Image = static_cast<QImage*>(Device);
    // The painter holds the image's only copy while it paints, so this does not detach.
    if (Image->format() == QImage::Format_RGB32 ||
        Image->format() == QImage::Format_ARGB32_Premultiplied) {
      FDirect.Bits = reinterpret_cast<std::uint32_t*>(Image->bits());
      FDirect.Stride = Image->bytesPerLine() / 4;
      FDirect.Width = Image->width();
      FDirect.Height = Image->height();
    }
  }
  UpdateDirectPen();
}

namespace {
// A fork of a painter surface: writes what it can straight into the picture and keeps
// the rest for the painter, which its parent draws on joining.
class TForkedSurface : public TDrawSurface {
 public:
  TForkedSurface(const TDirectPixels& Direct, TColor Pen, int PpiX, int PpiY)
      : FDirect(Direct), FPen(Pen), FPpiX(PpiX), FPpiY(PpiY) {}

  void MoveTo(int X, int Y) override { FPos = {X, Y}; }
  void LineTo(int X, int Y) override {
    if (!FDirect.Line(FPos.x(), FPos.y(), X, Y)) FKept.push_back({FPos, QPoint(X, Y)});
    FPos = {X, Y};
  }
  // The lines the parent's painter draws.
  const std::vector<std::pair<QPoint, QPoint>>& Kept() const { return FKept; }

  TColor PenColor() const override { return FPen; }
  TColor FontColor() const override { return FPen; }
  int PixelsPerInchX() const override { return FPpiX; }
  int PixelsPerInchY() const override { return FPpiY; }
  void SetPenColor(TColor) override { LinesOnly(); }
  void SetPenMode(TPenMode) override { LinesOnly(); }
  void SetPenWidth(int) override { LinesOnly(); }
  void SetPenStyle(TPenStyle) override { LinesOnly(); }
  void SetBrushStyle(TBrushStyle) override { LinesOnly(); }
  void SetFontColor(TColor) override { LinesOnly(); }
  void Rectangle(int, int, int, int) override { LinesOnly(); }
  void TextOut(int, int, const std::string&) override { LinesOnly(); }
  int TextWidth(const std::string&) override { return LinesOnly(), 0; }
  int TextHeight(const std::string&) override { return LinesOnly(), 0; }

 private:
  [[noreturn]] static void LinesOnly() {
    throw std::logic_error("A forked drawing surface draws lines in its parent's pen only");
  }
  const TDirectPixels FDirect;
  const TColor FPen;
  const int FPpiX, FPpiY;
  QPoint FPos;
  std::vector<std::pair<QPoint, QPoint>> FKept;
};
}  // namespace

std::unique_ptr<TDrawSurface> TPainterSurface::Fork() {
  if (!FDirectPen) return nullptr;
  return std::make_unique<TForkedSurface>(FDirect, FPenColor, FPpiX, FPpiY);
}

void TPainterSurface::Join(TDrawSurface& Fork) {
  for (const auto& [From, To] : dynamic_cast<TForkedSurface&>(Fork).Kept()) {
    MoveTo(From.x(), From.y());
    LineTo(To.x(), To.y());
  }
}

void TPainterSurface::UpdateDirectPen() {
  FDirectPen = FDirect.Bits != nullptr && FPenMode == TPenMode::pmCopy && FPenWidth <= 1 &&
               FPenStyle == TPenStyle::psSolid;
  FDirect.Pixel = 0xFF000000u | static_cast<std::uint32_t>(FPenColor.R) << 16 |
                  static_cast<std::uint32_t>(FPenColor.G) << 8 | FPenColor.B;
}

TPainterSurface::~TPainterSurface() { Flush(); }

void TPainterSurface::ApplyPen() {
  if (FPenApplied) return;
  FTextApplied = false;
  FPainter.setPen(LinePen(FPenColor, FPenWidth, FPenStyle));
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
  UpdateDirectPen();
}

void TPainterSurface::SetPenMode(TPenMode M) {
  if (M == FPenMode) return;
  StateChanging();
  FPenMode = M;
  UpdateDirectPen();
}

void TPainterSurface::SetPenWidth(int W) {
  if (W == FPenWidth) return;
  StateChanging();
  FPenWidth = W;
  UpdateDirectPen();
}

void TPainterSurface::SetPenStyle(TPenStyle S) {
  if (S == FPenStyle) return;
  StateChanging();
  FPenStyle = S;
  UpdateDirectPen();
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
  const std::pair Key{FFontColor, FBrushStyle};
  if (!FTextApplied || !(Key == FTextKey)) {
    FPainter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    FPainter.setPen(ToQColor(FFontColor));
    if (FBrushStyle == TBrushStyle::bsClear) {
      FPainter.setBackgroundMode(Qt::TransparentMode);
    } else {
      FPainter.setBackgroundMode(Qt::OpaqueMode);
      FPainter.setBackground(Qt::white);
    }
    FTextApplied = true;
    FTextKey = Key;
  }
  const QFontMetrics& M = Metrics();
  // Kept glyphs only on a plain picture (as for direct pixels): other devices, such as
  // the printer's, and opaque text take the painter's own way.
  if (FBrushStyle != TBrushStyle::bsClear || !DirectPixels()) {
    FPainter.drawText(QPoint(X, Y + M.ascent()), QString::fromUtf8(Text.data(), Text.size()));
    return;
  }
  // The glyphs as the painter lays them out for drawText, kept: the baseline is put
  // where drawText puts it (the metrics' rounded ascent), so the pixels are the same.
  TTextCache& C = Texts();
  const std::lock_guard<std::mutex> Hold(C.Use);
  TPainterTextTable::TLaidOutText& T = FFontTexts->Entry(Text);
  if (!T.Glyphs) {
    T.Glyphs.emplace(QString::fromUtf8(Text.data(), Text.size()));
    T.Glyphs->setTextFormat(Qt::PlainText);
    T.Glyphs->prepare(QTransform(), FPainter.font());
  }
  FPainter.drawStaticText(QPointF(X, Y + M.ascent() - FAscent), *T.Glyphs);
}

const QFontMetrics& TPainterSurface::Metrics() {
  if (!FMetrics || !(FPainter.font() == FMetricsFont)) {
    FMetricsFont = FPainter.font();
    FMetrics.emplace(FMetricsFont, FPainter.device());
    FAscent = QFontMetricsF(FMetricsFont, FPainter.device()).ascent();
    const QPaintDevice* D = FPainter.device();
    const std::string Key = FMetricsFont.key().toStdString() + '/' +
                            std::to_string(D->logicalDpiX()) + '/' +
                            std::to_string(D->logicalDpiY());
    TTextCache& C = Texts();
    const std::lock_guard<std::mutex> Hold(C.Use);
    // Tables are never removed, so the pointer stays good for the program's life.
    FFontTexts = &C.Fonts[Key];
  }
  return *FMetrics;
}

int TPainterSurface::TextWidth(const std::string& Text) {
  const QFontMetrics& M = Metrics();
  TTextCache& C = Texts();
  const std::lock_guard<std::mutex> Hold(C.Use);
  TPainterTextTable::TLaidOutText& T = FFontTexts->Entry(Text);
  if (T.Width < 0) T.Width = M.horizontalAdvance(QString::fromUtf8(Text.data(), Text.size()));
  return T.Width;
}

int TPainterSurface::TextHeight(const std::string&) { return Metrics().height(); }

void TPainterSurface::DrawPixels(const TDeviceRect& Target, int Width, int Height,
                                 const std::uint32_t* Argb) {
  if (Width <= 0 || Height <= 0) return;
  Flush();
  FPenApplied = FTextApplied = false;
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
