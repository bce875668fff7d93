#include "ElevationShading.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <type_traits>

#include "MapViewCore.h"
#include "Parallel.h"
#include "TriStore.h"

namespace {

// The raster's small steps are used in more than one loop; each loop must get them
// inlined, as a call per triangle costs more than the step itself.
#define KVX_INLINE __attribute__((always_inline))

// A corner on the block: device point and ramp position in table steps.
struct TCornerPoint {
  double X, Y, Z;
};

// Viridis as a polynomial in T, a published fit to its table (within a few levels of
// 8-bit colour); evaluated once into a table.
constexpr int RampSize = 1024;

TColor ViridisAt(double T) {
  static constexpr double C[7][3] = {{0.2777273272234177, 0.005407344544966578, 0.3340998053353061},
                                     {0.1050930431085774, 1.404613529898575, 1.384590162594685},
                                     {-0.3308618287255563, 0.214847559468213, 0.09509516302823659},
                                     {-4.634230498983486, -5.799100973351585, -19.33244095627987},
                                     {6.228269936347081, 14.17993336680509, 56.69055260068105},
                                     {4.776384997670288, -13.74514537774601, -65.35303263337234},
                                     {-5.435455855934631, 4.645852612178535, 26.3124352495832}};
  std::uint8_t Out[3];
  for (int c = 0; c < 3; ++c) {
    double V = 0;
    for (int k = 6; k >= 0; --k) V = V * T + C[k][c];
    Out[c] = static_cast<std::uint8_t>(std::lround(std::clamp(V, 0.0, 1.0) * 255));
  }
  return TColor{Out[0], Out[1], Out[2]};
}

const std::array<std::uint32_t, RampSize>& Ramp() {
  static const auto Table = [] {
    std::array<std::uint32_t, RampSize> A{};
    for (int i = 0; i < RampSize; ++i) A[size_t(i)] = PackArgb(ViridisAt(i / double(RampSize - 1)));
    return A;
  }();
  return Table;
}

inline int RampIndex(double T) {
  // NaN compares false both ways and lands on 0.
  if (!(T > 0)) return 0;
  if (T >= 1) return RampSize - 1;
  return static_cast<int>(T * (RampSize - 1) + 0.5);
}

// Brightness factor of a plane with upward normal (Nx, Ny, 1) under a light from the
// north-west 45 degrees up, relative to a level plane; softened so the colour still reads.
double ShadeFactor(double Nx, double Ny) {
  constexpr double H = 0.7071067811865476;  // cos 45 = sin 45
  // Light direction (towards the light): west (-x) and north (+y), 45 degrees up.
  const double Lx = -H * H, Ly = H * H, Lz = H;
  const double Len = std::sqrt(Nx * Nx + Ny * Ny + 1);
  if (!std::isfinite(Len)) return 1;
  const double Lambert = std::max(0.0, (Lx * Nx + Ly * Ny + Lz) / Len) / Lz;
  return 1 + 0.45 * (Lambert - 1);
}

inline std::uint32_t Shaded(std::uint32_t P, int F256) {
  if (F256 == 256) return P;
  auto Ch = [&](int Shift) {
    const int V = ((int(P >> Shift) & 255) * F256) >> 8;
    return std::uint32_t(std::min(V, 255)) << Shift;
  };
  return 0xff000000u | Ch(16) | Ch(8) | Ch(0);
}

// Triangles in list order in blocks of this many, each with the span of its corners'
// northings.
constexpr int BlockSize = 64;

// The lowest and highest northing of each block's corners (NaN when one is not a number),
// worked out once for a mesh and its corner table and kept in the scratch.
const std::vector<double>& BlockSpans(const TTriangleMesh& Mesh,
                                      const std::vector<std::int32_t>& Corners,
                                      TShadeScratch& Work) {
  const TTriVertices& Vertices = Mesh.Vertices();
  const TShadeScratch::TSpansOf Of{&Mesh, Corners.data(), Corners.size(), Vertices.Count()};
  if (Work.SpansOf == Of) return Work.Spans;
  const size_t Count = Corners.size() / 3;
  const size_t Blocks = (Count + BlockSize - 1) / BlockSize;
  Work.Spans.resize(2 * Blocks);
  constexpr size_t Range = 1024;
  RunTasks((Blocks + Range - 1) / Range, [&](size_t r) {
    for (size_t k = r * Range; k < std::min(Blocks, (r + 1) * Range); ++k) {
      double Lo = std::numeric_limits<double>::infinity(), Hi = -Lo;
      for (size_t c = k * BlockSize * 3; c < std::min(Count, (k + 1) * BlockSize) * 3; ++c) {
        const double Y = static_cast<const TTriVertex*>(Vertices.Items(Corners[c]))->Y;
        if (std::isnan(Y)) Lo = Hi = Y;
        if (std::isnan(Lo)) break;
        Lo = std::min(Lo, Y), Hi = std::max(Hi, Y);
      }
      Work.Spans[2 * k] = Lo, Work.Spans[2 * k + 1] = Hi;
    }
  });
  Work.SpansOf = Of;
  return Work.Spans;
}

// Narrows the columns Lo..Hi to those of row J near the triangle's crossing of the row:
// the crossing's ends from its sides, widened by a pixel and by far more than their
// rounding, so that every pixel the inside test accepts stays in. Leaves Lo..Hi as they
// are where the crossing is not a number.
KVX_INLINE inline void RowSpan(const double X[3], const double Y[3], int J, int& Lo, int& Hi) {
  double Left = std::numeric_limits<double>::infinity(), Right = -Left;
  for (int k = 0; k < 3; ++k) {
    const int m = k == 2 ? 0 : k + 1;
    const double Ya = Y[k], Yb = Y[m];
    if (!(std::min(Ya, Yb) <= J && J <= std::max(Ya, Yb))) continue;
    double Xa = X[k], Xb = X[m];
    if (Ya != Yb) Xa = Xb = X[k] + (J - Ya) * ((X[m] - X[k]) / (Yb - Ya));
    if (!std::isfinite(Xa) || !std::isfinite(Xb)) return;
    Left = std::min({Left, Xa, Xb}), Right = std::max({Right, Xa, Xb});
  }
  if (!(Left <= Right)) return;  // no side reaches the row
  const double Margin = 1 + (std::fabs(Left) + std::fabs(Right)) * 0x1p-30;
  Left -= Margin, Right += Margin;
  // Lo is not negative, so truncation below is the floor.
  if (Left > Lo) Lo = Left > Hi ? Hi + 1 : int(Left);
  if (Right < Hi) Hi = Right < Lo ? Lo - 1 : int(Right);
}

}  // namespace

