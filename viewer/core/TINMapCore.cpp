#include "TINMapCore.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "MapLabels.h"
#include "MapViewCore.h"
#include "Parallel.h"
#include "Streams.h"
#include "TINModel.h"
#include "TriPrefetch.h"
#include "TriSides.h"
#include "Utils.h"

TTINMapCore::TTINMapCore(TMapViewCore& Map, IMainWindowShell& Shell)
    : FMap(Map),
      FShell(Shell),
      FModel(std::make_unique<TKelvaneTINModel>()),
      FTerrain(std::make_unique<TTerrainViews>(Map, *FModel)) {}

TTINMapCore::~TTINMapCore() = default;

void TTINMapCore::AttachToolWindows(ITriangleInfo* TriInfo, IHeaderInfo* HeaderInfo,
                                    IHealthCheck* Health) {
  FTriInfo = TriInfo;
  FHeaderInfo = HeaderInfo;
  FHealthCheck = Health;
  if (FTriInfo) {
    FTriInfo->Events().OnSelectTriangle = [this](TTriangle* T) { SelectTriangle(T); };
    FTriInfo->Events().OnClose = [this] { TriInfoClosed(); };
    FTriInfo->SetModel(FModel.get());
    FTriInfo->Events().OnZoomToTriangle = [this] { ZoomToSelectedTriangle(); };
  }
  if (FHeaderInfo) FHeaderInfo->Events().OnClose = [this] { HeaderInfoClosed(); };
  if (FHealthCheck) {
    FHealthCheck->Events().OnSelectTriangle = [this](TTriangle* T) { SelectTriangle(T); };
    FHealthCheck->Events().OnZoomToTriangle = [this] { ZoomToSelectedTriangle(); };
  }
}

std::unique_ptr<TKelvaneTINModel> TTINMapCore::ReadModelFile(const std::string& FileName,
                                                             TWorkProgress* Progress) {
  // The file is read a block at a time as it is decoded, never held whole.
  std::unique_ptr<TFileStream> Stream;
  try {
    Stream = std::make_unique<TFileStream>(FileName, TFileStream::fmOpenRead);
  } catch (const EFNotRegularError& E) {
    // A folder, pipe or device: say which, as the name alone does not tell.
    throw EFOpenError(CannotOpenText(FileName, E.Reason(), false));
  } catch (const EFOpenError&) {
    throw EFOpenError(CannotOpenText(FileName, "", false));
  }
  auto Loaded = std::make_unique<TKelvaneTINModel>();
  // The index is built once the model is shown (ShowLoadedModel): the first picture
  // does not need it.
  Loaded->LoadFromStream(*Stream, Progress, false);
  return Loaded;
}

void TTINMapCore::LoadModelFile(const std::string& FileName) {
  // A file that cannot be opened changes nothing (the open errors come before any
  // reading); one that fails to load leaves the previous model whole.
  std::unique_ptr<TKelvaneTINModel> Loaded;
  try {
    Loaded = ReadModelFile(FileName, nullptr);
  } catch (const EFOpenError&) {
    throw;
  } catch (...) {
    LoadFailed();
    throw;
  }
  ShowLoadedModel(*Loaded, FileName);
}

void TTINMapCore::DropModelReferences() {
  FSelectedTriangle = nullptr;
  FHoverTriangle = nullptr;
  FHasMark = false;
  FShell.SetZoomToTriangleEnabled(false);
  if (FTriInfo) FTriInfo->ResetTriangleInfo();
}

void TTINMapCore::LoadFailed() {
  // The previous model is still whole, and so are the tool windows' rows into it;
  // only the selection went, so the red triangle goes too.
  DropModelReferences();
  FMap.Repaint();
}

