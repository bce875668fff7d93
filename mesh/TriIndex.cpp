#include "TriIndex.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <limits>
#include <typeinfo>

#include "Parallel.h"
#include "TriStore.h"

namespace {
// Regular triangles: twice the plan area above this share of the longest side squared.
// Rounding then moves the edges of the accepted region by about 1e-6 of that side at
// most; the box margin below is a thousand times that.
constexpr double RegularAreaRatio = 0x1p-30;
constexpr double BoxMargin = 1.0 / 1024;
// Coordinates beyond these could overflow the products of the orientation test.
constexpr double TriangleCoordinateLimit = 1e100;
constexpr double PointCoordinateLimit = 1e200;
// Level-0 cells about as wide as the mean box; at most this many cells per triangle.
constexpr double MaxCellsPerTriangle = 2.0;
constexpr int MaxGridSide = 1 << 24;

// How many triangles ahead the scattered reads of the build are asked for.
constexpr int PrefetchAhead = 8;

inline double Min3(double A, double B, double C) { return std::min(A, std::min(B, C)); }
inline double Max3(double A, double B, double C) { return std::max(A, std::max(B, C)); }
inline double SquaredPlanLength(const TTriVertex& A, const TTriVertex& B) {
  const double DX = B.X - A.X, DY = B.Y - A.Y;
  return DX * DX + DY * DY;
}

// Single-precision bounds that never cut into the double interval they stand for: the
// value is moved out by at least one single-precision step before rounding (plus the
// smallest single, for values too small to have a step), and kept finite. Branch-free,
// since which way rounding goes is a coin toss that would stall the build.
inline float FloatBelow(double V) {
  const float F = static_cast<float>(V - std::fabs(V) * 0x1p-23 - 0x1p-149);
  return std::min(F, std::numeric_limits<float>::max());
}
inline float FloatAbove(double V) {
  const float F = static_cast<float>(V + std::fabs(V) * 0x1p-23 + 0x1p-149);
  return std::max(F, -std::numeric_limits<float>::max());
}

// Grid side for an extent: at least 1, at most Limit; NaN and infinities give 1.
inline int GridSide(double Extent, double Cell, double Limit) {
  const double N = std::ceil(Extent / Cell);
  return N >= 1 && N <= Limit ? static_cast<int>(N) : N > Limit ? static_cast<int>(Limit) : 1;
}
}  // namespace

bool TTriangleIndex::RegularBox(const TTriangle& T, TBox& Box) {
  const TTriVertex& A = *T.Vertex(1);
  const TTriVertex& B = *T.Vertex(2);
  const TTriVertex& C = *T.Vertex(3);
  const double Lim = TriangleCoordinateLimit;
  // Written so that NaN fails too.
  if (!(std::fabs(A.X) <= Lim && std::fabs(A.Y) <= Lim && std::fabs(B.X) <= Lim &&
        std::fabs(B.Y) <= Lim && std::fabs(C.X) <= Lim && std::fabs(C.Y) <= Lim))
    return false;
  const double L2 = Max3(SquaredPlanLength(A, B), SquaredPlanLength(B, C), SquaredPlanLength(C, A));
  const double H2 = std::fabs(SideValue(A.AsPoint(), B.AsPoint(), C.AsPoint()));
  if (!(H2 > RegularAreaRatio * L2)) return false;
  const double MinX = Min3(A.X, B.X, C.X), MaxX = Max3(A.X, B.X, C.X);
  const double MinY = Min3(A.Y, B.Y, C.Y), MaxY = Max3(A.Y, B.Y, C.Y);
  const double M = (MaxX - MinX + MaxY - MinY) * BoxMargin;
  // The second step pushes past the rounding of the first.
  auto Lower = [M](double V) {
    V -= M;
    return V - std::fabs(V) * 0x1p-50;
  };
  auto Upper = [M](double V) {
    V += M;
    return V + std::fabs(V) * 0x1p-50;
  };
  Box = TBox{Lower(MinX), Lower(MinY), Upper(MaxX), Upper(MaxY)};
  return true;
}

int TTriangleIndex::ColumnOf(double RX) const {
  const double T = (RX - FGridX) * FScaleX;
  if (!(T >= 0)) return 0;
  if (T >= FCols0) return FCols0 - 1;
  return static_cast<int>(T);
}

int TTriangleIndex::RowOf(double RY) const {
  const double T = (RY - FGridY) * FScaleY;
  if (!(T >= 0)) return 0;
  if (T >= FRows0) return FRows0 - 1;
  return static_cast<int>(T);
}

