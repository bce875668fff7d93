// The Go to command of the main window's core.
#include "GoToCore.h"
#include "MapViewCore.h"
#include "TINMapCore.h"
#include "TINModel.h"

void TTINMapCore::GoToTriangle(int Number) {
  const int Count = FModel->Triangles().Count();
  if (Number < 1 || Number > Count)
    throw EGoToError("There is no triangle " + std::to_string(Number));
  // Cleared only once the number has passed, so a bad one leaves mark and selection as they were.
  FHasMark = false;
  SelectTriangle(FModel->Triangles().Triangle(Number - 1));
  ZoomToSelectedTriangle();
}

void TTINMapCore::GoToPoint(double X, double Y) {
  FHasMark = true;
  FMarkX = X;
  FMarkY = Y;
  double Z = 0;
  // When no triangle is found the earlier selection stays, and only mark and view change.
  if (TTriangle* T = FModel->FindTriangle(X, Y, Z)) SelectTriangle(T);
  FMap.ZoomAbout(true, X, Y, FMap.Zoom());
}
