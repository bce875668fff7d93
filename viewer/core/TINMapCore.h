// The main window's behaviour without any window toolkit: the load sequence, selection
// and picking, pointer tracking, enabling rules, status texts, zoom to the selected
// triangle, the layer switches and the drawing of the model into the map view. The Qt
// form (TINMap.h) owns the widgets and forwards every event here.
//
// Ownership: the core owns the one model object of the program for the whole run; every
// load refills that same object. The selected and hover triangles are non-owning and
// are dropped at the start of every load.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "CornerPixels.h"
#include "TerrainViews.h"
#include "ToolLinks.h"

class TDrawSurface;
class TMapViewCore;
class TKelvaneTINModel;
class TTriangle;
class TWorkProgress;

// What the core needs of the form around it.
class IMainWindowShell {
 public:
  virtual ~IMainWindowShell() = default;
  virtual void SetCaption(const std::string& Caption) = 0;
  // Status panel 0 (pointer position) and panel 1 (model name).
  virtual void SetPositionText(const std::string& Text) = 0;
  virtual void SetModelNameText(const std::string& Text) = 0;
  virtual void SetZoomPreviousEnabled(bool Enabled) = 0;
  virtual void SetZoomToTriangleEnabled(bool Enabled) = 0;
  // Check mark of "Triangle Info" / "File Header".
  virtual void SetTriangleInfoChecked(bool Checked) = 0;
  virtual void SetFileHeaderChecked(bool Checked) = 0;
  // Whether the main window is showing (the view-changed rule applies only then).
  virtual bool IsShowing() const = 0;
};

enum class TLayer { Limits, Triangles, Edges, StartPoints };

class TTINMapCore {
 public:
  static constexpr const char* BaseCaption = "KVX Viewer";

  TTINMapCore(TMapViewCore& Map, IMainWindowShell& Shell);
  ~TTINMapCore();
  TTINMapCore(const TTINMapCore&) = delete;
  TTINMapCore& operator=(const TTINMapCore&) = delete;

  // The tool windows; wires their events to this core (what the form does when shown).
  void AttachToolWindows(ITriangleInfo* TriInfo, IHeaderInfo* HeaderInfo, IHealthCheck* Health);

  TKelvaneTINModel& Model() const { return *FModel; }
  const std::string& ModelName() const { return FModelName; }
  TTriangle* SelectedTriangle() const { return FSelectedTriangle; }
  TTriangle* HoverTriangle() const { return FHoverTriangle; }
  // Elevation colours, contours and the section profile on the map.
  TTerrainViews& Terrain() const { return *FTerrain; }

  // Opens and loads a model file; errors propagate as exceptions with their message
  // ("Cannot open file NAME" when it cannot be opened, "Cannot open file NAME. Is a
  // directory" or "... Not a regular file" for what is no file, the reader's messages
  // otherwise).
  void LoadModelFile(const std::string& FileName);
  // The same load in halves, for loading on another thread. ReadModelFile opens and
  // decodes the file into a model of its own (any thread; the errors above, and
  // EWorkCancelled when Progress is cancelled); nothing shown changes. On the window's
  // thread, ShowLoadedModel then shows that model in place of the current one (Loaded
  // is left empty), or LoadFailed does what a file that opened but did not load does
  // (the selection goes, the model stays).
  static std::unique_ptr<TKelvaneTINModel> ReadModelFile(const std::string& FileName,
                                                         TWorkProgress* Progress);
  void ShowLoadedModel(TKelvaneTINModel& Loaded, const std::string& FileName);
  // Whether ShowLoadedModel leaves the health rules to a worker (CheckShownModel) rather
  // than running them before it returns (CheckModel); off unless the window asks.
  void SetHealthCheckInBackground(bool On) { FHealthInBackground = On; }
  // Full-extent walks of models with at least this many triangles look their corners' device
  // points up in a table made once per view (TCornerPixels) instead of reading the corners.
  // The table costs about two bytes per triangle; below a few million triangles most
  // corners are read from the cache anyway and the program's own fixed memory weighs more
  // per triangle, so the walk reads the corners. Tests set it to draw either way.
  static constexpr int DefaultCornerTableFrom = 1 << 22;
  void SetCornerTableFrom(int Triangles) { FCornerTableFrom = Triangles; }
  // Whether the last paint drew a layer's sides through the table (it cannot where the
  // vertices' pool is not laid out for it, as in the portable build).
  bool CornerTableDrew() const { return FCornerTableDrew; }
  void LoadFailed();
  void ShowModelName(const std::string& Name);
  void SelectTriangle(TTriangle* T);
  void ZoomToSelectedTriangle();