void TTINMapCore::ShowLoadedModel(TKelvaneTINModel& Loaded, const std::string& FileName) {
  // References into the model die with the load.
  DropModelReferences();
  // The contour worker reads the model: stop it before the model is refilled.
  FTerrain->ModelChanging();
  if (FHealthCheck) FHealthCheck->ModelChanging();
  FModel->TakeLoaded(Loaded);
  ++FLoads;
  // The whole model in view, with no way back to the previous file's views.
  ShowModelName(FModel->ModelName());
  // Worked out once here for the map and the terrain views.
  TExtents E;
  FModel->Vertices().GetExtents(E.MinX, E.MinY, E.MinZ, E.MaxX, E.MaxY, E.MaxZ);
  FModelMinX = E.MinX, FModelMinY = E.MinY, FModelMaxX = E.MaxX, FModelMaxY = E.MaxY;
  // A model without vertices has no extents; the view keeps the ones it has.
  if (FModel->Vertices().Count() > 0)
    FMap.SetExtents(FModelMinX, FModelMaxX, FModelMinY, FModelMaxY);
  // The load worked out the masks as it decoded the neighbours.
  FSideMasks = FModel->TakeSideFlags();
  if (FSideMasks.size() != static_cast<size_t>(FModel->Triangles().Count())) BuildSideMasks();
  FTerrain->ModelLoaded(true, &E);
  ZoomExtents();
  FMap.ClearHistory();
  FShell.SetZoomPreviousEnabled(false);
  if (FHeaderInfo) FHeaderInfo->ShowHeader(FModel->Header());
  if (FHealthCheck) {
    if (FHealthInBackground)
      FHealthCheck->CheckShownModel(*FModel);
    else
      FHealthCheck->CheckModel(*FModel);
  }
  FShell.SetCaption(std::string(BaseCaption) + " - [" + FileName + "]");
  // Picking and zoomed drawing need the index; it is built while the picture is shown
  // (unless the drawing above needed it already).
  FModel->BuildIndexInBackground();
}

void TTINMapCore::ShowModelName(const std::string& Name) {
  FModelName = Name;
  FShell.SetModelNameText(Name);
}

void TTINMapCore::SelectTriangle(TTriangle* T) {
  FSelectedTriangle = T;
  FMap.Repaint();
  if (T && FTriInfo) FTriInfo->ShowTriangle(T);
  FShell.SetZoomToTriangleEnabled(T != nullptr);
}

bool TTINMapCore::TriangleZoomRect(const TTriangle& T, double Rect[4]) {
  double MinX = 1e99, MinY = 1e99, MinZ = 1e99, MaxX = -1e99, MaxY = -1e99, MaxZ = -1e99;
  for (int k = 1; k <= 3; ++k) T.Vertex(k)->UpdateExtents(MinX, MinY, MinZ, MaxX, MaxY, MaxZ);
  double hx = (MaxX - MinX) / 2, hy = (MaxY - MinY) / 2;
  // A flat side (corners sharing one X or one Y) takes the half-size of the other side,
  // so there is a rectangle to fit.
  if (hx == 0) hx = hy;
  if (hy == 0) hy = hx;
  Rect[0] = MinX - hx;
  Rect[1] = MaxX + hx;
  Rect[2] = MinY - hy;
  Rect[3] = MaxY + hy;
  return hx > 0 && hy > 0;
}

void TTINMapCore::ZoomToSelectedTriangle() {
  if (!FSelectedTriangle) return;
  double R[4];
  if (TriangleZoomRect(*FSelectedTriangle, R)) {
    FMap.ZoomToRect(true, R[0], R[1], R[2], R[3]);
  } else {
    // All corners on one point: centre on it at the current zoom.
    FMap.ZoomAbout(true, R[0], R[2], FMap.Zoom());
  }
}

void TTINMapCore::ZoomIn() { FMap.SetZoom(FMap.Zoom() * 2); }
void TTINMapCore::ZoomOut() { FMap.SetZoom(FMap.Zoom() * 0.5); }
void TTINMapCore::ZoomExtents() { FMap.SetView(true, FMap.TotalLeft(), FMap.TotalBottom(), 1); }
void TTINMapCore::ZoomPrevious() { FMap.ZoomPrevious(); }

