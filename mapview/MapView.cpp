#include "MapView.h"

#include <QBitmap>
#include <QFont>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "PainterSurface.h"

namespace {
TShiftState ShiftOf(const QMouseEvent* E) {
  TShiftState S = 0;
  const Qt::KeyboardModifiers M = E->modifiers();
  if (M & Qt::ShiftModifier) S |= ssShift;
  if (M & Qt::AltModifier) S |= ssAlt;
  if (M & Qt::ControlModifier) S |= ssCtrl;
  const Qt::MouseButtons B = E->buttons();
  if (B & Qt::LeftButton) S |= ssLeft;
  if (B & Qt::RightButton) S |= ssRight;
  if (B & Qt::MiddleButton) S |= ssMiddle;
  if (B & (Qt::XButton1 | Qt::XButton2)) S |= ssExtra;
  return S;
}

TMouseButton ButtonOf(Qt::MouseButton B) {
  switch (B) {
    case Qt::LeftButton:
      return TMouseButton::mbLeft;
    case Qt::RightButton:
      return TMouseButton::mbRight;
    case Qt::MiddleButton:
      return TMouseButton::mbMiddle;
    default:
      return TMouseButton::mbExtra;
  }
}

QPoint PixelOf(const QMouseEvent* E) {
  const QPointF P = E->position();
  return {static_cast<int>(std::floor(P.x())), static_cast<int>(std::floor(P.y()))};
}

TScrollBarKind Other(TScrollBarKind B) {
  return B == TScrollBarKind::sbHorizontal ? TScrollBarKind::sbVertical
                                           : TScrollBarKind::sbHorizontal;
}
}  // namespace

TMapView::TMapView(QWidget* Parent) : TKelvaneCustomControl(Parent), FPanHand(MakePanHandCursor()) {
  viewport()->setMouseTracking(true);  // the owner follows the pointer without a button
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  for (TScrollBarKind Kind : {TScrollBarKind::sbHorizontal, TScrollBarKind::sbVertical}) {
    QScrollBar* B = ScrollBar(Kind);
    B->setTracking(false);  // a dragged thumb reports its position only when released
    connect(B, &QAbstractSlider::actionTriggered, this,
            [this, Kind](int Action) { ScrollBarAction(Kind, Action); });
  }
  // Present from the start, so the first size is already the final client size.
  DoScrollRangeSet();
}

QCursor TMapView::MakePanHandCursor() {
  constexpr int N = 32;
  // The hand as a union of rectangles: four fingers with gaps, the thumb, palm and wrist.
  struct TBox {
    int X0, Y0, X1, Y1;
  };
  const TBox Shape[] = {{9, 7, 11, 14},  {13, 4, 15, 14},  {17, 5, 19, 14},  {21, 8, 23, 14},
                        {9, 13, 23, 25}, {24, 14, 27, 17}, {23, 16, 26, 20}, {11, 25, 21, 29}};
  auto Inside = [&](int X, int Y) {
    for (const TBox& B : Shape)
      if (X >= B.X0 && X <= B.X1 && Y >= B.Y0 && Y <= B.Y1) return true;
    return false;
  };
  QBitmap Bits(N, N), Mask(N, N);
  Bits.clear();
  Mask.clear();
  {
    QPainter PB(&Bits), PM(&Mask);
    PB.setPen(Qt::color1);
    PM.setPen(Qt::color1);
    for (int Y = 0; Y < N; ++Y)
      for (int X = 0; X < N; ++X) {
        if (!Inside(X, Y)) continue;
        PM.drawPoint(X, Y);  // white fill: mask only
        if (!Inside(X - 1, Y) || !Inside(X + 1, Y) || !Inside(X, Y - 1) || !Inside(X, Y + 1))
          PB.drawPoint(X, Y);  // black outline: bit and mask
      }
    // The inverting cross (bit without mask) centred on the hot spot.
    for (int I = 0; I <= 4; ++I) {
      PB.drawPoint(I, 2);
      PB.drawPoint(2, I);
    }
  }
  return QCursor(Bits, Mask, 2, 2);
}

namespace {
// QPainter scales its drawing by an image's device pixel ratio. The picture is drawn
// pixel for pixel (its lines one device pixel wide, written straight into memory where
// they can be), so its ratio is 1 while a painter is on it and restored afterwards.
class TDevicePixelScope {
 public:
  explicit TDevicePixelScope(QImage& Image) : FImage(Image), FRatio(Image.devicePixelRatio()) {
    FImage.setDevicePixelRatio(1);
  }
  ~TDevicePixelScope() { FImage.setDevicePixelRatio(FRatio); }
  TDevicePixelScope(const TDevicePixelScope&) = delete;
  TDevicePixelScope& operator=(const TDevicePixelScope&) = delete;

 private:
  QImage& FImage;
  qreal FRatio;
};
}  // namespace

qreal TMapView::PixelRatio() const {
  const qreal R = viewport()->devicePixelRatio();
  return R > 0 ? R : 1;
}

