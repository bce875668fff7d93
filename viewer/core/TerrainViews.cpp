#include "TerrainViews.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "MapViewCore.h"
#include "TriStore.h"

namespace {
constexpr TColor ProfileColour{255, 0, 255};

bool SameFrame(const TShadeFrame& A, const TShadeFrame& B) {
  return A.ViewLeft == B.ViewLeft && A.ViewBottom == B.ViewBottom && A.ViewWidth == B.ViewWidth &&
         A.ViewHeight == B.ViewHeight && A.Width == B.Width && A.Height == B.Height;
}
// Shades a view: every triangle (Positions null), making the whole mesh's per-triangle
// tables for it when they are missing, which only a view of all of it pays back; or the
// triangles at Positions, through the tables only when they are there already (else from
// their corners).
void ShadeView(const TTriangleMesh& Mesh, const std::vector<int>* Positions,
               const TShadeFrame& Frame, const TShadeOptions& Options, TPixelBlock& Out,
               std::vector<std::uint16_t>& Shades, std::vector<std::int32_t>& Corners,
               TShadeScratch& Scratch) {
  const bool Tables = Shades.size() == size_t(Mesh.Triangles().Count());
  if (!Tables && !Positions) {
    Shades = TriangleShades(Mesh);
    Corners = TriangleCorners(Mesh);
  }
  const bool Use = Tables || !Positions;
  ShadeTriangles(Mesh, Positions, Frame, Options, Out, Use ? &Shades : nullptr,
                 Use ? &Corners : nullptr, &Scratch);
}
}  // namespace

// The shading worker: one thread that shades the latest view asked for. It reads the
// mesh only, keeps its own shades, corner table and scratch (the window's thread keeps
// its own for what it shades itself), and hands a finished picture over under the lock.
struct TTerrainViews::TShader {
  explicit TShader(const TTriangleMesh& Mesh, std::function<void()>& OnReady)
      : Mesh(Mesh), OnReady(OnReady), Thread([this] { Run(); }) {}
  ~TShader() {
    {
      const std::lock_guard<std::mutex> L(Lock);
      Quit = true;
      Stop = true;
    }
    Wake.notify_one();
    Thread.join();
  }
  // A newer view: the work on an older one stops. Zoomed: only the triangles whose boxes
  // meet Rect (left, bottom, right, top), looked up in the mesh's index, which the caller
  // has made (so that the worker only reads it); else all of them.
  void Ask(const TShadeFrame& F, bool Zoomed, const double Rect[4], const TShadeOptions& O) {
    {
      const std::lock_guard<std::mutex> L(Lock);
      Frame = F;
      All = !Zoomed;
      std::copy(Rect, Rect + 4, Seen);
      Options = O;
      Asked = true;
      Stop = true;
    }
    Wake.notify_one();
  }
  // The picture of the last view asked for, once it is done.
  bool Take(const TShadeFrame& F, TPixelBlock& Out) {
    const std::lock_guard<std::mutex> L(Lock);
    if (!Done || Asked || !SameFrame(DoneFrame, F)) return false;
    std::swap(Out, Picture);
    Done = false;
    return true;
  }
  bool Busy() {
    const std::lock_guard<std::mutex> L(Lock);
    return Asked || Working || Done;
  }
  bool Ready() {
    const std::lock_guard<std::mutex> L(Lock);
    return Done && !Asked;
  }

  void Run() {
    TShadeFrame F;
    std::vector<int> Positions;
    double Rect[4] = {};
    bool Everything = false;
    TShadeOptions O;
    TPixelBlock Block;
    for (;;) {
      {
        std::unique_lock<std::mutex> L(Lock);
        Working = false;
        Wake.wait(L, [&] { return Quit || Asked; });
        if (Quit) return;
        F = Frame, Everything = All, O = Options;
        std::copy(Seen, Seen + 4, Rect);
        Asked = false, Done = false, Working = true;
        Stop = false;
      }
      if (!Everything) Mesh.TrianglesInRect(Rect[0], Rect[1], Rect[2], Rect[3], Positions);
      O.Stop = &Stop;
      ShadeView(Mesh, Everything ? nullptr : &Positions, F, O, Block, Shades, Corners, Scratch);
      bool Landed = false;
      {
        const std::lock_guard<std::mutex> L(Lock);
        if (!Stop && !Asked) {
          std::swap(Picture, Block);
          DoneFrame = F;
          Done = Landed = true;
        }
      }
      if (Landed && OnReady) OnReady();
    }
  }