std::string TTINMapCore::PositionText(double X, double Y, bool HasHeight, double Z) {
  std::string S = FormatFixed(X, 3) + ", " + FormatFixed(Y, 3);
  if (HasHeight) S += ", " + FormatFixed(Z, 3);
  return S;
}

void TTINMapCore::MapMouseDown(int X, int Y) {
  FMouseDownX = X;
  FMouseDownY = Y;
}

void TTINMapCore::MapMouseMove(int X, int Y) {
  const double Xw = FMap.DeviceToWorldX(X), Yw = FMap.DeviceToWorldY(Y);
  double Z = 0;
  FHoverTriangle = FModel->FindTriangle(Xw, Yw, Z);
  FShell.SetPositionText(PositionText(Xw, Yw, FHoverTriangle != nullptr, Z));
}

void TTINMapCore::MapMouseUp(int X, int Y) {
  if (FTerrain->ProfileMode()) {
    if (!FTerrain->TakeSkipRelease() && std::abs(X - FMouseDownX) + std::abs(Y - FMouseDownY) < 5)
      FTerrain->ProfileClick(X, Y);
    return;
  }
  // A press and release at most 4 pixels apart (Manhattan) is a click, and picks.
  if (std::abs(X - FMouseDownX) + std::abs(Y - FMouseDownY) < 5) SelectTriangle(FHoverTriangle);
}

void TTINMapCore::MapDblClick() {
  if (FTerrain->ProfileMode()) return FTerrain->ProfileDblClick();
  if (!FTriInfoChecked) ToggleTriangleInfo();
}

void TTINMapCore::MapViewChanged() {
  if (FShell.IsShowing()) FShell.SetZoomPreviousEnabled(FMap.CanZoomPrevious());
}

void TTINMapCore::ToggleLayer(TLayer L) {
  bool& On = FLayers[static_cast<int>(L)];
  On = !On;
  FMap.Repaint();
}

void TTINMapCore::SetElevationLabels(bool On) {
  FElevationLabels = On;
  FMap.Repaint();
}

void TTINMapCore::ToggleTriangleInfo() {
  FTriInfoChecked = !FTriInfoChecked;
  FShell.SetTriangleInfoChecked(FTriInfoChecked);
  if (FTriInfo) FTriInfo->SetVisible(FTriInfoChecked);
}

void TTINMapCore::ToggleFileHeader() {
  FFileHeaderChecked = !FFileHeaderChecked;
  FShell.SetFileHeaderChecked(FFileHeaderChecked);
  if (FHeaderInfo) FHeaderInfo->SetVisible(FFileHeaderChecked);
}

void TTINMapCore::ShowHealthCheck() {
  if (FHealthCheck) FHealthCheck->SetVisible(true);
}

void TTINMapCore::TriInfoClosed() {
  FTriInfoChecked = false;
  FShell.SetTriangleInfoChecked(false);
}

void TTINMapCore::HeaderInfoClosed() {
  FFileHeaderChecked = false;
  FShell.SetFileHeaderChecked(false);
}

namespace {
// The SideMask of triangle T at list Position; a loaded triangle numbered N is at N - 1.
std::uint8_t SideMaskOf(const TTriangle& T, int Position) {
  auto At = [](const TTriangle* N) { return N ? N->Number - 1 : NoNeighbour; };
  return SideMask(Position, At(T.Neighbour(1)), At(T.Neighbour(2)), At(T.Neighbour(3)));
}
}  // namespace

void TTINMapCore::DrawTriangleSides(const TTriangle& T, int Position, bool EdgesOnly) {
  const std::uint8_t Mask = SideMaskOf(T, Position) & (EdgesOnly ? SidesOpenBits : SidesDrawnBits);
  if (Mask) DrawMaskedSides(*FMap.DrawCanvas(), T, Mask);
}

