#include "Icons.h"

#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QStyle>
#include <QStyleOption>
#include <functional>

namespace {

using TPaint = std::function<void(QPainter&)>;

// An icon drawn in code at whatever density it is shown: on a high-density screen it is
// drawn again at the device pixels instead of a small picture being scaled up. At ratio
// 1 it is the same picture as ever, its own size.
class TDrawnIconEngine : public QIconEngine {
 public:
  TDrawnIconEngine(QSize Size, TPaint Paint) : FSize(Size), FPaint(std::move(Paint)) {}

  QIconEngine* clone() const override { return new TDrawnIconEngine(FSize, FPaint); }
  QSize actualSize(const QSize& Size, QIcon::Mode, QIcon::State) override {
    return FSize.boundedTo(Size);
  }
  QPixmap pixmap(const QSize& Size, QIcon::Mode Mode, QIcon::State State) override {
    return scaledPixmap(Size, Mode, State, 1);
  }
  // Size is in device pixels (the logical size times Scale). Above ratio 1 the picture
  // fills Size with the drawing where a style would centre the small picture: Qt takes a
  // picture of another size than asked for as a different density and would scale it.
  QPixmap scaledPixmap(const QSize& Size, QIcon::Mode Mode, QIcon::State, qreal Scale) override {
    if (Size.isEmpty()) return {};
    if (!(Scale > 1)) return Styled(Render(FSize.boundedTo(Size), {0, 0}, 1), Mode);
    const QSize Logical(qRound(Size.width() / Scale), qRound(Size.height() / Scale));
    const QSize Shown = FSize.boundedTo(Logical);
    const QPoint At((Logical.width() - Shown.width()) / 2, (Logical.height() - Shown.height()) / 2);
    return Styled(Render(Size, At, Scale), Mode);
  }
  // Some Qt versions ask for the scaled picture through the hook rather than the call.
  void virtual_hook(int Id, void* Data) override {
    if (Id != ScaledPixmapHook) return QIconEngine::virtual_hook(Id, Data);
    auto* A = static_cast<ScaledPixmapArgument*>(Data);
    A->pixmap = scaledPixmap(A->size, A->mode, A->state, A->scale);
  }
  void paint(QPainter* Painter, const QRect& Rect, QIcon::Mode Mode, QIcon::State State) override {
    const qreal Scale = Painter->device() ? Painter->device()->devicePixelRatio() : 1;
    QPixmap P = scaledPixmap(Rect.size() * Scale, Mode, State, Scale);
    P.setDevicePixelRatio(Scale);
    Painter->drawPixmap(Rect.topLeft(), P);
  }

 private:
  // Device is the picture's size in device pixels; the drawing's own size starts At
  // (logical pixels) inside it.
  QPixmap Render(QSize Device, QPoint At, qreal Scale) const {
    QPixmap P(Device);
    P.fill(Qt::transparent);
    QPainter G(&P);
    G.setRenderHint(QPainter::Antialiasing, true);
    G.scale(Scale, Scale);
    G.translate(At);
    G.setClipRect(QRect(QPoint(0, 0), FSize));
    FPaint(G);
    return P;
  }
  // Disabled and selected icons as the style makes them from the normal one.
  static QPixmap Styled(const QPixmap& P, QIcon::Mode Mode) {
    if (Mode == QIcon::Normal || Mode == QIcon::Active || !qApp) return P;
    QStyleOption Opt(0);
    Opt.palette = QGuiApplication::palette();
    return QApplication::style()->generatedIconPixmap(Mode, P, &Opt);
  }
  QSize FSize;
  TPaint FPaint;
};

QIcon Draw(int W, int H, const TPaint& Paint) {
  return QIcon(new TDrawnIconEngine(QSize(W, H), Paint));
}

// A magnifier (lens at the top left, handle to the bottom right) with a sign inside.
QIcon Magnifier(const TPaint& Sign) {
  return Draw(16, 16, [Sign](QPainter& G) {
    G.setPen(QPen(QColor(40, 40, 40), 1.5));
    G.setBrush(QColor(220, 235, 255));
    G.drawEllipse(QRectF(1.5, 1.5, 10, 10));
    G.setPen(QPen(QColor(90, 60, 30), 2.5, Qt::SolidLine, Qt::RoundCap));
    G.drawLine(QPointF(10.5, 10.5), QPointF(14.5, 14.5));
    G.setPen(QPen(Qt::black, 1.4));
    Sign(G);
  });
}

}  // namespace