void TTriangleIndex::PlaceOf(const TFloatBox& B, int& Level, int& Cell, int& SpanX,
                             int& SpanY) const {
  const int X0 = ColumnOf(B.MinX), X1 = ColumnOf(B.MaxX);
  const int Y0 = RowOf(B.MinY), Y1 = RowOf(B.MaxY);
  int L = 0;
  while ((X1 >> L) - (X0 >> L) > 1 || (Y1 >> L) - (Y0 >> L) > 1) ++L;
  const TLevel& Lv = FLevels[L];
  Level = L;
  SpanX = (X1 >> L) - (X0 >> L);
  SpanY = (Y1 >> L) - (Y0 >> L);
  Cell = Lv.Base + (Y0 >> L) * Lv.Cols + (X0 >> L);
}

void TTriangleIndex::Reset() {
  FCount = 0;
  FCols0 = FRows0 = 0;
  FLevels.clear();
  FCellStart.clear();
  FEntries.Resize(0);
  FBoxes.Resize(0);
  FIrregular.clear();
}

void TTriangleIndex::Release() {
  Reset();
  FCellStart.shrink_to_fit();
  FIrregular.shrink_to_fit();
  FEntries.Release();
  FBoxes.Release();
}

void TTriangleIndex::Build(const TTriangleList& Triangles) {
  Reset();
  const int N = Triangles.Count();
  FCount = N;
  if (N == 0) return;

  // Pass 1: the single-precision widened boxes, their extent and mean size, on all
  // cores in fixed ranges (so the sums, added range by range, do not depend on the
  // number of threads). The boxes are relative to the first regular triangle's corner,
  // found first. Items are checked to be triangles once per class met in a range, not
  // once per item.
  FBoxes.Resize(static_cast<size_t>(N));
  int First = 0;
  for (TBox B; First < N; ++First)
    if (const TBaseObject* O = Triangles.ObjectAt(First)) {
      Triangles.Triangle(First);  // an invalid-cast error for anything but a triangle
      if (RegularBox(*static_cast<const TTriangle*>(O), B)) {
        FOriginX = B.MinX;
        FOriginY = B.MinY;
        break;
      }
    }
  struct TRangeSums {
    double MinX = std::numeric_limits<double>::infinity(), MinY = MinX;
    double MaxX = -MinX, MaxY = -MinX;
    double SizeSum = 0;
    int Regular = 0;
    std::vector<int> Irregular;
  };
  constexpr int RangeSize = 1 << 16;
  std::vector<TRangeSums> Sums(static_cast<size_t>((N + RangeSize - 1) / RangeSize));
  RunTasks(Sums.size(), [&](size_t r) {
    const float NaN = std::numeric_limits<float>::quiet_NaN();
    TRangeSums& S = Sums[r];
    const std::type_info* Checked = nullptr;
    const int Lo = static_cast<int>(r) * RangeSize, Hi = std::min(N, Lo + RangeSize);
    for (int i = Lo; i < Hi; ++i) {
      // A shuffled model's corners are scattered: ask for those of a triangle ahead.
      if (i + PrefetchAhead < Hi)
        if (const TBaseObject* Next = Triangles.ObjectAt(i + PrefetchAhead);
            Next && &typeid(*Next) == Checked)
          for (int k = 1; k <= 3; ++k)
            __builtin_prefetch(static_cast<const TTriangle*>(Next)->Vertex(k));
      const TBaseObject* O = Triangles.ObjectAt(i);
      TBox B;
      if (O == nullptr) {  // an empty slot contains nothing
        FBoxes[i] = TFloatBox{NaN, NaN, NaN, NaN};
        continue;
      }
      if (&typeid(*O) != Checked) {
        Triangles.Triangle(i);  // an invalid-cast error for anything but a triangle
        Checked = &typeid(*O);
      }
      if (!RegularBox(*static_cast<const TTriangle*>(O), B)) {
        FBoxes[i] = TFloatBox{NaN, NaN, NaN, NaN};
        S.Irregular.push_back(i);
        continue;
      }
      ++S.Regular;
      const TFloatBox F{FloatBelow(B.MinX - FOriginX), FloatBelow(B.MinY - FOriginY),
                        FloatAbove(B.MaxX - FOriginX), FloatAbove(B.MaxY - FOriginY)};
      FBoxes[i] = F;
      S.MinX = std::min<double>(S.MinX, F.MinX);
      S.MinY = std::min<double>(S.MinY, F.MinY);
      S.MaxX = std::max<double>(S.MaxX, F.MaxX);
      S.MaxY = std::max<double>(S.MaxY, F.MaxY);
      S.SizeSum += std::max<double>(F.MaxX - F.MinX, F.MaxY - F.MinY);
    }
  });
  double MinX = std::numeric_limits<double>::infinity(), MinY = MinX;
  double MaxX = -MinX, MaxY = -MinX;
  double SizeSum = 0;
  int Regular = 0;
  for (const TRangeSums& S : Sums) {
    MinX = std::min(MinX, S.MinX);
    MinY = std::min(MinY, S.MinY);
    MaxX = std::max(MaxX, S.MaxX);
    MaxY = std::max(MaxY, S.MaxY);
    SizeSum += S.SizeSum;
    Regular += S.Regular;
    FIrregular.insert(FIrregular.end(), S.Irregular.begin(), S.Irregular.end());
  }
  if (Regular == 0) return;

  // Level-0 grid: cells about as wide as the mean box, at most two cells per triangle.
  // Absurd extents (infinite single-precision boxes) end in a single cell: slow, but
  // still right.
  const double W = MaxX - MinX, H = MaxY - MinY;
  const double MaxCells = MaxCellsPerTriangle * Regular + 64;
  double Cell = SizeSum / Regular;
  if ((W / Cell) * (H / Cell) > MaxCells) Cell = std::sqrt(W / MaxCells * H);
  FCols0 = GridSide(W, Cell, std::min<double>(MaxGridSide, MaxCells));
  FRows0 = GridSide(H, Cell, std::min<double>(MaxGridSide, std::floor(MaxCells / FCols0)));
  FGridX = MinX;
  FGridY = MinY;
  FScaleX = W > 0 && std::isfinite(W) ? FCols0 / W : 0;
  FScaleY = H > 0 && std::isfinite(H) ? FRows0 / H : 0;

  int Levels = 1;
  while (((FCols0 - 1) >> (Levels - 1)) > 1 || ((FRows0 - 1) >> (Levels - 1)) > 1) ++Levels;
  int Cells = 0;
  for (int L = 0; L < Levels; ++L) {
    const TLevel Lv{((FCols0 - 1) >> L) + 1, ((FRows0 - 1) >> L) + 1, Cells, 0};
    FLevels.push_back(Lv);
    Cells += Lv.Cols * Lv.Rows;
  }

  // Pass 2: count the entries of every cell.
  FCellStart.assign(static_cast<size_t>(Cells) + 1, 0);
  // The cells of a shuffled model's triangles are scattered too: the first cell of a
  // triangle ahead is asked for early in both passes.
  auto PrefetchCell = [&](int i) {
    const TFloatBox& B = FBoxes[i];
    if (std::isnan(B.MinX)) return;
    int L, C, SX, SY;
    PlaceOf(B, L, C, SX, SY);
    __builtin_prefetch(&FCellStart[static_cast<size_t>(C)]);
  };
  for (int i = 0; i < N; ++i) {
    if (i + PrefetchAhead < N) PrefetchCell(i + PrefetchAhead);
    const TFloatBox& B = FBoxes[i];
    if (std::isnan(B.MinX)) continue;
    int L, C, SX, SY;
    PlaceOf(B, L, C, SX, SY);
    const int Cols = FLevels[L].Cols;
    ++FLevels[L].Count;
    for (int dy = 0; dy <= SY; ++dy)
      for (int dx = 0; dx <= SX; ++dx) ++FCellStart[C + dy * Cols + dx];
  }

  // Pass 3: inclusive sums give each cell's end; filling from the last triangle
  // backwards moves every end down to its cell's start and leaves each cell ascending.
  int Sum = 0;
  for (int c = 0; c < Cells; ++c) Sum = FCellStart[c] += Sum;
  FCellStart[Cells] = Sum;
  FEntries.Resize(static_cast<size_t>(Sum));
  for (int i = N - 1; i >= 0; --i) {
    if (i >= PrefetchAhead) PrefetchCell(i - PrefetchAhead);
    const TFloatBox& B = FBoxes[i];
    if (std::isnan(B.MinX)) continue;
    int L, C, SX, SY;
    PlaceOf(B, L, C, SX, SY);
    const int Cols = FLevels[L].Cols;
    for (int dy = 0; dy <= SY; ++dy)
      for (int dx = 0; dx <= SX; ++dx) FEntries[--FCellStart[C + dy * Cols + dx]] = i;
  }
}