void TTINMapCore::BuildSideMasks() {
  const TTriangles& List = FModel->Triangles();
  const int Count = List.Count();
  FSideMasks.resize(static_cast<size_t>(Count));
  // Each mask reads the triangle's neighbours, scattered in a large model: ranges on all
  // cores, with the neighbours of a triangle a little ahead asked for early.
  constexpr int RangeSize = 1 << 16, Ahead = 8;
  RunTasks(static_cast<size_t>((std::int64_t{Count} + RangeSize - 1) / RangeSize), [&](size_t r) {
    const int Lo = static_cast<int>(r) * RangeSize, Hi = std::min(Count, Lo + RangeSize);
    for (int p = Lo; p < Hi; ++p) {
      PrefetchTrianglesAhead<TAhead::Neighbours, Ahead>(
          p, Hi, [&](int j) { return static_cast<const TTriangle*>(List.Items(j)); });
      FSideMasks[static_cast<size_t>(p)] =
          SideMaskOf(*static_cast<const TTriangle*>(List.Items(p)), p);
    }
  });
}

void TTINMapCore::DrawMaskedSides(TDrawSurface& Surface, const TTriangle& T,
                                  std::uint8_t Mask) const {
  for (int k = 1; k <= 3; ++k) {
    if (!HasSide(Mask, k)) continue;
    const TTriVertex* A = T.Vertex(k);
    const TTriVertex* B = T.Vertex(NextCorner(k));
    FMap.DrawLineOn(Surface, A->X, A->Y, B->X, B->Y);
  }
}

void TTINMapCore::DrawTriangles(bool EdgesOnly) {
  const TTriangles& List = FModel->Triangles();
  const int Count = List.Count();
  if (Count == 0) return;
  if (FSideMasks.size() != static_cast<size_t>(Count)) BuildSideMasks();
  // Which sides each triangle draws was worked out once per load by the sharing rule
  // (DrawTriangleSides), so a paint reads one byte per triangle and no neighbours.
  const std::uint8_t Want = EdgesOnly ? SidesOpenBits : SidesDrawnBits;
  FVisibleIsView = false;
  // Only triangles whose boxes meet the visible window can draw anything there. When the
  // window takes in much of the model, visiting all in order is cheaper than asking the
  // index; what is drawn is the same either way.
  const double L = FMap.ViewLeft(), R = FMap.ViewRight(), B = FMap.ViewBottom(), T = FMap.ViewTop();
  const double ModelArea = (FModelMaxX - FModelMinX) * (FModelMaxY - FModelMinY);
  const double SeenArea = std::max(0.0, std::min(R, FModelMaxX) - std::max(L, FModelMinX)) *
                          std::max(0.0, std::min(T, FModelMaxY) - std::max(B, FModelMinY));
  if (!(ModelArea > 0) || !(SeenArea < ModelArea / 4)) {
    // A large model's corners are looked up in the view's table of device points.
    if (Count >= FCornerTableFrom && CornerTableForView()) {
      FCornerTableDrew = true;
      DrawInParts(static_cast<size_t>(Count), 1 << 16, 4,
                  [&](TDrawSurface& Surface, size_t From, size_t To) {
                    DrawSidesByTable(Surface, static_cast<int>(From), static_cast<int>(To), Want);
                  });
      return;
    }
    // Triangles First..Stop-1 in order. The corners of a triangle lie anywhere in
    // memory: ask for those a few triangles ahead while drawing this one, so the walk is
    // not one cache miss after another.
    auto Walk = [&](TDrawSurface& Surface, size_t From, size_t To) {
      constexpr int Ahead = 16;
      const int First = static_cast<int>(From), Stop = static_cast<int>(To);
      for (int p = First; p < Stop; ++p) {
        // Only the corners that the triangle's drawn sides end at are read.
        if (p + Ahead < Stop)
          if (const std::uint8_t M = FSideMasks[static_cast<size_t>(p + Ahead)] & Want)
            PrefetchCorners(*static_cast<const TTriangle*>(List.Items(p + Ahead)),
                            CornersOfSides(M));
        const std::uint8_t Mask = FSideMasks[static_cast<size_t>(p)] & Want;
        if (Mask) DrawMaskedSides(Surface, *static_cast<const TTriangle*>(List.Items(p)), Mask);
      }
    };
    DrawInParts(static_cast<size_t>(Count), 1 << 16, 4, Walk);
    return;
  }
  FModel->TrianglesInRect(L, B, R, T, FVisible);
  FVisibleIsView = true;
  // A zoomed view of a very large model still holds thousands of triangles, each read
  // from anywhere in memory: they too are drawn in parts when there are enough.
  DrawInParts(FVisible.size(), 2048, 2, [&](TDrawSurface& Surface, size_t First, size_t Stop) {
    for (size_t i = First; i < Stop; ++i) {
      PrefetchPositionsAhead(List, FVisible, i);
      const int p = FVisible[i];
      const std::uint8_t Mask = FSideMasks[static_cast<size_t>(p)] & Want;
      if (Mask) DrawMaskedSides(Surface, *static_cast<const TTriangle*>(List.Items(p)), Mask);
    }
  });
}