std::uint16_t TriangleShade(const TTriangle& T) {
  const TTriVertex *V0 = T.Vertex(1), *V1 = T.Vertex(2), *V2 = T.Vertex(3);
  // The plane's gradient in world units, dZ/dX and dZ/dY, from the corners.
  const double Ax = V1->X - V0->X, Ay = V1->Y - V0->Y, Az = V1->Z - V0->Z;
  const double Bx = V2->X - V0->X, By = V2->Y - V0->Y, Bz = V2->Z - V0->Z;
  const double D = Ax * By - Ay * Bx;
  if (!(D != 0) || !std::isfinite(D)) return 256;
  const double Gx = (Az * By - Ay * Bz) / D, Gy = (Ax * Bz - Az * Bx) / D;
  // Upward normal of z = Gx x + Gy y is (-Gx, -Gy, 1).
  return std::uint16_t(std::lround(ShadeFactor(-Gx, -Gy) * 256));
}

std::vector<std::uint16_t> TriangleShades(const TTriangleMesh& Mesh) {
  const TTriangles& List = Mesh.Triangles();
  std::vector<std::uint16_t> S(size_t(List.Count()));
  for (int p = 0; p < List.Count(); ++p)
    S[size_t(p)] = TriangleShade(*static_cast<const TTriangle*>(List.Items(p)));
  return S;
}