  const TTriangleMesh& Mesh;
  std::function<void()>& OnReady;
  std::vector<std::uint16_t> Shades;
  std::vector<std::int32_t> Corners;
  TShadeScratch Scratch;
  std::atomic<bool> Stop{false};
  std::mutex Lock;  // guards what follows
  std::condition_variable Wake;
  bool Quit = false, Asked = false, Working = false, Done = false, All = false;
  TShadeFrame Frame, DoneFrame;
  double Seen[4] = {};
  TShadeOptions Options;
  TPixelBlock Picture;
  std::thread Thread;  // last: starts once the rest is made
};

TTerrainViews::TTerrainViews(TMapViewCore& Map, const TTriangleMesh& Mesh)
    : FMap(Map), FMesh(Mesh) {}

TTerrainViews::~TTerrainViews() { StopShading(); }

void TTerrainViews::StopShading() {
  FShader.reset();
  FRequested = false;
}

void TTerrainViews::SetShadeInBackground(bool On, int SyncWork) {
  FInBackground = On;
  FSyncWork = SyncWork;
  if (!On) StopShading();
}

bool TTerrainViews::Shading() const { return FShader && FShader->Busy(); }
bool TTerrainViews::PictureReady() const { return FShader && FShader->Ready(); }

void TTerrainViews::ShadingReady() {
  if (!FShader || !FRequested || !FShader->Take(FRequestedFrame, FPicture)) return;
  FPictureFrame = FRequestedFrame;
  FPictureValid = true;
  FRequested = false;
  FMap.Repaint();
}

void TTerrainViews::ModelChanging() {
  FContours.Stop();
  // The worker reads the mesh: it ends before the mesh changes.
  StopShading();
}

void TTerrainViews::ModelLoaded(bool Changed, const TExtents* Extents) {
  if (!Changed) {
    // Only the contour run was stopped; the rest still fits the model.
    if (FContoursShown) FContours.Start(FMesh, FContourOptions);
    return;
  }
  FHasModel = FMesh.Vertices().Count() > 0;
  FMinX = FMinY = FMinZ = FMaxX = FMaxY = FMaxZ = 0;
  if (FHasModel && Extents) {
    FMinX = Extents->MinX, FMinY = Extents->MinY, FMinZ = Extents->MinZ;
    FMaxX = Extents->MaxX, FMaxY = Extents->MaxY, FMaxZ = Extents->MaxZ;
  } else if (FHasModel) {
    FMesh.Vertices().GetExtents(FMinX, FMinY, FMinZ, FMaxX, FMaxY, FMaxZ);
  }
  // The line and marker belong to the previous model's ground.
  FShades.clear();
  FCorners.clear();
  FShadeScratch = {};
  FPictureValid = false;
  FLine.clear();
  FDrawing = false;
  FMarkerShown = false;
  if (FContoursShown) FContours.Start(FMesh, FContourOptions);
}

void TTerrainViews::SetContoursShown(bool On) {
  FContoursShown = On;
  if (On) FContours.Start(FMesh, FContourOptions);
  FMap.Repaint();
}

void TTerrainViews::SetContourOptions(const TContourOptions& O) {
  FContourOptions = O;
  if (FContoursShown) FContours.Start(FMesh, FContourOptions);
  FMap.Repaint();
}

const TContourSet* TTerrainViews::ReadyContours() const {
  const TContourSet* Set = FContours.Lines();
  // A set that stands for levels the mesh could not take has no interval.
  const bool Same = Set && Set->Interval > 0 &&
                    FContours.Options().Interval == FContourOptions.Interval &&
                    FContours.Options().Base == FContourOptions.Base;
  return Same ? Set : nullptr;
}

void TTerrainViews::ContoursReady() {
  if (!FContours.Land()) return;
  if (!FContours.Problem().empty() && OnContourProblem) OnContourProblem(FContours.Problem());
  if (FContoursShown) FMap.Repaint();
}

void TTerrainViews::SetColoursShown(bool On) {
  FColoursShown = On;
  FMap.Repaint();
}

void TTerrainViews::SetProfileMode(bool On) {
  FProfileMode = On;
  if (!On && FDrawing) {
    FDrawing = false;
    FLine.clear();
    FMap.Repaint();
  }
}

void TTerrainViews::ProfileClick(int X, int Y) {
  const TProfilePoint P{FMap.DeviceToWorldX(X), FMap.DeviceToWorldY(Y)};
  if (!FDrawing) {
    FLine.clear();
    FMarkerShown = false;
    FDrawing = true;
  }
  if (FLine.empty() || FLine.back().X != P.X || FLine.back().Y != P.Y) FLine.push_back(P);
  FMap.Repaint();
}

void TTerrainViews::ProfileDblClick() {
  if (!FDrawing) return;
  // The double click's first press already added its point.
  FSkipRelease = true;
  if (FLine.size() < 2) return;  // one point makes no line yet: keep drawing
  FDrawing = false;
  FMap.Repaint();
  if (OnProfileDone) OnProfileDone(FLine);
}