QSize TMapView::DevicePictureSize() const {
  const qreal R = PixelRatio();
  return {DeviceExtent(ClientWidth(), R), DeviceExtent(ClientHeight(), R)};
}

int TMapView::DevicePpi(int LogicalDpi) const { return qRound(LogicalDpi * PixelRatio()); }

void TMapView::RenderPicture() {
  if (!HasClientSize()) return;
  const qreal Ratio = PixelRatio();
  const QSize Size = DevicePictureSize();
  if (FPicture.size() != Size || FPicture.devicePixelRatio() != Ratio) {
    FPicture = QImage(Size, QImage::Format_RGB32);
    // Fonts on the picture take the screen's resolution, like the widget's own, in
    // device pixels: text keeps its size on the screen at any ratio.
    FPicture.setDotsPerMeterX(qRound(DevicePpi(logicalDpiX()) / 0.0254));
    FPicture.setDotsPerMeterY(qRound(DevicePpi(logicalDpiY()) / 0.0254));
    FPicture.setDevicePixelRatio(Ratio);
  }
  const TColor Back = Color();
  FPicture.fill(QColor(Back.R, Back.G, Back.B));
  // A failing OnPaint leaves its partial picture rather than failing at every paint.
  FPictureValid = true;
  TDevicePixelScope Scope(FPicture);
  QPainter P(&FPicture);
  P.setFont(PictureFont());
  TPainterSurface Surface(P, DevicePpi(logicalDpiX()), DevicePpi(logicalDpiY()));
  if (!FDirectPixels) Surface.SetDirectPixels(false);
  Paint(Surface, Ratio);
}

QFont TMapView::PictureFont() const {
  QFont F = font();
  // A size in points follows the picture's resolution; one in pixels is scaled here.
  if (F.pixelSize() > 0 && PixelRatio() != 1)
    F.setPixelSize(std::max(1, qRound(F.pixelSize() * PixelRatio())));
  return F;
}

void TMapView::DoRepaint() {
  if (!isVisible() || FDeferDrawing) {
    Invalidate();
    return;
  }
  RenderPicture();
  viewport()->update();
}

void TMapView::Invalidate() {
  FPictureValid = false;
  viewport()->update();
}

void TMapView::paintEvent(QPaintEvent*) {
  FDeferDrawing = false;
  // A new size, or the window moved to a screen of another density.
  const qreal Ratio = PixelRatio();
  const QSize Port = viewport()->size();
  if (!FPictureValid || FPicture.devicePixelRatio() != Ratio ||
      FPicture.size() !=
          QSize(DeviceExtent(Port.width(), Ratio), DeviceExtent(Port.height(), Ratio)))
    RenderPicture();
  QPainter P(viewport());
  if (FPicture.isNull()) return;
  P.drawImage(0, 0, FPicture);
}

void TMapView::resizeEvent(QResizeEvent*) {
  const QSize S = viewport()->size();
  if (S.width() == ClientWidth() && S.height() == ClientHeight()) return;
  Resize(S.width(), S.height());
}

void TMapView::changeEvent(QEvent* E) {
  if (E->type() == QEvent::FontChange) Invalidate();
  TKelvaneCustomControl::changeEvent(E);
}

void TMapView::DoScrollPosChanged(TScrollBarKind Bar) {
  QScrollBar* B = ScrollBar(Bar);
  B->setValue(ScrollPos(Bar));
  // The thumbs' size follows the page step, which follows the zoom.
  B->setPageStep(ScrollPageStep());
  ScrollBar(Other(Bar))->setPageStep(ScrollPageStep());
}

void TMapView::DoScrollRangeSet() {
  SetScrollRange(TScrollBarKind::sbHorizontal, 0, kScrollMax, false);
  SetScrollRange(TScrollBarKind::sbVertical, 0, kScrollMax, false);
}

void TMapView::ScrollBarAction(TScrollBarKind Bar, int Action) {
  QScrollBar* B = ScrollBar(Bar);
  TScrollRequest R;
  switch (Action) {
    case QAbstractSlider::SliderSingleStepAdd:
      R = TScrollRequest::srLineDown;
      break;
    case QAbstractSlider::SliderSingleStepSub:
      R = TScrollRequest::srLineUp;
      break;
    case QAbstractSlider::SliderPageStepAdd:
      R = TScrollRequest::srPageDown;
      break;
    case QAbstractSlider::SliderPageStepSub:
      R = TScrollRequest::srPageUp;
      break;
    case QAbstractSlider::SliderToMinimum:
      R = TScrollRequest::srTop;
      break;
    case QAbstractSlider::SliderToMaximum:
      R = TScrollRequest::srBottom;
      break;
    case QAbstractSlider::SliderMove:
      // While the thumb is dragged it follows the pointer and nothing else moves.
      if (B->isSliderDown()) return;
      R = TScrollRequest::srThumbPosition;
      break;
    default:
      return;
  }
  const int Thumb = B->sliderPosition();
  // Qt has already stepped the slider by its own rule; ours decides the position.
  B->setSliderPosition(ScrollPos(Bar));
  HandleScroll(Bar, R, Thumb);
  B->setSliderPosition(ScrollPos(Bar));
}