TColor ElevationRampColor(double T) { return UnpackArgb(Ramp()[size_t(RampIndex(T))]); }

TPixelBlock LegendRamp(int Width, int Height) {
  TPixelBlock B;
  B.Width = std::max(0, Width);
  B.Height = std::max(0, Height);
  B.Pixels.resize(size_t(B.Width) * size_t(B.Height));
  for (int y = 0; y < B.Height; ++y) {
    const std::uint32_t P =
        Ramp()[size_t(RampIndex(B.Height > 1 ? 1 - y / double(B.Height - 1) : 0))];
    std::fill_n(B.Pixels.begin() + ptrdiff_t(y) * B.Width, B.Width, P);
  }
  return B;
}

std::vector<std::int32_t> TriangleCorners(const TTriangleMesh& Mesh) {
  const TTriVertices& Vertices = Mesh.Vertices();
  const TTriangles& List = Mesh.Triangles();
  std::vector<std::int32_t> C(size_t(List.Count()) * 3);
  for (int p = 0; p < List.Count(); ++p) {
    const auto* T = static_cast<const TTriangle*>(List.Items(p));
    for (int k = 0; k < 3; ++k) {
      const TTriVertex* V = T->Vertex(k + 1);
      const int i = V->Number - 1;
      // Numbers the filling code did not give, or that name another vertex: no table.
      if (i < 0 || i >= Vertices.Count() || Vertices.Items(i) != V) return {};
      C[size_t(p) * 3 + size_t(k)] = i;
    }
  }
  return C;
}

