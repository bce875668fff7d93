/*
 * Turns wheel steps, pan fractions and pointer positions into a lower-left corner and zoom for
 * SetView. Wheel and drag both place the window so that a chosen world point lies at the pointer's
 * fraction of its width and height. Wheel steps and pans share one clock for grouping history
 * entries, while a drag keeps its own flag until DragEnd.
 */
#include "MapNavigator.h"

#include <chrono>
#include <cmath>
#include <cstdlib>

#include "MapViewCore.h"

TMapNavigator::TMapNavigator(TMapViewCore& View, TClock Clock)
    : FView(View), FClock(std::move(Clock)) {}

double TMapNavigator::Now() const {
  if (FClock) return FClock();
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

bool TMapNavigator::StartsNewEntry() {
  const double T = Now();
  // The negated comparison makes a NaN time open a new entry. Each call moves FLastStep, so steps
  // at 0, 0.4 and 0.8 seconds form one run although it outlasts kBurstSeconds.
  const bool New = !FHasLastStep || !(T - FLastStep <= kBurstSeconds) || T < FLastStep;
  FLastStep = T;
  FHasLastStep = true;
  return New;
}

void TMapNavigator::Wheel(double Steps, int X, int Y) {
  if (Steps == 0 || !std::isfinite(Steps) || !FView.HasClientSize()) return;
  const double Z = FView.ClampZoom(FView.Zoom() * std::pow(kStepFactor, Steps));
  if (!(Z > 0) || !std::isfinite(Z)) return;
  const TDeviceRect& R = FView.DrawRect();
  // The fraction of the window left of and below the pointer stays the same.
  const double FX = (X - R.Left) / static_cast<double>(R.Width());
  const double FY = (R.Bottom - Y) / static_cast<double>(R.Height());
  const double WX = FView.DeviceToWorldX(X), WY = FView.DeviceToWorldY(Y);
  const double NewWidth = FView.TotalWidth() / Z, NewHeight = FView.TotalHeight() / Z;
  if (Z == FView.Zoom()) return;  // at a limit: nothing moves, nothing is remembered
  // With a window from 0 to 100 and the pointer at 25, going from zoom 1 to 1.25 gives a width of
  // 80 and a left edge of 25 - 0.25 * 80 = 5.
  FView.SetView(StartsNewEntry(), WX - FX * NewWidth, WY - FY * NewHeight, Z);
}

void TMapNavigator::Pan(double FractionX, double FractionY) {
  if (!FView.HasClientSize()) return;
  FView.SetView(StartsNewEntry(), FView.ViewLeft() + FractionX * FView.ViewWidth(),
                FView.ViewBottom() + FractionY * FView.ViewHeight(), FView.Zoom());
}

void TMapNavigator::DragBegin(int X, int Y) {
  FPressed = true;
  FDragging = false;
  FPressX = X;
  FPressY = Y;
  // The anchor stays fixed in world units for the whole drag, so rounding does not build up from
  // move to move.
  FAnchorX = FView.DeviceToWorldX(X);
  FAnchorY = FView.DeviceToWorldY(Y);
}

void TMapNavigator::DragMove(int X, int Y) {
  if (!FPressed || !FView.HasClientSize()) return;
  if (!FDragging) {
    // Moving 3 across and 2 down starts the drag, 2 and 2 does not. Once started, it goes on even
    // back near the press. The long long keeps the subtraction from overflowing.
    if (std::abs(static_cast<long long>(X) - FPressX) +
            std::abs(static_cast<long long>(Y) - FPressY) <
        kDragThreshold)
      return;
    FDragging = true;
  }
  const TDeviceRect& R = FView.DrawRect();
  const double FX = (X - R.Left) / static_cast<double>(R.Width());
  const double FY = (R.Bottom - Y) / static_cast<double>(R.Height());
  // One history entry per drag: the view before it.
  const bool First = !FDragSaved;
  FDragSaved = true;
  FView.SetView(First, FAnchorX - FX * FView.ViewWidth(), FAnchorY - FY * FView.ViewHeight(),
                FView.Zoom());
}

bool TMapNavigator::DragEnd() {
  const bool Panned = FDragging;
  FPressed = FDragging = FDragSaved = false;
  return Panned;
}