namespace icons {

QIcon ZoomIn() {
  return Magnifier([](QPainter& G) {
    G.drawLine(QPointF(4, 6.5), QPointF(9, 6.5));
    G.drawLine(QPointF(6.5, 4), QPointF(6.5, 9));
  });
}

QIcon ZoomOut() {
  return Magnifier([](QPainter& G) { G.drawLine(QPointF(4, 6.5), QPointF(9, 6.5)); });
}

QIcon ZoomExtents() {
  return Magnifier([](QPainter& G) {
    G.drawLine(QPointF(4, 5.2), QPointF(9, 5.2));
    G.drawLine(QPointF(4, 7.8), QPointF(9, 7.8));
  });
}

QIcon ZoomPrevious() {
  return Magnifier([](QPainter& G) {
    G.drawLine(QPointF(4, 6.5), QPointF(9, 6.5));
    G.drawLine(QPointF(4, 6.5), QPointF(6, 4.5));
    G.drawLine(QPointF(4, 6.5), QPointF(6, 8.5));
  });
}

QIcon ZoomToTriangle() {
  return Magnifier([](QPainter& G) {
    G.setPen(QPen(Qt::red, 1.2));
    G.setBrush(Qt::NoBrush);
    QPolygonF T;
    T << QPointF(6.5, 3.8) << QPointF(9.3, 8.8) << QPointF(3.7, 8.8);
    G.drawPolygon(T);
  });
}

QIcon ZoomMode() {
  return Draw(16, 16, [](QPainter& G) {
    QPainterPath A;
    A.moveTo(4, 1);
    A.lineTo(4, 13);
    A.lineTo(7, 10);
    A.lineTo(9.5, 15);
    A.lineTo(11, 14.3);
    A.lineTo(8.7, 9.5);
    A.lineTo(12.5, 9.5);
    A.closeSubpath();
    G.setPen(QPen(Qt::black, 1));
    G.setBrush(Qt::white);
    G.drawPath(A);
  });
}

QIcon PanMode() {
  return Draw(16, 16, [](QPainter& G) {
    G.setPen(QPen(Qt::black, 1));
    G.setBrush(QColor(255, 230, 200));
    // Palm and four fingers, thumb to the left.
    G.drawRoundedRect(QRectF(4, 7, 8.5, 7.5), 2, 2);
    for (int i = 0; i < 4; ++i)
      G.drawRoundedRect(QRectF(4 + i * 2.2, 2 + (i % 3 == 0 ? 1 : 0), 2, 7), 1, 1);
    G.drawRoundedRect(QRectF(1, 7.5, 4, 2.2), 1, 1);
  });
}

QIcon Print() {
  return Draw(20, 19, [](QPainter& G) {
    G.setPen(QPen(Qt::black, 1));
    G.setBrush(Qt::white);
    G.drawRect(QRectF(5.5, 1.5, 9, 6));  // paper going in
    G.setBrush(QColor(170, 170, 170));
    G.drawRect(QRectF(1.5, 7.5, 17, 7));  // body
    G.setBrush(Qt::white);
    G.drawRect(QRectF(5.5, 12.5, 9, 5));  // page coming out
    G.setPen(QPen(QColor(0, 160, 0), 1));
    G.drawPoint(QPointF(15.5, 9.5));
  });
}

QIcon Application() {
  return Draw(32, 32, [](QPainter& G) {
    const QPointF P[] = {{3, 27}, {12, 6}, {22, 10}, {29, 25}, {16, 29}, {15, 17}};
    const int Tris[][3] = {{0, 1, 5}, {1, 2, 5}, {2, 3, 5}, {3, 4, 5}, {4, 0, 5}};
    G.setPen(QPen(QColor(0, 128, 0), 1.2));
    for (const auto& T : Tris) {
      G.setBrush(QColor(150 + 20 * T[0], 200, 120));
      G.drawPolygon(QPolygonF({P[T[0]], P[T[1]], P[T[2]]}));
    }
    G.setPen(QPen(Qt::red, 1.6));
    G.setBrush(Qt::NoBrush);
    G.drawPolygon(QPolygonF({P[1], P[2], P[5]}));
  });
}

QIcon Profile() {
  return Draw(16, 16, [](QPainter& G) {
    const QPointF Ground[] = {{1, 13}, {4, 8}, {7, 10}, {11, 4}, {15, 7}};
    G.setPen(QPen(QColor(0, 110, 0), 1.6));
    G.drawPolyline(Ground, 5);
    G.setPen(QPen(QColor(200, 0, 200), 1.2, Qt::DashLine));
    G.drawLine(QPointF(1, 15), QPointF(15, 15));
  });
}

}  // namespace icons
