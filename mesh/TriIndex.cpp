#include "TriIndex.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <limits>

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
// Level-0 cell width against the mean box size, and the cells allowed per triangle.
constexpr double CellSizeFactor = 1.0;
constexpr double MaxCellsPerTriangle = 2.0;
constexpr int MaxGridSide = 1 << 24;

inline double Min3(double A, double B, double C) { return std::min(A, std::min(B, C)); }
inline double Max3(double A, double B, double C) { return std::max(A, std::max(B, C)); }
inline double SquaredPlanLength(const TTriVertex& A, const TTriVertex& B) {
  const double DX = B.X - A.X, DY = B.Y - A.Y;
  return DX * DX + DY * DY;
}

// Packed grid place of one triangle: first cell id, level, and whether the box spans
// a second column and a second row there.
struct TPlace {
  std::uint32_t Cell;
  std::uint8_t Level;
  std::uint8_t SpanX, SpanY;
};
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

int TTriangleIndex::ColumnOf(double X) const {
  const double T = (X - FOriginX) * FScaleX;
  if (!(T >= 0)) return 0;
  if (T >= FCols0) return FCols0 - 1;
  return static_cast<int>(T);
}

int TTriangleIndex::RowOf(double Y) const {
  const double T = (Y - FOriginY) * FScaleY;
  if (!(T >= 0)) return 0;
  if (T >= FRows0) return FRows0 - 1;
  return static_cast<int>(T);
}

void TTriangleIndex::Reset() {
  FCount = 0;
  FCols0 = FRows0 = 0;
  FLevels.clear();
  FCellStart.clear();
  FEntries.clear();
  FIrregular.clear();
  FLevels.shrink_to_fit();
  FCellStart.shrink_to_fit();
  FEntries.shrink_to_fit();
  FIrregular.shrink_to_fit();
}

void TTriangleIndex::Build(const TTriangleList& Triangles) {
  Reset();
  const int N = Triangles.Count();
  FCount = N;
  if (N == 0) return;

  // Pass 1: widened boxes, the extent of the regular ones and their mean size.
  const double NaN = std::numeric_limits<double>::quiet_NaN();
  std::vector<TBox> Boxes(static_cast<size_t>(N));
  double MinX = std::numeric_limits<double>::infinity(), MinY = MinX;
  double MaxX = -MinX, MaxY = -MinX;
  double SizeSum = 0;
  int Regular = 0;
  for (int i = 0; i < N; ++i) {
    TBox& B = Boxes[i];
    const TTriangle* T = Triangles.Triangle(i);
    if (T == nullptr) {
      B.MinX = NaN;  // an empty slot contains nothing
      continue;
    }
    if (!RegularBox(*T, B)) {
      B.MinX = NaN;
      FIrregular.push_back(i);
      continue;
    }
    MinX = std::min(MinX, B.MinX);
    MinY = std::min(MinY, B.MinY);
    MaxX = std::max(MaxX, B.MaxX);
    MaxY = std::max(MaxY, B.MaxY);
    SizeSum += std::max(B.MaxX - B.MinX, B.MaxY - B.MinY);
    ++Regular;
  }
  if (Regular == 0) return;

  // Level-0 grid: cells about as wide as the mean box, at most two cells per triangle.
  const double W = MaxX - MinX, H = MaxY - MinY;  // both positive: regular boxes have area
  const double MaxCells = MaxCellsPerTriangle * Regular + 64;
  double Cell = SizeSum / Regular * CellSizeFactor;
  if ((W / Cell) * (H / Cell) > MaxCells) Cell = std::sqrt(W / MaxCells * H);
  const double Cols = std::clamp(std::ceil(W / Cell), 1.0, std::min<double>(MaxGridSide, MaxCells));
  FCols0 = static_cast<int>(Cols);
  const double Rows = std::clamp(std::ceil(H / Cell), 1.0,
                                 std::min<double>(MaxGridSide, std::floor(MaxCells / Cols)));
  FRows0 = static_cast<int>(Rows);
  FOriginX = MinX;
  FOriginY = MinY;
  FScaleX = FCols0 / W;
  FScaleY = FRows0 / H;

  int Levels = 1;
  while (((FCols0 - 1) >> (Levels - 1)) > 1 || ((FRows0 - 1) >> (Levels - 1)) > 1) ++Levels;
  int Cells = 0;
  for (int L = 0; L < Levels; ++L) {
    const TLevel Lv{((FCols0 - 1) >> L) + 1, ((FRows0 - 1) >> L) + 1, Cells, 0};
    FLevels.push_back(Lv);
    Cells += Lv.Cols * Lv.Rows;
  }

  // Pass 2: each regular triangle's level and cells; count the entries per cell.
  std::vector<TPlace> Places(static_cast<size_t>(N));
  FCellStart.assign(static_cast<size_t>(Cells) + 1, 0);
  for (int i = 0; i < N; ++i) {
    const TBox& B = Boxes[i];
    TPlace& P = Places[i];
    if (std::isnan(B.MinX)) {
      P.Level = 0xFF;
      continue;
    }
    const int X0 = ColumnOf(B.MinX), X1 = ColumnOf(B.MaxX);
    const int Y0 = RowOf(B.MinY), Y1 = RowOf(B.MaxY);
    int L = 0;
    while ((X1 >> L) - (X0 >> L) > 1 || (Y1 >> L) - (Y0 >> L) > 1) ++L;
    TLevel& Lv = FLevels[L];
    ++Lv.Count;
    P.Level = static_cast<std::uint8_t>(L);
    P.SpanX = static_cast<std::uint8_t>((X1 >> L) - (X0 >> L));
    P.SpanY = static_cast<std::uint8_t>((Y1 >> L) - (Y0 >> L));
    P.Cell = static_cast<std::uint32_t>(Lv.Base + (Y0 >> L) * Lv.Cols + (X0 >> L));
    for (int dy = 0; dy <= P.SpanY; ++dy)
      for (int dx = 0; dx <= P.SpanX; ++dx) ++FCellStart[P.Cell + dy * Lv.Cols + dx];
  }
  Boxes = std::vector<TBox>();

  // Inclusive sums give each cell's end; filling from the last triangle backwards moves
  // every end down to its cell's start and leaves each cell in ascending order.
  int Sum = 0;
  for (int c = 0; c < Cells; ++c) Sum = FCellStart[c] += Sum;
  FCellStart[Cells] = Sum;
  FEntries.resize(static_cast<size_t>(Sum));
  for (int i = N - 1; i >= 0; --i) {
    const TPlace& P = Places[i];
    if (P.Level == 0xFF) continue;
    const int Cols = FLevels[P.Level].Cols;
    for (int dy = 0; dy <= P.SpanY; ++dy)
      for (int dx = 0; dx <= P.SpanX; ++dx) FEntries[--FCellStart[P.Cell + dy * Cols + dx]] = i;
  }
}