bool TTriangleIndex::Covers(double X, double Y) const {
  return std::fabs(X) <= PointCoordinateLimit && std::fabs(Y) <= PointCoordinateLimit;
}

int TTriangleIndex::FindPosition(const TTriangleList& Triangles, double X, double Y) const {
  int Best = INT_MAX;
  if (!FLevels.empty()) {
    // A point inside a widened box has its difference to the origin inside the
    // single-precision box, since both differences round the same way.
    const double RX = X - FOriginX, RY = Y - FOriginY;
    const int CX = ColumnOf(RX), CY = RowOf(RY);
    for (int L = 0; L < static_cast<int>(FLevels.size()); ++L) {
      const TLevel& Lv = FLevels[L];
      if (Lv.Count == 0) continue;
      const int Id = Lv.Base + (CY >> L) * Lv.Cols + (CX >> L);
      for (int k = FCellStart[Id], End = FCellStart[Id + 1]; k < End; ++k) {
        const int P = FEntries[k];
        if (P >= Best) break;
        const TFloatBox& B = FBoxes[P];
        if (RX < B.MinX || RX > B.MaxX || RY < B.MinY || RY > B.MaxY) continue;
        // Build checked the items' classes.
        if (static_cast<const TTriangle*>(Triangles.Items(P))->ContainsPoint(X, Y)) {
          Best = P;
          break;
        }
      }
    }
  }
  for (const int P : FIrregular) {
    if (P >= Best) break;
    if (Triangles.Triangle(P)->ContainsPoint(X, Y)) {
      Best = P;
      break;
    }
  }
  return Best == INT_MAX ? -1 : Best;
}