void ShadeTriangles(const TTriangleMesh& Mesh, const std::vector<int>* Positions,
                    const TShadeFrame& Frame, const TShadeOptions& Options, TPixelBlock& Out,
                    const std::vector<std::uint16_t>* Shades,
                    const std::vector<std::int32_t>* Corners, TShadeScratch* Scratch) {
  using mapview_detail::ScaledOffset;
  TShadeScratch Own;
  TShadeScratch& Work = Scratch ? *Scratch : Own;
  Out.Width = std::max(0, Frame.Width);
  Out.Height = std::max(0, Frame.Height);
  const size_t Size = size_t(Out.Width) * size_t(Out.Height);
  if (Out.Width == 0 || Out.Height == 0 || !(Frame.ViewWidth > 0) || !(Frame.ViewHeight > 0)) {
    Out.Pixels.assign(Size, 0);
    return;
  }
  const auto& Table = Ramp();
  const double Range = Options.MaxZ - Options.MinZ;
  // Heights to ramp positions; a range too wide for a double shrinks both sides first.
  const bool Wide = !std::isfinite(Range);
  const double Scale = Range > 0 && !Wide ? (RampSize - 1) / Range
                       : Wide             ? (RampSize - 1) / (Options.MaxZ / 2 - Options.MinZ / 2)
                                          : 0;
  const double Base = Wide ? Options.MinZ / 2 : Options.MinZ;
  const double ZHalf = Wide ? 0.5 : 1;  // exact: halving is a multiplication
  const TTriangles& List = Mesh.Triangles();
  const int Count = Positions ? int(Positions->size()) : List.Count();
  // Many triangles: the work is shared out on all cores (same picture), and each part
  // clears its own rows.
  // A large picture of few large triangles (zoomed in) is shared out as well: its cost
  // is its pixels.
  constexpr size_t SharePixels = size_t(1) << 20;
  const bool Share = Count > std::max(1, Options.SplitAbove) || (Count > 0 && Size >= SharePixels);
  if (Share)
    Out.Pixels.resize(Size);
  else
    Out.Pixels.assign(Size, 0);
  const double W = Out.Width, H = Out.Height;
  // World to device as the view computes it, with the quotient taken once; a point
  // whose offset overflows goes the view's careful way.
  const double Sx = W / Frame.ViewWidth, Sy = H / Frame.ViewHeight;
  auto Item = [&](int n) {
    return static_cast<const TTriangle*>(List.Items(Positions ? (*Positions)[size_t(n)] : n));
  };
  auto Place = [&](const TTriVertex& V) {
    TCornerPoint P{(V.X - Frame.ViewLeft) * Sx, H - (V.Y - Frame.ViewBottom) * Sy, 0};
    if (!std::isfinite(P.X) || !std::isfinite(P.Y)) {
      P.X = ScaledOffset(V.X, Frame.ViewLeft, W, Frame.ViewWidth);
      P.Y = H - ScaledOffset(V.Y, Frame.ViewBottom, H, Frame.ViewHeight);
    }
    P.Z = (V.Z * ZHalf - Base) * Scale;
    return P;
  };
  // Pixel (i, j) is the device point (i, j): the view draws a world point at the rounded
  // device value, so pixel i stands for i - 0.5 .. i + 0.5. P: device points and ramp
  // positions (in table steps) of the corners. The rows a triangle reaches, J0..J1, and
  // its columns; false when it reaches no pixel (also for NaN).
  auto Reach = [&](const TCornerPoint* const P[3], int& I0, int& I1, int& J0, int& J1) KVX_INLINE {
    const double MinX = std::min({P[0]->X, P[1]->X, P[2]->X});
    const double MaxX = std::max({P[0]->X, P[1]->X, P[2]->X});
    const double MinY = std::min({P[0]->Y, P[1]->Y, P[2]->Y});
    const double MaxY = std::max({P[0]->Y, P[1]->Y, P[2]->Y});
    if (!(MaxX >= 0 && MinX <= W - 1 && MaxY >= 0 && MinY <= H - 1)) return false;
    // The clamped values are not negative, where truncation is the floor.
    const auto Ceil = [](double V) { return int(V) + (int(V) < V); };
    I0 = Ceil(std::max(MinX, 0.0)), I1 = int(std::min(MaxX, W - 1));
    J0 = Ceil(std::max(MinY, 0.0)), J1 = int(std::min(MaxY, H - 1));
    return I0 <= I1 && J0 <= J1;
  };
  // Fills the triangle's pixels in rows RowLo..RowHi.
  auto Fill = [&](const TCornerPoint* const P[3], auto ShadeOf, int RowLo, int RowHi) KVX_INLINE {
    int I0, I1, J0, J1;
    if (!Reach(P, I0, I1, J0, J1)) return;
    J0 = std::max(J0, RowLo), J1 = std::min(J1, RowHi);
    if (J0 > J1) return;
    const double X[3] = {P[0]->X, P[1]->X, P[2]->X}, Y[3] = {P[0]->Y, P[1]->Y, P[2]->Y};
    // Twice the signed area; the edge functions below share its sign inside.
    const double A = (X[1] - X[0]) * (Y[2] - Y[0]) - (Y[1] - Y[0]) * (X[2] - X[0]);
    if (!(A != 0) || !std::isfinite(A)) return;
    const double Z[3] = {P[0]->Z, P[1]->Z, P[2]->Z};
    const int F256 = ShadeOf();
    const double InvA = 1 / A;
    for (int j = J0; j <= J1; ++j) {
      std::uint32_t* Row = Out.Pixels.data() + size_t(j) * size_t(Out.Width);
      // Only the columns near where the row crosses the triangle are tested: a large
      // triangle (zoomed in) would otherwise cost its whole box, many times the pixels
      // it covers. The test below still decides each pixel.
      int Lo = I0, Hi = I1;
      if (Hi - Lo > 8) RowSpan(X, Y, j, Lo, Hi);  // a narrow box costs less than the narrowing
      for (int i = Lo; i <= Hi; ++i) {
        // Barycentric weights; points on a side count as inside, so neighbours share
        // their side's pixels and a corner's pixel gets that corner's exact height.
        const double W0 = ((X[1] - i) * (Y[2] - j) - (Y[1] - j) * (X[2] - i)) * InvA;
        const double W1 = ((X[2] - i) * (Y[0] - j) - (Y[2] - j) * (X[0] - i)) * InvA;
        const double W2 = ((X[0] - i) * (Y[1] - j) - (Y[0] - j) * (X[1] - i)) * InvA;
        if (W0 < 0 || W1 < 0 || W2 < 0) continue;
        const double R = W0 * Z[0] + W1 * Z[1] + W2 * Z[2];
        const int Idx = !(R > 0) ? 0 : R >= RampSize - 1 ? RampSize - 1 : int(R + 0.5);
        Row[i] = Shaded(Table[size_t(Idx)], F256);
      }
    }
  };
  // Every triangle with its corners numbered: each corner is placed once, not once per
  // triangle that has it, and the triangles then read a small record each in list order.
  const bool ByNumber = !Positions && Corners && Corners->size() == size_t(Count) * 3 &&
                        (!Options.Hillshade || Shades);
  // Three doubles a corner point, kept as plain doubles so the block can be reused.
  static_assert(sizeof(TCornerPoint) == 3 * sizeof(double));
  TCornerPoint* Points = nullptr;
  // Triangle n in rows RowLo..RowHi. Numbered (std::true_type): its corners are read
  // from the placed ones; else they are placed here.
  auto Draw = [&](auto Numbered, int n, int RowLo, int RowHi) KVX_INLINE {
    const TCornerPoint* P[3];
    if constexpr (Numbered) {
      const std::int32_t* C = Corners->data() + size_t(n) * 3;
      for (int k = 0; k < 3; ++k) P[k] = Points + C[k];
      Fill(
          P, [&] { return Options.Hillshade ? int((*Shades)[size_t(n)]) : 256; }, RowLo, RowHi);
    } else {
      const TTriangle& T = *Item(n);
      TCornerPoint Q[3];
      for (int k = 0; k < 3; ++k) Q[k] = Place(*T.Vertex(k + 1)), P[k] = &Q[k];
      const int Position = Positions ? (*Positions)[size_t(n)] : n;
      Fill(
          P,
          [&] {
            return !Options.Hillshade ? 256
                   : Shades           ? int((*Shades)[size_t(Position)])
                                      : int(TriangleShade(T));
          },
          RowLo, RowHi);
    }
  };
  // The rows in bands, each drawn by one task from the triangles that reach it, in list
  // order: later triangles cover earlier ones as in a single pass.
  const int BandRows = Share ? std::max(8, (Out.Height + 63) / 64) : Out.Height;
  const int Bands = (Out.Height + BandRows - 1) / BandRows;
  if (ByNumber) {
    const int VCount = Mesh.Vertices().Count();
    Work.Points.resize(size_t(VCount) * 3);
    Points = reinterpret_cast<TCornerPoint*>(Work.Points.data());
    const TTriVertices& Vertices = Mesh.Vertices();
    constexpr int PlaceRange = 1 << 16;
    RunTasks(Share ? size_t(VCount / PlaceRange + 1) : 1, [&](size_t r) {
      const int First = Share ? int(r) * PlaceRange : 0;
      const int End = Share ? std::min(VCount, First + PlaceRange) : VCount;
      for (int v = First; v < End; ++v)
        Points[v] = Place(*static_cast<const TTriVertex*>(Vertices.Items(v)));
    });
  }
  auto Stopped = [&] { return Options.Stop && Options.Stop->load(std::memory_order_relaxed); };
  auto DrawAll = [&](auto Numbered) {
    if (!Share) {
      for (int n = 0; n < Count; ++n) {
        if ((n & 4095) == 0 && Stopped()) return;
        Draw(Numbered, n, 0, Out.Height - 1);
      }
      return;
    }
    // A band may list a triangle that does not reach it (it draws nothing there) but
    // lists every one that does, in list order, as runs of consecutive triangles.
    std::vector<std::vector<TShadeScratch::TRun>>& Lists = Work.Bands;
    auto Add = [](std::vector<TShadeScratch::TRun>& L, int First, int End) {
      if (!L.empty() && L.back().End == First)
        L.back().End = End;
      else
        L.push_back({First, End});
    };
    int Ranges = 1;
    if constexpr (Numbered) {
      // Blocks of triangles by the span of their corners' northings: a block reaches the
      // rows between those of its ends (the device row falls as the northing rises, step
      // by step in doubles too), or any row when one is not a finite number.
      const std::vector<double>& Span = BlockSpans(Mesh, *Corners, Work);
      Lists.resize(size_t(Bands));
      for (std::vector<TShadeScratch::TRun>& L : Lists) L.clear();
      for (size_t k = 0; k < Span.size() / 2; ++k) {
        const int First = int(k) * BlockSize, End = std::min(Count, First + BlockSize);
        // A row to spare each side: a corner whose easting overflows is placed the careful
        // way, which may round its row differently.
        const double Top = H - (Span[2 * k + 1] - Frame.ViewBottom) * Sy - 1;
        const double Bottom = H - (Span[2 * k] - Frame.ViewBottom) * Sy + 1;
        int B0 = 0, B1 = Bands - 1;
        if (std::isfinite(Top) && std::isfinite(Bottom)) {
          if (Bottom < 0 || Top > H - 1) continue;
          B0 = int(std::max(Top, 0.0)) / BandRows;
          B1 = int(std::min(Bottom, H - 1)) / BandRows;
        }
        for (int b = B0; b <= B1; ++b) Add(Lists[size_t(b)], First, End);
      }
    } else {
      // Each triangle's rows, in ranges on all cores, each range keeping its own lists.
      Ranges = std::min(Count, 4 * int(TaskThreads()));
      Lists.resize(size_t(Ranges) * size_t(Bands));
      for (std::vector<TShadeScratch::TRun>& L : Lists) L.clear();
      auto RangeStart = [&](int r) { return int(std::int64_t{Count} * r / Ranges); };
      RunTasks(size_t(Ranges), [&](size_t r) {
        std::vector<TShadeScratch::TRun>* Mine = Lists.data() + r * size_t(Bands);
        for (int n = RangeStart(int(r)); n < RangeStart(int(r) + 1); ++n) {
          const TTriangle& T = *Item(n);
          const TCornerPoint Q[3] = {Place(*T.Vertex(1)), Place(*T.Vertex(2)), Place(*T.Vertex(3))};
          const TCornerPoint* P[3] = {&Q[0], &Q[1], &Q[2]};
          int I0, I1, J0, J1;
          if (!Reach(P, I0, I1, J0, J1)) continue;
          for (int b = J0 / BandRows; b <= J1 / BandRows; ++b) Add(Mine[b], n, n + 1);
        }
      });
    }
    RunTasks(size_t(Bands), [&](size_t b) {
      if (Stopped()) return;
      const int RowLo = int(b) * BandRows, RowHi = std::min(Out.Height, RowLo + BandRows) - 1;
      std::fill(Out.Pixels.begin() + std::ptrdiff_t(RowLo) * Out.Width,
                Out.Pixels.begin() + std::ptrdiff_t(RowHi + 1) * Out.Width, 0u);
      for (int r = 0; r < Ranges; ++r)
        for (const TShadeScratch::TRun& Run : Lists[size_t(r) * size_t(Bands) + b])
          for (int n = Run.First; n < Run.End; ++n) Draw(Numbered, n, RowLo, RowHi);
    });
  };
  if (ByNumber)
    DrawAll(std::true_type{});
  else
    DrawAll(std::false_type{});
}