bool TTriangleIndex::Covers(double X, double Y) const {
  return std::fabs(X) <= PointCoordinateLimit && std::fabs(Y) <= PointCoordinateLimit;
}

int TTriangleIndex::FindPosition(const TTriangleList& Triangles, double X, double Y) const {
  int Best = INT_MAX;
  if (!FLevels.empty()) {
    const int CX = ColumnOf(X), CY = RowOf(Y);
    for (int L = 0; L < static_cast<int>(FLevels.size()); ++L) {
      const TLevel& Lv = FLevels[L];
      if (Lv.Count == 0) continue;
      const int Id = Lv.Base + (CY >> L) * Lv.Cols + (CX >> L);
      for (int k = FCellStart[Id], End = FCellStart[Id + 1]; k < End; ++k) {
        const int P = FEntries[k];
        if (P >= Best) break;
        if (Triangles.Triangle(P)->ContainsPoint(X, Y)) {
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
    const int RX0 = ColumnOf(MinX), RX1 = ColumnOf(MaxX);
    const int RY0 = RowOf(MinY), RY1 = RowOf(MaxY);
    for (int L = 0; L < static_cast<int>(FLevels.size()); ++L) {
      const TLevel& Lv = FLevels[L];
      if (Lv.Count == 0) continue;
      const int LX0 = RX0 >> L, LY0 = RY0 >> L;
      for (int CY = LY0; CY <= (RY1 >> L); ++CY) {
        for (int CX = LX0; CX <= (RX1 >> L); ++CX) {
          const int Id = Lv.Base + CY * Lv.Cols + CX;
          for (int k = FCellStart[Id], End = FCellStart[Id + 1]; k < End; ++k) {
            const int P = FEntries[k];
            const TTriangle& T = *Triangles.Triangle(P);
            if (!Meets(T)) continue;
            // A triangle listed in several cells is reported from the first of its
            // cells that lies in the rectangle's range.
            TBox B;
            RegularBox(T, B);
            if (CX == std::max(ColumnOf(B.MinX) >> L, LX0) &&
                CY == std::max(RowOf(B.MinY) >> L, LY0))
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
