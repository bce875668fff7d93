// The map's terrain views over the wireframe: elevation colours with their legend,
// contour lines, and the section profile's line and marker. The main window's core owns
// one and calls it around its own drawing; the Qt form wires the menu items, the contour
// worker's hand-over and the profile window to it.
//
// The mesh is the core's one model object; ModelChanging must come before it is
// refilled (it stops the contour worker that reads it) and ModelLoaded after.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ContourLayer.h"
#include "ElevationShading.h"
#include "Profile.h"
#include "Utils.h"

class TMapViewCore;
class TTriangleMesh;

class TTerrainViews {
 public:
  TTerrainViews(TMapViewCore& Map, const TTriangleMesh& Mesh);
  ~TTerrainViews();
  TTerrainViews(const TTerrainViews&) = delete;
  TTerrainViews& operator=(const TTerrainViews&) = delete;

  void ModelChanging();
  // Changed false: the load failed and the model is the one before. Extents: the new
  // model's vertex extents when the caller has them (else they are worked out here).
  void ModelLoaded(bool Changed = true, const TExtents* Extents = nullptr);
  double MinZ() const { return FMinZ; }
  double MaxZ() const { return FMaxZ; }

  // ---- Contours: each change repaints; lines appear once the worker has landed them.
  bool ContoursShown() const { return FContoursShown; }
  void SetContoursShown(bool On);
  // Interval 0: the automatic one. Takes effect at once when the lines are shown.
  void SetContourOptions(const TContourOptions& O);
  const TContourOptions& ContourOptions() const { return FContourOptions; }
  // On the user-interface thread after the layer's OnReady: lands the set and repaints,
  // and tells OnContourProblem what went wrong in the run, if anything did.
  void ContoursReady();
  std::function<void(const std::string&)> OnContourProblem;
  TContourLayer& Contours() { return FContours; }
  // The landed lines when they were traced at the current options, else null.
  const TContourSet* ReadyContours() const;

  // ---- Elevation colours.
  bool ColoursShown() const { return FColoursShown; }
  void SetColoursShown(bool On);
  // Off (the default), a paint shades the view before it returns. On, a view with more
  // work than SyncWork (its triangles, and a sixteenth of its pixels) is shaded by a
  // worker thread, so that a large model never holds up the window: until the worker is
  // done the paint shows the last picture moved to where its ground now lies, and
  // OnShadeReady (called on the worker's thread; the host posts ShadingReady to its own)
  // says when it is. Pages are always shaded at once. A newer view stops the work on an
  // older one.
  void SetShadeInBackground(bool On, int SyncWork = 100000);
  std::function<void()> OnShadeReady;
  // On the user-interface thread after OnShadeReady: takes the worker's picture when it
  // is of the view last asked for, and repaints.
  void ShadingReady();
  // Whether a picture is being shaded or waits to be taken, and whether one waits
  // (tests, benchmarks).
  bool Shading() const;
  bool PictureReady() const;

  // ---- Section profile. In profile mode a click adds a point to the line being drawn
  // and a double click ends it (OnProfileDone gets its points, two or more).
  bool ProfileMode() const { return FProfileMode; }
  void SetProfileMode(bool On);
  void ProfileClick(int X, int Y);
  void ProfileDblClick();
  // Whether the release that follows a double click is to be ignored (and forgets it).
  bool TakeSkipRelease();
  const std::vector<TProfilePoint>& ProfileLine() const { return FLine; }
  std::function<void(const std::vector<TProfilePoint>&)> OnProfileDone;
  // The place the profile window points at, drawn as a cross on the map.
  void SetProfileMarker(bool Shown, double X = 0, double Y = 0);
  // The distance along the finished line of its point nearest device (X, Y), when that
  // lies within Pixels of it.
  bool ProfileDistanceNear(int X, int Y, int Pixels, double& Distance) const;

  // Drawing inside the map's OnPaint: Under before the wireframe, Over after it, and
  // Legend last of all, over the map's labels, so nothing hides it.
  void PaintUnder();
  void PaintOver();
  void PaintLegend();
  // Drops the colour picture kept for repainting the same view (benchmarks time the
  // shading with it).
  void ForgetPicture() { FPictureValid = false; }

 private:
  void DrawLegend(TDrawSurface& S);
  void DrawMovedPicture(TDrawSurface& S, const TDeviceRect& D, const TShadeFrame& Frame) const;
  void StopShading();
  TMapViewCore& FMap;
  const TTriangleMesh& FMesh;
  double FMinX = 0, FMinY = 0, FMinZ = 0, FMaxX = 0, FMaxY = 0, FMaxZ = 0;
  bool FHasModel = false;
  bool FContoursShown = false, FColoursShown = false;
  TContourOptions FContourOptions;
  TContourLayer FContours;
  TPixelBlock FPicture;  // the last picture, of FPictureFrame when valid
  TShadeFrame FPictureFrame;
  bool FPictureValid = false;
  std::vector<std::uint16_t> FShades;  // per triangle; made by the first paint of all of it
  std::vector<std::int32_t> FCorners;  // with the shades: TriangleCorners
  TShadeScratch FShadeScratch;
  std::vector<int> FVisible;  // scratch
  struct TShader;
  std::unique_ptr<TShader> FShader;  // the worker, while one is wanted
  bool FInBackground = false;
  int FSyncWork = 100000;
  bool FRequested = false;  // FRequestedFrame is with the worker
  TShadeFrame FRequestedFrame;
  bool FProfileMode = false, FDrawing = false, FSkipRelease = false;
  std::vector<TProfilePoint> FLine;
  bool FMarkerShown = false;
  double FMarkerX = 0, FMarkerY = 0;
};
