#include "ElevationShading.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <thread>

#include "MapViewCore.h"
#include "TriStore.h"

namespace {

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
  Out.Pixels.assign(size_t(Out.Width) * size_t(Out.Height), 0);
  if (Out.Width == 0 || Out.Height == 0 || !(Frame.ViewWidth > 0) || !(Frame.ViewHeight > 0))
    return;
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
  // positions (in table steps) of the corners.
  auto Fill = [&](const TCornerPoint* P[3], auto ShadeOf, std::uint32_t* Pixels) {
    const double X[3] = {P[0]->X, P[1]->X, P[2]->X}, Y[3] = {P[0]->Y, P[1]->Y, P[2]->Y};
    const double MinX = std::min({X[0], X[1], X[2]}), MaxX = std::max({X[0], X[1], X[2]});
    const double MinY = std::min({Y[0], Y[1], Y[2]}), MaxY = std::max({Y[0], Y[1], Y[2]});
    if (!(MaxX >= 0 && MinX <= W - 1 && MaxY >= 0 && MinY <= H - 1)) return;  // also NaN
    // The clamped values are not negative, where truncation is the floor.
    const auto Ceil = [](double V) { return int(V) + (int(V) < V); };
    const int I0 = Ceil(std::max(MinX, 0.0)), I1 = int(std::min(MaxX, W - 1));
    const int J0 = Ceil(std::max(MinY, 0.0)), J1 = int(std::min(MaxY, H - 1));
    if (I0 > I1 || J0 > J1) return;
    // Twice the signed area; the edge functions below share its sign inside.
    const double A = (X[1] - X[0]) * (Y[2] - Y[0]) - (Y[1] - Y[0]) * (X[2] - X[0]);
    if (!(A != 0) || !std::isfinite(A)) return;
    const double Z[3] = {P[0]->Z, P[1]->Z, P[2]->Z};
    const int F256 = ShadeOf();
    const double InvA = 1 / A;
    for (int j = J0; j <= J1; ++j) {
      std::uint32_t* Row = Pixels + size_t(j) * size_t(Out.Width);
      for (int i = I0; i <= I1; ++i) {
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
  auto Shade = [&](const TTriangle& T, int Position) {
    return !Options.Hillshade ? 256
           : Shades           ? int((*Shades)[size_t(Position)])
                              : int(TriangleShade(T));
  };
  // Every triangle with its corners numbered: each corner is placed once, not once per
  // triangle that has it, and the triangles then read a small record each in list order.
  const bool ByNumber = !Positions && Corners && Corners->size() == size_t(Count) * 3 &&
                        (!Options.Hillshade || Shades);
  // Three doubles a corner point, kept as plain doubles so the block can be reused.
  static_assert(sizeof(TCornerPoint) == 3 * sizeof(double));
  TCornerPoint* Points = nullptr;
  auto PlaceVertices = [&](int First, int End) {
    const TTriVertices& Vertices = Mesh.Vertices();
    for (int v = First; v < End; ++v)
      Points[v] = Place(*static_cast<const TTriVertex*>(Vertices.Items(v)));
  };
  auto ShadeNumbered = [&](int First, int End, std::uint32_t* Pixels) {
    for (int n = First; n < End; ++n) {
      const std::int32_t* C = Corners->data() + size_t(n) * 3;
      const TCornerPoint* P[3] = {Points + C[0], Points + C[1], Points + C[2]};
      Fill(
          P, [&] { return Options.Hillshade ? int((*Shades)[size_t(n)]) : 256; }, Pixels);
    }
  };
  // Triangles and their corners lie anywhere in memory: ask for the triangle far ahead
  // and for the corners of one nearer ahead while shading this one.
  constexpr int Ahead = 16;
  auto ShadeRange = [&](int First, int End, std::uint32_t* Pixels) {
    if (ByNumber) return ShadeNumbered(First, End, Pixels);
    for (int n = First; n < End; ++n) {
      if (n + 2 * Ahead < End) __builtin_prefetch(Item(n + 2 * Ahead));
      if (n + Ahead < End) {
        const TTriangle* Next = Item(n + Ahead);
        for (int k = 1; k <= 3; ++k) __builtin_prefetch(Next->Vertex(k));
      }
      const TTriangle& T = *Item(n);
      const TCornerPoint Q[3] = {Place(*T.Vertex(1)), Place(*T.Vertex(2)), Place(*T.Vertex(3))};
      const TCornerPoint* P[3] = {&Q[0], &Q[1], &Q[2]};
      Fill(
          P, [&] { return Shade(T, Positions ? (*Positions)[size_t(n)] : n); }, Pixels);
    }
  };
  // Many triangles: the list's second half on a second thread into a block of its own,
  // laid over the first half's where it drew. Later triangles cover earlier ones either
  // way, so the picture is the one a single pass makes.
  const bool Split = Count > std::max(1, Options.SplitAbove);
  if (ByNumber) {
    const int VCount = Mesh.Vertices().Count();
    Work.Points.resize(size_t(VCount) * 3);
    Points = reinterpret_cast<TCornerPoint*>(Work.Points.data());
    if (!Split) {
      PlaceVertices(0, VCount);
    } else {
      std::thread Helper([&] { PlaceVertices(VCount / 2, VCount); });
      PlaceVertices(0, VCount / 2);
      Helper.join();
    }
  }
  if (!Split) return ShadeRange(0, Count, Out.Pixels.data());
  std::vector<std::uint32_t>& Second = Work.Second;
  Second.assign(Out.Pixels.size(), 0);
  std::thread Helper([&] { ShadeRange(Count / 2, Count, Second.data()); });
  ShadeRange(0, Count / 2, Out.Pixels.data());
  Helper.join();
  for (size_t i = 0; i < Second.size(); ++i)
    if (Second[i]) Out.Pixels[i] = Second[i];
}
