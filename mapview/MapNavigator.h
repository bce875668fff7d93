// TMapNavigator: the desktop habits of a map view, without Qt. Wheel zoom about the
// pointer, key panning by a tenth of the window and panning with a middle-button drag.
// Every view change goes through the view's own SetView, so zoom limits, the total area
// and the zoom history behave as for any other zoom.
//
// A run of wheel steps or key pans that follow each other within BurstSeconds is one
// zoom-history entry: the view before the run. The clock is injectable so that tests can
// step time without waiting.
#pragma once

#include <functional>

class TMapViewCore;

class TMapNavigator {
 public:
  using TClock = std::function<double()>;  // seconds, any fixed origin

  // One wheel notch (120 eighths of a degree) zooms by this factor.
  static constexpr double kStepFactor = 1.25;
  static constexpr double kBurstSeconds = 0.5;
  // A middle-button drag pans once the pointer has moved this far (Manhattan) from the
  // press; closer than that the release is a click, which the owner takes as a pick.
  static constexpr int kDragThreshold = 5;

  explicit TMapNavigator(TMapViewCore& View, TClock Clock = {});

  void SetClock(TClock Clock) { FClock = std::move(Clock); }

  // Zooms by kStepFactor^Steps about device point (X, Y): the world point there stays
  // there, unless the zoom limits or the edges of the total area move it. Steps may be
  // fractional (touchpads); zero or non-finite steps do nothing.
  void Wheel(double Steps, int X, int Y);
  // Moves the window by the given fractions of its width and height (positive: east and
  // north).
  void Pan(double FractionX, double FractionY);

  // Middle-button drag: the world point under the press follows the pointer.
  void DragBegin(int X, int Y);
  void DragMove(int X, int Y);
  // Ends the drag; true when it panned (the release is then no click).
  bool DragEnd();
  bool Dragging() const { return FDragging; }

 private:
  double Now() const;
  // Whether this change opens a new history entry, and notes it as the latest.
  bool StartsNewEntry();

  TMapViewCore& FView;
  TClock FClock;
  double FLastStep = 0;
  bool FHasLastStep = false;
  bool FPressed = false, FDragging = false, FDragSaved = false;
  int FPressX = 0, FPressY = 0;
  double FAnchorX = 0, FAnchorY = 0;
};
