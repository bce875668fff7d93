// Mouse zoom box and pan. The owner's mouse events fire first; the view acts afterwards.
#include <algorithm>
#include <cstdlib>

#include "MapViewCore.h"

namespace {
// What a drag looks at: Shift, Ctrl and the buttons (not Alt, not the double flag).
constexpr TShiftState kDragKeys = ssShift | ssCtrl | ssLeft | ssRight | ssMiddle | ssExtra;
}  // namespace

void TMapViewCore::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (Button == TMouseButton::mbLeft && !(Shift & ssDouble) && (Shift & kDragKeys) == ssLeft &&
      FMouseMode != mmNone) {
    FDragStart = FDragEnd = {X, Y};
    DoCaptureMouse(true);
    FDragMode = FMouseMode;
  }
  if (OnMouseDown) OnMouseDown(Button, Shift, X, Y);
}

void TMapViewCore::MouseMove(TShiftState Shift, int X, int Y) {
  if (FDragMode != mmNone) {
    DoDrawDragShape();  // erases the band in its old place
    if (FDragMode == mmZoom && HasClientSize()) {
      // The box takes the client area's shape; the longer side follows the pointer.
      const long long DX = static_cast<long long>(X) - FDragStart.X;
      const long long DY = static_cast<long long>(Y) - FDragStart.Y;
      const long long CW = FClientWidth, CH = FClientHeight;
      if (std::llabs(CH * DX) > std::llabs(CW * DY)) {
        long long EY = CH * DX / CW;
        if ((EY > 0) != (DY > 0)) EY = -EY;  // so with DY = 0 the box grows upwards
        FDragEnd = {X, static_cast<int>(FDragStart.Y + EY)};
      } else {
        long long EX = CW * DY / CH;
        if ((EX > 0) != (DX > 0)) EX = -EX;  // with DX = 0 it grows to the left
        FDragEnd = {static_cast<int>(FDragStart.X + EX), Y};
      }
    } else {
      FDragEnd = {X, Y};
    }
    DoDrawDragShape();
  }
  if (OnMouseMove) OnMouseMove(Shift, X, Y);
}

void TMapViewCore::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y, bool IsClick) {
  if (OnMouseUp) OnMouseUp(Button, Shift, X, Y);
  if (IsClick && OnClick) OnClick();
  if (Button != TMouseButton::mbLeft || FDragMode == mmNone) return;
  DoCaptureMouse(false);
  DoDrawDragShape();  // erased while the drag still knows its shape
  const TMapMouseMode Mode = FDragMode;
  FDragMode = mmNone;
  const TDevicePoint S = FDragStart, E = FDragEnd;
  if (Mode == mmZoom) {
    // A key or another button still held cancels; so does a click or a tiny box.
    if (Shift & kDragKeys) return;
    const long long W = std::llabs(static_cast<long long>(S.X) - E.X);
    if (W < FMinZoomSize) return;
    SetView(true, DeviceToWorldX(std::min(S.X, E.X)), DeviceToWorldY(std::max(S.Y, E.Y)),
            FClientWidth * FZoom / static_cast<double>(W));
  } else {
    // The map moves with the pointer by exactly the drag distance.
    SetView(true, FViewLeft - (E.X - S.X) * FViewWidth / DrawWidth(),
            FViewBottom + (E.Y - S.Y) * FViewHeight / DrawHeight(), FZoom);
  }
}