bool TTerrainViews::TakeSkipRelease() {
  const bool S = FSkipRelease;
  FSkipRelease = false;
  return S;
}

void TTerrainViews::SetProfileMarker(bool Shown, double X, double Y) {
  if (Shown == FMarkerShown && X == FMarkerX && Y == FMarkerY) return;
  FMarkerShown = Shown;
  FMarkerX = X;
  FMarkerY = Y;
  FMap.Repaint();
}

bool TTerrainViews::ProfileDistanceNear(int X, int Y, int Pixels, double& Distance) const {
  if (FDrawing || FLine.size() < 2) return false;
  double Best = double(Pixels) + 0.5, Along = 0;
  bool Found = false;
  for (size_t i = 1; i < FLine.size(); ++i) {
    const TProfilePoint &A = FLine[i - 1], &B = FLine[i];
    const double AX = FMap.WorldToDeviceX(A.X), AY = FMap.WorldToDeviceY(A.Y);
    const double BX = FMap.WorldToDeviceX(B.X), BY = FMap.WorldToDeviceY(B.Y);
    const double DX = BX - AX, DY = BY - AY, L2 = DX * DX + DY * DY;
    const double T = L2 > 0 ? std::clamp(((X - AX) * DX + (Y - AY) * DY) / L2, 0.0, 1.0) : 0;
    const double D = std::hypot(AX + T * DX - X, AY + T * DY - Y);
    const double Len = std::hypot(B.X - A.X, B.Y - A.Y);
    if (D < Best) {
      Best = D;
      Distance = Along + T * Len;
      Found = true;
    }
    Along += Len;
  }
  return Found;
}

void TTerrainViews::PaintUnder() {
  TDrawSurface* S = FMap.DrawCanvas();
  if (!S || !FColoursShown || !FHasModel) return;
  const TDeviceRect& D = FMap.DrawRect();
  // A printer page has many times the screen's pixels; beyond about four million the
  // picture is shaded coarser and scaled up, which paper does not show.
  constexpr double MaxPixels = 4e6;
  const double All = double(D.Width()) * D.Height();
  const double Step = All > MaxPixels ? std::sqrt(All / MaxPixels) : 1;
  const TShadeFrame Frame{FMap.ViewLeft(),   FMap.ViewBottom(),     FMap.ViewWidth(),
                          FMap.ViewHeight(), int(D.Width() / Step), int(D.Height() / Step)};
  // The same view of the same model again (a marker moved, a selection, contours
  // landing): the picture made last time is still right.
  if (FPictureValid && SameFrame(Frame, FPictureFrame)) {
    FRequested = false;  // a picture the worker may still bring is of a view left
    S->DrawPixels(D, FPicture.Width, FPicture.Height, FPicture.Pixels.data());
    return;
  }
  // Zoomed in, only the triangles near the window; at wide views all, in list order.
  const double ModelArea = (FMaxX - FMinX) * (FMaxY - FMinY);
  const double Seen = FMap.ViewWidth() * FMap.ViewHeight();
  const bool Zoomed = ModelArea > 0 && Seen < ModelArea / 4;
  const double Rect[4] = {FMap.ViewLeft(), FMap.ViewBottom(), FMap.ViewRight(), FMap.ViewTop()};
  // Much to shade (the triangles in view reckoned from the share of the model seen; a
  // pixel costs about a sixteenth of a triangle): a worker does it while the window goes
  // on, asked once per view, and looks up the triangles itself. Till its picture comes
  // (ShadingReady) the last one stands in, moved and scaled to where its ground lies.
  const double Work = double(FMesh.Triangles().Count()) * (Zoomed ? Seen / ModelArea : 1) +
                      double(Frame.Width) * Frame.Height / 16;
  if (FInBackground && !FMap.Printing() && Work > FSyncWork) {
    if (!FRequested || !SameFrame(Frame, FRequestedFrame)) {
      if (Zoomed) FMesh.Index();  // made here, where a paint may wait for it
      if (!FShader) FShader = std::make_unique<TShader>(FMesh, OnShadeReady);
      FShader->Ask(Frame, Zoomed, Rect, TShadeOptions{FMinZ, FMaxZ, true});
      FRequestedFrame = Frame;
      FRequested = true;
    }
    if (FPictureValid) DrawMovedPicture(*S, D, Frame);
    return;
  }
  const std::vector<int>* Positions = nullptr;
  if (Zoomed) {
    FMesh.TrianglesInRect(Rect[0], Rect[1], Rect[2], Rect[3], FVisible);
    Positions = &FVisible;
  }
  FRequested = false;  // whatever the worker is on is of another view
  ShadeView(FMesh, Positions, Frame, TShadeOptions{FMinZ, FMaxZ, true}, FPicture, FShades, FCorners,
            FShadeScratch);
  FPictureFrame = Frame;
  FPictureValid = true;
  S->DrawPixels(D, FPicture.Width, FPicture.Height, FPicture.Pixels.data());
}

