// The viewer's main window as the benchmarks measure it: shown, its map 1920 x 1080.
#pragma once

#include <QApplication>
#include <cstdio>

#include "MapView.h"
#include "TINMap.h"

inline void ShowWithFullHdMap(TfrmTINMap& W) {
  W.show();
  TMapView& V = *W.MapView();
  W.resize(W.width() - V.viewport()->width() + 1920, W.height() - V.viewport()->height() + 1080);
  QApplication::processEvents();
}

// Whether a window benchmark's command line names its model; if not, says how to run it.
inline bool NamesModel(int argc, const char* Program) {
  if (argc >= 2) return true;
  std::fprintf(stderr, "usage: %s MODEL.kvx\n", Program);
  return false;
}

// What a window benchmark starts with: the application and the main window, shown with
// its 1920 x 1080 map (the model is still to be loaded).
struct TBenchWindow {
  TBenchWindow(int& argc, char** argv) : App(argc, argv) { ShowWithFullHdMap(Window); }

  QApplication App;
  TfrmTINMap Window;
  TMapView& Map = *Window.MapView();
};