void TTriangleIndex::PositionsInRect(const TTriangleList& Triangles, double MinX, double MinY,
                                     double MaxX, double MaxY, std::vector<int>& Positions) const {
  Positions.clear();
  if (!(MinX <= MaxX && MinY <= MaxY)) return;
  auto Meets = [&](const TTriangle& T) {
    const TTriVertex &A = *T.Vertex(1), &B = *T.Vertex(2), &C = *T.Vertex(3);
    return Min3(A.X, B.X, C.X) <= MaxX && Max3(A.X, B.X, C.X) >= MinX &&
           Min3(A.Y, B.Y, C.Y) <= MaxY && Max3(A.Y, B.Y, C.Y) >= MinY;
  };
  if (!FLevels.empty()) {
    const double RMinX = MinX - FOriginX, RMaxX = MaxX - FOriginX;
    const double RMinY = MinY - FOriginY, RMaxY = MaxY - FOriginY;
    const int RX0 = ColumnOf(RMinX), RX1 = ColumnOf(RMaxX);
    const int RY0 = RowOf(RMinY), RY1 = RowOf(RMaxY);
    for (int L = 0; L < static_cast<int>(FLevels.size()); ++L) {
      const TLevel& Lv = FLevels[L];
      if (Lv.Count == 0) continue;
      const int LX0 = RX0 >> L, LY0 = RY0 >> L;
      for (int CY = LY0; CY <= (RY1 >> L); ++CY) {
        for (int CX = LX0; CX <= (RX1 >> L); ++CX) {
          const int Id = Lv.Base + CY * Lv.Cols + CX;
          for (int k = FCellStart[Id], End = FCellStart[Id + 1]; k < End; ++k) {
            const int P = FEntries[k];
            const TFloatBox& B = FBoxes[P];
            // A triangle listed in several cells is reported from the first of its
            // cells that lies in the rectangle's range.
            if (CX != std::max(ColumnOf(B.MinX) >> L, LX0) ||
                CY != std::max(RowOf(B.MinY) >> L, LY0))
              continue;
            if (B.MaxX < RMinX || B.MinX > RMaxX || B.MaxY < RMinY || B.MinY > RMaxY) continue;
            // A box strictly inside the rectangle proves the triangle meets it (the
            // relative coordinates keep the order of the absolute ones), without
            // reading the triangle: most of a large rectangle's triangles.
            const bool Inside =
                B.MinX > RMinX && B.MaxX < RMaxX && B.MinY > RMinY && B.MaxY < RMaxY;
            if (Inside || Meets(*static_cast<const TTriangle*>(Triangles.Items(P))))
              Positions.push_back(P);
          }
        }
      }
    }
  }
  for (const int P : FIrregular)
    if (Meets(*Triangles.Triangle(P))) Positions.push_back(P);

  // Ascending order: a sort for a few, a bitmap when the rectangle takes in much.
  if (Positions.size() < static_cast<size_t>(FCount) / 64) {
    std::sort(Positions.begin(), Positions.end());
    return;
  }
  std::vector<std::uint64_t> Bits(static_cast<size_t>(FCount) / 64 + 1, 0);
  for (const int P : Positions) Bits[P >> 6] |= std::uint64_t{1} << (P & 63);
  Positions.clear();
  for (size_t w = 0; w < Bits.size(); ++w)
    for (std::uint64_t B = Bits[w]; B != 0; B &= B - 1)
      Positions.push_back(static_cast<int>(w * 64 + std::countr_zero(B)));
}