void TTerrainViews::DrawMovedPicture(TDrawSurface& S, const TDeviceRect& D,
                                     const TShadeFrame& Frame) const {
  const TShadeFrame& P = FPictureFrame;
  const double Sx = D.Width() / Frame.ViewWidth, Sy = D.Height() / Frame.ViewHeight;
  const double L = D.Left + (P.ViewLeft - Frame.ViewLeft) * Sx;
  const double T = D.Top + (Frame.ViewBottom + Frame.ViewHeight - P.ViewBottom - P.ViewHeight) * Sy;
  const double R = L + P.ViewWidth * Sx, B = T + P.ViewHeight * Sy;
  // Far beyond the window (a view zoomed in a long way): not worth the scaling.
  constexpr double Far = 1 << 20;
  for (double V : {L, T, R, B})
    if (!(std::fabs(V) < Far)) return;
  S.DrawPixels({int(std::lround(L)), int(std::lround(T)), int(std::lround(R)), int(std::lround(B))},
               FPicture.Width, FPicture.Height, FPicture.Pixels.data());
}

void TTerrainViews::DrawLegend(TDrawSurface& S) {
  // A ramp 12 x 100 screen pixels with the highest value above it and the lowest below,
  // in the map's top-right corner; sizes follow the surface's resolution for paper.
  const TDeviceRect& D = FMap.DrawRect();
  const double K = S.PixelsPerInchX() / 96.0;
  const int W = std::max(1, int(12 * K)), H = std::max(1, int(100 * K)), M = int(8 * K);
  const std::string Hi = ContourLabel(FMaxZ), Lo = ContourLabel(FMinZ);
  const int TH = S.TextHeight("0");
  const int TW = std::max(S.TextWidth(Hi), S.TextWidth(Lo));
  const int Right = D.Right - M, Left = Right - std::max(W, TW);
  const int Top = D.Top + M;
  const int RampLeft = Left + (Right - Left - W) / 2, RampTop = Top + TH;
  if (Left < D.Left || RampTop + H + TH > D.Bottom) return;  // no room: no legend
  const TPixelBlock Ramp = LegendRamp(W, H);
  S.DrawPixels({RampLeft, RampTop, RampLeft + W, RampTop + H}, W, H, Ramp.Pixels.data());
  S.SetPenColor(clBlack);
  S.SetBrushStyle(TBrushStyle::bsClear);
  S.Rectangle(RampLeft - 1, RampTop - 1, RampLeft + W + 1, RampTop + H + 1);
  S.SetBrushStyle(TBrushStyle::bsSolid);
  const TColor Old = S.FontColor();
  S.SetFontColor(clBlack);
  S.TextOut(Right - S.TextWidth(Hi) - (Right - Left - S.TextWidth(Hi)) / 2, Top, Hi);
  S.TextOut(Right - S.TextWidth(Lo) - (Right - Left - S.TextWidth(Lo)) / 2, RampTop + H + 1, Lo);
  S.SetFontColor(Old);
}

void TTerrainViews::PaintOver() {
  TDrawSurface* S = FMap.DrawCanvas();
  if (!S) return;
  // Two screen pixels wide, on a high-density screen as well; on paper as wide as on the
  // screen, two pixels of 1/96 inch (0.53 mm), which the printer's own two pixels
  // (0.17 mm at 300 dpi) would make a hairline.
  const double Scale = FMap.Printing() ? S->PixelsPerInchX() / 96.0 : FMap.PaintScale();
  const int Wide = std::max(2, static_cast<int>(std::lround(2 * Scale)));
  if (FContoursShown) FContours.Draw(FMap);
  if (!FLine.empty()) {
    S->SetPenColor(ProfileColour);
    S->SetPenWidth(Wide);
    for (size_t i = 1; i < FLine.size(); ++i)
      FMap.DrawLine(FLine[i - 1].X, FLine[i - 1].Y, FLine[i].X, FLine[i].Y);
    S->SetPenWidth(1);
    for (const TProfilePoint& P : FLine) FMap.DrawCross(P.X, P.Y);
  }
  if (FMarkerShown) {
    S->SetPenColor(clRed);
    S->SetPenWidth(Wide);
    FMap.DrawCross(FMarkerX, FMarkerY);
    S->SetPenWidth(1);
  }
}

void TTerrainViews::PaintLegend() {
  TDrawSurface* S = FMap.DrawCanvas();
  if (S && FColoursShown && FHasModel) DrawLegend(*S);
}
