#include "Icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <functional>

namespace {

QIcon Draw(int W, int H, const std::function<void(QPainter&)>& Paint) {
  QPixmap P(W, H);
  P.fill(Qt::transparent);
  QPainter G(&P);
  G.setRenderHint(QPainter::Antialiasing, true);
  Paint(G);
  return QIcon(P);
}

// A magnifier (lens at the top left, handle to the bottom right) with a sign inside.
QIcon Magnifier(const std::function<void(QPainter&)>& Sign) {
  return Draw(16, 16, [&](QPainter& G) {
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
