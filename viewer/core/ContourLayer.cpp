#include "ContourLayer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>
#include <stdexcept>
#include <vector>

#include "MapViewCore.h"

TContourLayer::~TContourLayer() {
  FCancel = true;
  Join();
}

void TContourLayer::Join() {
  if (FWorker.joinable()) FWorker.join();
}

void TContourLayer::Start(const TTriangleMesh& Mesh, const TContourOptions& Options) {
  if (FHaveOptions && Options.Interval == FOptions.Interval && Options.Base == FOptions.Base)
    return;
  Cancel();
  FOptions = Options;
  FHaveOptions = true;
  FCancel = false;
  FFinished = false;
  const unsigned Generation = FGeneration;
  FWorker = std::thread([this, &Mesh, Options, Generation, Trace = FTracer] {
    TResult R;
    R.Options = Options;
    try {
      R.Set = Trace(Mesh, Options, &FCancel);
    } catch (const std::bad_alloc&) {
      R.Problem = "Not enough memory to trace the contours; the lines shown before are kept.";
    } catch (const std::exception& E) {
      // Levels the mesh cannot take show no lines, and say why.
      R.Set = TContourSet{};
      R.Problem = E.what();
    }
    if (!FCancel) {
      std::lock_guard<std::mutex> G(FLock);
      FPending = std::move(R);
      FPendingGeneration = Generation;
    }
    FFinished = true;
    if (!FCancel && OnReady) OnReady();
  });
}

void TContourLayer::Cancel() {
  FCancel = true;
  Join();
  std::lock_guard<std::mutex> G(FLock);
  FPending.reset();
  ++FGeneration;
}

void TContourLayer::Stop() {
  Cancel();
  FLines.reset();
  FProblem.clear();
  FHaveOptions = false;
}

bool TContourLayer::Land() {
  std::lock_guard<std::mutex> G(FLock);
  if (!FPending || FPendingGeneration != FGeneration) return false;
  FProblem = std::move(FPending->Problem);
  if (FPending->Set) {
    FLines = std::move(FPending->Set);
    FLinesOptions = FPending->Options;
  } else {
    // Nothing was traced for these options: asking for them again tries again.
    FHaveOptions = false;
  }
  FPending.reset();
  return true;
}

void TContourLayer::Wait() { Join(); }

std::string ContourLabel(double Level) {
  char Buf[32];
  std::snprintf(Buf, sizeof Buf, "%.10g", Level == 0 ? 0.0 : Level);
  return Buf;
}

namespace {

struct TLabelBox {
  int L, T, R, B;
  bool Meets(const TLabelBox& O) const { return L < O.R && O.L < R && T < O.B && O.T < B; }
};

}  // namespace

void TContourLayer::Draw(TMapViewCore& Map) const {
  TDrawSurface* S = Map.DrawCanvas();
  if (!S || !FLines) return;
  const double L = Map.ViewLeft(), R = Map.ViewRight(), B = Map.ViewBottom(), T = Map.ViewTop();
  const int Heavy = std::max(2, (2 * S->PixelsPerInchX() + 48) / 96);
  const TColor Brown{150, 75, 0};
  S->SetPenColor(Brown);
  std::vector<const TContourLine*> Labelled;
  for (bool Index : {false, true}) {
    S->SetPenWidth(Index ? Heavy : 1);
    for (const TContourLine& C : FLines->Lines) {
      if (C.Index != Index || C.Points.size() < 2) continue;
      // Only lines whose box meets the window can show there.
      if (C.MaxX < L || C.MinX > R || C.MaxY < B || C.MinY > T) continue;
      for (size_t i = 1; i < C.Points.size(); ++i)
        Map.DrawLine(C.Points[i - 1].X, C.Points[i - 1].Y, C.Points[i].X, C.Points[i].Y);
      if (Index) Labelled.push_back(&C);
    }
  }
  S->SetPenWidth(1);
  // Labels: centred on an index line, one every Spacing pixels along it, each where its
  // box lies inside the map and clear of every label already placed. Zoomed out, the
  // lines crowd together and the boxes collide, so labels appear only once they fit.
  const TDeviceRect& D = Map.DrawRect();
  const int TH = S->TextHeight("0");
  const int Spacing = 12 * TH;
  std::vector<TLabelBox> Placed;
  S->SetBrushStyle(TBrushStyle::bsSolid);
  const TColor OldFont = S->FontColor();
  S->SetFontColor(Brown);
  for (const TContourLine* C : Labelled) {
    const std::string Text = ContourLabel(C->Level);
    const int TW = S->TextWidth(Text);
    // Label centres keep half a label from the map's edges.
    const double BL = D.Left + TW / 2.0 + 1, BR = D.Right - TW / 2.0 - 1;
    const double BT = D.Top + TH / 2.0, BB = D.Bottom - TH / 2.0;
    double Next = Spacing / 2.0;  // device length along the line to the next try
    for (size_t i = 1; i < C->Points.size(); ++i) {
      const double X0 = Map.WorldToDeviceX(C->Points[i - 1].X);
      const double Y0 = Map.WorldToDeviceY(C->Points[i - 1].Y);
      const double DX = Map.WorldToDeviceX(C->Points[i].X) - X0;
      const double DY = Map.WorldToDeviceY(C->Points[i].Y) - Y0;
      const double Len = std::hypot(DX, DY);
      if (!(Len > 0)) continue;
      // The part of this segment whose points may carry a label (clipped to the box),
      // as lengths along it; zoomed in, a segment may be far longer than the map.
      double In = 0, Out = Len;
      auto Clip = [&](double P0, double DP, double Lo, double Hi) {
        if (DP == 0) {
          if (P0 < Lo || P0 > Hi) Out = -1;
          return;
        }
        double A = (Lo - P0) / DP * Len, B = (Hi - P0) / DP * Len;
        if (A > B) std::swap(A, B);
        In = std::max(In, A);
        Out = std::min(Out, B);
      };
      Clip(X0, DX, BL, BR);
      Clip(Y0, DY, BT, BB);
      if (Next < In) Next = In;
      for (; Next <= Out;) {
        const int CX = int(X0 + DX * Next / Len), CY = int(Y0 + DY * Next / Len);
        const TLabelBox Box{CX - TW / 2 - 1, CY - TH / 2, CX - TW / 2 + TW + 1, CY - TH / 2 + TH};
        if (std::any_of(Placed.begin(), Placed.end(),
                        [&](const TLabelBox& O) { return O.Meets(Box); })) {
          Next += TW;  // crowded here: try a little further on
          continue;
        }
        Placed.push_back(Box);
        S->TextOut(Box.L + 1, Box.T, Text);
        Next += Spacing;
      }
      Next = std::max(0.0, Next - Len);
    }
  }
  S->SetFontColor(OldFont);
}
