// Shots of a real X screen. The server shows a frame some time after the program hands
// it over, so a test takes shots until one shows what it waits for and then asserts on
// that shot; when the time allowed runs out, on the last one, which then fails with
// what the screen did show.
#pragma once

#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <cmath>
#include <functional>

#include "MapView.h"

// Shots from Shoot until Shows holds for one (or Ms pass); the last shot.
inline QImage ShotWhen(const std::function<QImage()>& Shoot,
                       const std::function<bool(const QImage&)>& Shows, int Ms = 5000) {
  QImage Shot;
  (void)QTest::qWaitFor(
      [&] {
        Shot = Shoot();
        return Shows(Shot);
      },
      Ms);
  return Shot;
}

// The map view's picture on a shot of the whole screen, in device pixels.
inline QRect PictureOnScreen(TMapView& View) {
  QWidget* Port = View.viewport();
  const double Ratio = Port->devicePixelRatio();
  const QPoint Origin = Port->mapToGlobal(QPoint(0, 0));
  return QRect(static_cast<int>(std::round(Origin.x() * Ratio)),
               static_cast<int>(std::round(Origin.y() * Ratio)),
               static_cast<int>(std::floor(Port->width() * Ratio)),
               static_cast<int>(std::floor(Port->height() * Ratio)));
}

// Whether the R part of a shot shows the top left R.size() pixels of Image.
inline bool ShowsImage(const QImage& Shot, const QRect& R, const QImage& Image) {
  if (R.x() < 0 || R.y() < 0 || R.right() >= Shot.width() || R.bottom() >= Shot.height() ||
      R.width() > Image.width() || R.height() > Image.height())
    return false;
  for (int Y = 0; Y < R.height(); ++Y)
    for (int X = 0; X < R.width(); ++X)
      if (Shot.pixel(R.x() + X, R.y() + Y) != Image.pixel(X, Y)) return false;
  return true;
}
// Whether a shot shows the whole of Image at its top left corner.
inline bool ShowsImage(const QImage& Shot, const QImage& Image) {
  return Shot.size() == Image.size() && ShowsImage(Shot, Image.rect(), Image);
}

// A shot of the whole screen once it shows the map view's picture.
inline QImage ShotShowingPicture(TMapView& View) {
  return ShotWhen(
      [&] { return View.viewport()->screen()->grabWindow(0).toImage(); },
      [&](const QImage& Shot) { return ShowsImage(Shot, PictureOnScreen(View), View.Picture()); });
}