  // Go to (TINMapGoTo.cpp): centres on triangle Number (1-based) at a zoom that shows
  // it and selects it; or centres on a world point at the current zoom, marks it with a
  // cross and selects the triangle under it, if any. A bad number throws EGoToError.
  void GoToTriangle(int Number);
  void GoToPoint(double X, double Y);
  // The point of the last GoToPoint, until the next load.
  bool HasMark() const { return FHasMark; }

  // Toolbar.
  void ZoomIn();
  void ZoomOut();
  void ZoomExtents();
  void ZoomPrevious();

  // Map view events (device coordinates).
  void MapMouseDown(int X, int Y);
  void MapMouseMove(int X, int Y);
  void MapMouseUp(int X, int Y);
  void MapDblClick();
  void MapViewChanged();
  // Draws the model through the map view's world drawing (on screen and on paper).
  void MapPaint();

  // Layers (Options menu); each change repaints.
  bool LayerShown(TLayer L) const { return FLayers[static_cast<int>(L)]; }
  void ToggleLayer(TLayer L);
  // Labels at high zoom (MapLabels.h): triangle numbers always, corner elevations when
  // switched on (Options menu); each change repaints.
  bool ElevationLabels() const { return FElevationLabels; }
  void SetElevationLabels(bool On);

  // Tool windows from the Options and File menus.
  void ToggleTriangleInfo();
  void ToggleFileHeader();
  void ShowHealthCheck();
  // The tool windows' own close controls.
  void TriInfoClosed();
  void HeaderInfoClosed();

  // "%.3f, %.3f" and, over a triangle, ", %.3f" (easting, northing, height).
  static std::string PositionText(double X, double Y, bool HasHeight, double Z);
  // The rectangle ZoomToSelectedTriangle fits (MinX, MaxX, MinY, MaxY); false when the
  // triangle sits on one point, which is zoomed about at the current zoom instead.
  static bool TriangleZoomRect(const TTriangle& T, double Rect[4]);

  // Drawing helpers, in list order: every side of triangle T at list Position that the
  // sharing rule selects.
  void DrawTriangleSides(const TTriangle& T, int Position, bool EdgesOnly);
  void DrawTriangles(bool EdgesOnly);

 private:
  TMapViewCore& FMap;
  IMainWindowShell& FShell;
  std::unique_ptr<TKelvaneTINModel> FModel;
  std::string FModelName;
  int FMouseDownX = 0, FMouseDownY = 0;
  TTriangle* FSelectedTriangle = nullptr;
  TTriangle* FHoverTriangle = nullptr;
  bool FLayers[4] = {true, true, true, true};
  bool FTriInfoChecked = false, FFileHeaderChecked = false;
  ITriangleInfo* FTriInfo = nullptr;
  IHeaderInfo* FHeaderInfo = nullptr;
  IHealthCheck* FHealthCheck = nullptr;
  bool FHealthInBackground = false;
  // Works out FSideMasks from the neighbours, for a model whose load did not.
  void BuildSideMasks();
  // Drops every reference into the model, as a load does before the model changes.
  void DropModelReferences();
  void DrawMaskedSides(TDrawSurface& Surface, const TTriangle& T, std::uint8_t Mask) const;
  // Walk(Surface, First, Stop) for items 0..Count-1: on forks of the canvas, in parts of
  // PartSize on all cores, when there are at least MinParts and the canvas can fork;
  // else once, on the canvas.
  template <class TWalk>
  void DrawInParts(size_t Count, size_t PartSize, size_t MinParts, const TWalk& Walk);
  // Per triangle, in list order: which sides the triangles layer draws and which are
  // open, as SideMask bits (TriSides.h); taken over from every load.
  std::vector<std::uint8_t> FSideMasks;
  // Plan extents of the loaded model's vertices.
  double FModelMinX = 0, FModelMinY = 0, FModelMaxX = 0, FModelMaxY = 0;
  std::vector<int> FVisible;  // scratch for the positions of a paint
  // The device points of the vertices for the full-extent walks of one view of the
  // model (FPixelsView: the view, the drawing rectangle and the model's load), kept while
  // repaints show the same view; FPixelsMade is false when the vertices would not go in a
  // table.
  int FCornerTableFrom = DefaultCornerTableFrom;
  TCornerPixels FCornerPixels;
  std::vector<double> FPixelsView;
  bool FPixelsMade = false;
  bool FCornerTableDrew = false;
  unsigned FLoads = 0;  // models shown so far: a new model needs a new table
  // Draws the masked sides of triangles From..To-1 with the corner table, on Surface.
  void DrawSidesByTable(TDrawSurface& Surface, int From, int To, std::uint8_t Want) const;
  // Whether the corner table is made for the current view, making it when not.
  bool CornerTableForView();
  bool FVisibleIsView = false;  // FVisible holds the index's answer for this paint's view
  std::unique_ptr<TTerrainViews> FTerrain;
  bool FElevationLabels = false;
  bool FHasMark = false;
  double FMarkX = 0, FMarkY = 0;
};
