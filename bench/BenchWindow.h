// The viewer's main window as the benchmarks measure it: shown, its map 1920 x 1080.
#pragma once

#include <QApplication>

#include "MapView.h"
#include "TINMap.h"

inline void ShowWithFullHdMap(TfrmTINMap& W) {
  W.show();
  TMapView& V = *W.MapView();
  W.resize(W.width() - V.viewport()->width() + 1920, W.height() - V.viewport()->height() + 1080);
  QApplication::processEvents();
}