bool TTINMapCore::CornerTableForView() {
  const TDeviceRect& R = FMap.DrawRect();
  std::vector<double> View = {FMap.ViewLeft(),  FMap.ViewBottom(), FMap.ViewRight(), FMap.ViewTop(),
                              FMap.ViewWidth(), FMap.ViewHeight(), double(R.Left),   double(R.Top),
                              double(R.Right),  double(R.Bottom),  double(FLoads)};
  if (View == FPixelsView) return FPixelsMade;
  FPixelsView = std::move(View);
  try {
    FPixelsMade = FCornerPixels.Build(FModel->Vertices(), TKVXVertex::Pool().BlockSize(),
                                      [&](const TTriVertex& V, int& DX, int& DY) {
                                        return FMap.InsideToDevice(V.X, V.Y, DX, DY);
                                      });
  } catch (const std::bad_alloc&) {
    // Without room for the table the walk reads the corners, as for a small model.
    FCornerPixels = TCornerPixels();
    FPixelsMade = false;
  }
  return FPixelsMade;
}

void TTINMapCore::DrawSidesByTable(TDrawSurface& Surface, int From, int To,
                                   std::uint8_t Want) const {
  const TTriangles& List = FModel->Triangles();
  const TCornerPixels& Pixels = FCornerPixels;
  // The table is read at random: its entries for the triangles a few steps on are asked
  // for while this one is drawn.
  constexpr int Ahead = 16;
  for (int p = From; p < To; ++p) {
    if (p + Ahead < To)
      if (const std::uint8_t M = FSideMasks[static_cast<size_t>(p + Ahead)] & Want)
        PrefetchCorners(*static_cast<const TTriangle*>(List.Items(p + Ahead)), CornersOfSides(M),
                        [&](const TTriVertex* V) { Pixels.Prefetch(V); });
    const std::uint8_t Mask = FSideMasks[static_cast<size_t>(p)] & Want;
    if (!Mask) continue;
    const auto& T = *static_cast<const TTriangle*>(List.Items(p));
    for (int k = 1; k <= 3; ++k) {
      if (!HasSide(Mask, k)) continue;
      const TTriVertex* A = T.Vertex(k);
      const TTriVertex* B = T.Vertex(NextCorner(k));
      const std::uint32_t PA = Pixels.Of(A), PB = Pixels.Of(B);
      // Both ends strictly inside the window: drawn unclipped, as DrawLineOn would.
      if (PA != TCornerPixels::None && PB != TCornerPixels::None) {
        Surface.MoveTo(TCornerPixels::X(PA), TCornerPixels::Y(PA));
        Surface.LineTo(TCornerPixels::X(PB), TCornerPixels::Y(PB));
      } else {
        FMap.DrawLineOn(Surface, A->X, A->Y, B->X, B->Y);
      }
    }
  }
}

