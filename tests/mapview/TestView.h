// A map view core whose host hooks paint onto recording surfaces and count what happened.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "MapViewCore.h"
#include "RecordingSurface.h"

class TTestView : public TMapViewCore {
 public:
  TRecordingSurface Screen;  // the last paint
  TRecordingSurface Band;    // every rubber-band drawing, in order
  int Repaints = 0;
  int ViewChanges = 0;
  int RangeSets = 0;
  int CursorChanges = 0;
  int Captures = 0;

  TTestView() {
    OnViewChanged = [this] { ++ViewChanges; };
  }

  // A sized view showing all of the default extents, with counters reset.
  static void Show(TTestView& V, int CW = 400, int CH = 200) {
    V.Resize(CW, CH);
    V.SetView(true, V.TotalLeft(), V.TotalBottom(), 1);
    V.ClearHistory();
    V.ResetCounters();
  }
  void ResetCounters() { Repaints = ViewChanges = RangeSets = CursorChanges = Captures = 0; }

 protected:
  void DoRepaint() override {
    ++Repaints;
    Screen.Clear();
    Paint(Screen);
  }
  void DoScrollRangeSet() override { ++RangeSets; }
  void DoDrawDragShape() override { DrawDragShape(Band); }
  void DoCursorChanged() override { ++CursorChanges; }
  void DoCaptureMouse(bool On) override { Captures += On ? 1 : -1; }
};

// The view's window and zoom, to check that a failed or ignored request changed nothing.
struct TViewState {
  double Left, Bottom, Width, Zoom;
  int H, V, History;
  explicit TViewState(const TMapViewCore& M)
      : Left(M.ViewLeft()),
        Bottom(M.ViewBottom()),
        Width(M.ViewWidth()),
        Zoom(M.Zoom()),
        H(M.ScrollPos(TScrollBarKind::sbHorizontal)),
        V(M.ScrollPos(TScrollBarKind::sbVertical)),
        History(M.HistoryCount()) {}
  friend bool operator==(const TViewState&, const TViewState&) = default;
};

// One world unit per pixel: world (X, Y) lands on device (X, 200 - Y).
inline void ShowUnitView(TTestView& View) {
  View.SetBorder(0);
  View.SetExtents(0, 400, 0, 200);
  TTestView::Show(View);
}

inline std::vector<int> Coords(const TRecordingSurface::TLine& L) {
  return {L.X1, L.Y1, L.X2, L.Y2};
}