void TMapView::DoDrawDragShape() {
  if (FPicture.isNull()) return;
  {
    const qreal Ratio = FPicture.devicePixelRatio();  // before the scope sets it to 1
    TDevicePixelScope Scope(FPicture);
    QPainter P(&FPicture);
    TPainterSurface Surface(P, DevicePpi(logicalDpiX()), DevicePpi(logicalDpiY()));
    DrawDragShape(Surface, Ratio);
  }
  viewport()->update();
}

void TMapView::DoCursorChanged() {
  if (PanCursor())
    viewport()->setCursor(FPanHand);
  else
    viewport()->unsetCursor();
}

void TMapView::mousePressEvent(QMouseEvent* E) {
  const QPoint P = PixelOf(E);
  if (E->button() == Qt::LeftButton) FLeftPressed = true;
  MouseDown(ButtonOf(E->button()), ShiftOf(E), P.x(), P.y());
  if (FDesktopNavigation && E->button() == Qt::MiddleButton && DragMode() == mmNone)
    FNavigator.DragBegin(P.x(), P.y());
}

void TMapView::mouseMoveEvent(QMouseEvent* E) {
  const QPoint P = PixelOf(E);
  MouseMove(ShiftOf(E), P.x(), P.y());
  if (E->buttons() & Qt::MiddleButton) FNavigator.DragMove(P.x(), P.y());
}

void TMapView::mouseReleaseEvent(QMouseEvent* E) {
  const QPoint P = PixelOf(E);
  bool IsClick = false;
  if (E->button() == Qt::LeftButton) {
    IsClick = FLeftPressed && viewport()->rect().contains(P);
    FLeftPressed = false;
  }
  if (E->button() == Qt::MiddleButton) FNavigator.DragEnd();
  MouseUp(ButtonOf(E->button()), ShiftOf(E), P.x(), P.y(), IsClick);
}

void TMapView::wheelEvent(QWheelEvent* E) {
  if (!FDesktopNavigation) return TKelvaneCustomControl::wheelEvent(E);
  // Touchpads report pixels: 120 of them count as one notch, so the zoom follows the
  // finger smoothly instead of in steps.
  const QPoint Pixels = E->pixelDelta(), Angle = E->angleDelta();
  const double Steps = !Pixels.isNull() ? Pixels.y() / 120.0 : Angle.y() / 120.0;
  const QPointF At = E->position();
  FNavigator.Wheel(Steps, static_cast<int>(std::floor(At.x())),
                   static_cast<int>(std::floor(At.y())));
  E->accept();
}

void TMapView::keyPressEvent(QKeyEvent* E) {
  if (!FDesktopNavigation || (E->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
    return TKelvaneCustomControl::keyPressEvent(E);
  switch (E->key()) {
    case Qt::Key_Left:
      FNavigator.Pan(-0.1, 0);
      break;
    case Qt::Key_Right:
      FNavigator.Pan(0.1, 0);
      break;
    case Qt::Key_Up:
      FNavigator.Pan(0, 0.1);
      break;
    case Qt::Key_Down:
      FNavigator.Pan(0, -0.1);
      break;
    case Qt::Key_Home:
      SetView(true, TotalLeft(), TotalBottom(), 1);
      break;
    default:
      return TKelvaneCustomControl::keyPressEvent(E);
  }
  E->accept();
}

void TMapView::mouseDoubleClickEvent(QMouseEvent* E) {
  // The second press of a double click starts no drag and makes no click.
  const QPoint P = PixelOf(E);
  if (OnDblClick) OnDblClick();
  MouseDown(ButtonOf(E->button()), ShiftOf(E) | ssDouble, P.x(), P.y());
}

void TMapView::Print(QPrinter& Printer) {
  if (!HasClientSize()) throw EMapViewError("The map view has no size to print");
  Printer.setDocName(QGuiApplication::applicationDisplayName());
  QPainter P;
  if (!P.begin(&Printer)) throw EMapViewError("The printer could not start the print job");
  P.setFont(font());
  TPrintPageInfo Info;
  Info.PageWidth = Printer.width();
  Info.PageHeight = Printer.height();
  Info.HasPhysical = true;
  if (Printer.fullPage()) {
    // The page is the whole paper: no unprintable strip is left out of it.
    Info.PaperWidth = Info.PageWidth;
    Info.PaperHeight = Info.PageHeight;
  } else {
    const QPageLayout Layout = Printer.pageLayout();
    const QRect Paint = Layout.paintRectPixels(Printer.resolution());
    const QRect Full = Layout.fullRectPixels(Printer.resolution());
    Info.OffsetX = Paint.left() - Full.left();
    Info.OffsetY = Paint.top() - Full.top();
    Info.PaperWidth = Full.width();
    Info.PaperHeight = Full.height();
  }
  try {
    TPainterSurface Page(P, Printer.logicalDpiX(), Printer.logicalDpiY());
    PrintPage(Page, Info);
  } catch (...) {
    Printer.abort();
    P.end();
    throw;
  }
  P.end();
}