template <class TWalk>
void TTINMapCore::DrawInParts(size_t Count, size_t PartSize, size_t MinParts, const TWalk& Walk) {
  TDrawSurface& Canvas = *FMap.DrawCanvas();
  // Each part on a fork of the canvas, on all cores; one pen, so the parts may draw in
  // any order.
  const size_t Parts = (Count + PartSize - 1) / PartSize;
  std::vector<std::unique_ptr<TDrawSurface>> Forks;
  if (Parts >= MinParts && TaskThreads() > 1) {
    for (size_t i = 0; i < Parts; ++i) {
      Forks.push_back(Canvas.Fork());
      if (!Forks.back()) {
        Forks.clear();
        break;
      }
    }
  }
  if (Forks.empty()) {
    Walk(Canvas, size_t{0}, Count);
    return;
  }
  RunTasks(Parts,
           [&](size_t i) { Walk(*Forks[i], i * PartSize, std::min(Count, (i + 1) * PartSize)); });
  for (auto& F : Forks) Canvas.Join(*F);
}

void TTINMapCore::MapPaint() {
  TDrawSurface* Canvas = FMap.DrawCanvas();
  if (!Canvas) return;
  const TKVXFileHeader& H = FModel->Header();
  FVisibleIsView = false;
  FCornerTableDrew = false;
  FTerrain->PaintUnder();
  if (LayerShown(TLayer::Limits)) {
    Canvas->SetPenColor(clSilver);
    FMap.DrawLine(H.MinimumEasting, H.MinimumNorthing, H.MinimumEasting, H.MaximumNorthing);
    FMap.DrawLine(H.MinimumEasting, H.MaximumNorthing, H.MaximumEasting, H.MaximumNorthing);
    FMap.DrawLine(H.MaximumEasting, H.MaximumNorthing, H.MaximumEasting, H.MinimumNorthing);
    FMap.DrawLine(H.MaximumEasting, H.MinimumNorthing, H.MinimumEasting, H.MinimumNorthing);
  }
  if (LayerShown(TLayer::Triangles)) {
    Canvas->SetPenColor(clGreen);
    DrawTriangles(false);
  }
  if (LayerShown(TLayer::Edges)) {
    Canvas->SetPenColor(clBlue);
    DrawTriangles(true);
  }
  if (LayerShown(TLayer::StartPoints)) {
    Canvas->SetPenColor(clBlack);
    const TKVXStartPoints& SP = FModel->StartPoints();
    for (int i = 0; i < SP.Count(); ++i) FMap.DrawCross(SP.StartPoint(i)->X, SP.StartPoint(i)->Y);
  }
  if (FSelectedTriangle) {
    Canvas->SetPenColor(clRed);
    DrawTriangleSides(*FSelectedTriangle, 0, false);
  }
  if (FHasMark) {
    Canvas->SetPenColor(clRed);
    FMap.DrawCross(FMarkX, FMarkY);
  }
  FTerrain->PaintOver();
  // Labels over the lines; only on screen, where they can be read at this zoom. The
  // triangle numbers belong to the Triangles layer, the vertex elevations to their own
  // option.
  const bool Numbers = LayerShown(TLayer::Triangles);
  if (!FMap.Printing() && (Numbers || FElevationLabels)) {
    TLabelOptions Options;
    Options.Numbers = Numbers;
    Options.Elevations = FElevationLabels;
    const double Area = (FModelMaxX - FModelMinX) * (FModelMaxY - FModelMinY);
    if (Area > 0) Options.Density = FModel->Triangles().Count() / Area;
    Options.ViewListed = FVisibleIsView;
    DrawMapLabels(FMap, *FModel, Options, FVisible);
  }
  // The legend over everything the map drew; the scale bar follows it (the map view
  // draws it after this paint).
  FTerrain->PaintLegend();
}
