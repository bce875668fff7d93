#include "TriIndex.h"

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cmath>
#include <limits>
#include <typeinfo>

#include "Parallel.h"
#include "TriPrefetch.h"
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
// Level-0 cells this many times as wide as the mean box: a cell as wide as the boxes
// lists most triangles four times, twice as wide about twice and has a quarter of the
// cells, for a few more candidates per search; at most this many cells per triangle.
constexpr double CellPerMeanBox = 2.0;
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
  FCellStart.Resize(0);
  FEntries.Resize(0);
  FBoxes.Resize(0);
  FIrregular.clear();
}

void TTriangleIndex::Release() {
  Reset();
  FCellStart.Release();
  FIrregular.shrink_to_fit();
  FEntries.Release();
  FBoxes.Release();
}

void TTriangleIndex::Build(const TTriangleList& Triangles, const std::function<void()>& BoxesDone) {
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
      // A shuffled model's corners are scattered: ask for those of a triangle ahead
      // (only of one whose type has been checked already).
      PrefetchTrianglesAhead<TAhead::Corners, PrefetchAhead>(i, Hi, [&](int j) {
        const TBaseObject* Next = Triangles.ObjectAt(j);
        return Next && &typeid(*Next) == Checked ? static_cast<const TTriangle*>(Next) : nullptr;
      });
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
  if (BoxesDone) BoxesDone();
  if (Regular == 0) return;

  // Level-0 grid: cells about as wide as the mean box, at most two cells per triangle.
  // Absurd extents (infinite single-precision boxes) end in a single cell: slow, but
  // still right.
  const double W = MaxX - MinX, H = MaxY - MinY;
  const double MaxCells = MaxCellsPerTriangle * Regular + 64;
  double Cell = CellPerMeanBox * SizeSum / Regular;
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

  // Passes 2 and 3 on all cores: each cell lists its triangles in ascending position,
  // exactly what a serial count and fill would give, whatever the number of threads.
  // Each level's cells are cut into buckets of consecutive cells and the positions into
  // chunks. Each chunk counts its positions and entries per bucket; the chunks' shares
  // of a bucket, laid out in chunk order, give every bucket its positions in ascending
  // order, each with its place in the grid. Each bucket then counts and fills its cells
  // alone. The counters are few and the cells of a bucket stay in cache, where a single
  // pass over all cells would write all over memory.
  const int BucketShift =
      std::max(6, static_cast<int>(std::bit_width(static_cast<unsigned>(Cells) / 1024)));
  std::vector<int> LevelBucket(static_cast<size_t>(Levels) + 1);  // each level's first
  for (int L = 0; L < Levels; ++L)
    LevelBucket[L + 1] =
        LevelBucket[L] + ((FLevels[L].Cols * FLevels[L].Rows - 1) >> BucketShift) + 1;
  const int Buckets = LevelBucket[Levels];
  auto BucketLevel = [&](int b) {
    int L = 0;
    while (b >= LevelBucket[L + 1]) ++L;
    return L;
  };
  auto BucketCells = [&](int b, int& Lo, int& Hi) {
    const TLevel& Lv = FLevels[BucketLevel(b)];
    Lo = Lv.Base + ((b - LevelBucket[BucketLevel(b)]) << BucketShift);
    Hi = std::min(Lv.Base + Lv.Cols * Lv.Rows, Lo + (1 << BucketShift));
  };
  const int ChunkSize = std::max(4096, (N + 63) / 64);
  const int Chunks = (N + ChunkSize - 1) / ChunkSize;
  // Visits the buckets of a placed triangle's cells in ascending order, each once.
  auto ForBuckets = [&](int L, int C, int SX, int SY, auto&& Visit) {
    const TLevel& Lv = FLevels[L];
    int Last = -1;
    for (int dy = 0; dy <= SY; ++dy)
      for (int dx = 0; dx <= SX; ++dx) {
        const int b = LevelBucket[L] + ((C - Lv.Base + dy * Lv.Cols + dx) >> BucketShift);
        Visit(b, b != Last);
        Last = b;
      }
  };
  // Per chunk and bucket: positions and entries; per chunk and level: triangles.
  const size_t Pairs = static_cast<size_t>(Chunks) * Buckets;
  std::vector<int> BucketPositions(Pairs, 0), BucketEntries(Pairs, 0);
  std::vector<int> LevelCounts(static_cast<size_t>(Chunks) * Levels, 0);
  // Visits the indexed triangles of a chunk in ascending position, each placed.
  auto ForPlacedInChunk = [&](size_t r, auto&& Visit) {
    const int Lo = static_cast<int>(r) * ChunkSize, Hi = std::min(N, Lo + ChunkSize);
    for (int i = Lo; i < Hi; ++i) {
      const TFloatBox& B = FBoxes[i];
      if (std::isnan(B.MinX)) continue;
      int L, C, SX, SY;
      PlaceOf(B, L, C, SX, SY);
      Visit(i, L, C, SX, SY);
    }
  };
  RunTasks(static_cast<size_t>(Chunks), [&](size_t r) {
    int* Positions = &BucketPositions[r * Buckets];
    int* Entries = &BucketEntries[r * Buckets];
    ForPlacedInChunk(r, [&](int, int L, int C, int SX, int SY) {
      ++LevelCounts[r * Levels + static_cast<size_t>(L)];
      ForBuckets(L, C, SX, SY, [&](int b, bool First) {
        ++Entries[b];
        Positions[b] += First;
      });
    });
  });
  // Each bucket's first entry and first parked position; each chunk's first parked
  // position in every bucket.
  std::vector<int> BucketStart(static_cast<size_t>(Buckets) + 1);
  std::vector<int> ParkedStart(static_cast<size_t>(Buckets) + 1);
  int Sum = 0, Parked = 0;
  for (int b = 0; b < Buckets; ++b) {
    BucketStart[b] = Sum;
    ParkedStart[b] = Parked;
    for (int r = 0; r < Chunks; ++r) {
      const size_t k = static_cast<size_t>(r) * Buckets + b;
      Sum += BucketEntries[k];
      const int Count = BucketPositions[k];
      BucketPositions[k] = Parked;
      Parked += Count;
    }
  }
  BucketStart[Buckets] = Sum;
  ParkedStart[Buckets] = Parked;
  for (int r = 0; r < Chunks; ++r)
    for (int L = 0; L < Levels; ++L) FLevels[L].Count += LevelCounts[r * Levels + L];
  FEntries.Resize(static_cast<size_t>(Sum));
  FCellStart.Resize(static_cast<size_t>(Cells) + 1);
  FCellStart[Cells] = Sum;

  // A parked position goes to its bucket's stretch of the entries (a bucket has at
  // least as many entries as positions).
  RunTasks(static_cast<size_t>(Chunks), [&](size_t r) {
    int* Next = &BucketPositions[r * Buckets];
    ForPlacedInChunk(r, [&](int i, int L, int C, int SX, int SY) {
      ForBuckets(L, C, SX, SY, [&](int b, bool First) {
        if (First) FEntries[static_cast<size_t>(BucketStart[b] + Next[b]++ - ParkedStart[b])] = i;
      });
    });
  });
  RunTasks(static_cast<size_t>(Buckets), [&](size_t Bucket) {
    const int b = static_cast<int>(Bucket);
    int CellLo, CellHi;
    BucketCells(b, CellLo, CellHi);
    const int Count = ParkedStart[b + 1] - ParkedStart[b];
    // The positions are taken out of the stretch the cells are filled into, each with
    // its first cell and spans (the boxes of a shuffled model are scattered: those of
    // a position ahead are asked for early).
    struct TPlaced {
      int Position, Cell, SX, SY;
    };
    std::vector<TPlaced> Placed(static_cast<size_t>(Count));
    const int* Parked = &FEntries[0] + BucketStart[b];
    for (int k = 0; k < Count; ++k) {
      if (k + PrefetchAhead < Count) __builtin_prefetch(&FBoxes[Parked[k + PrefetchAhead]]);
      TPlaced& P = Placed[k];
      int L;
      P.Position = Parked[k];
      PlaceOf(FBoxes[P.Position], L, P.Cell, P.SX, P.SY);
    }
    const int Cols = FLevels[BucketLevel(b)].Cols;
    auto ForOwnCells = [&](const TPlaced& P, auto&& Visit) {
      for (int dy = 0; dy <= P.SY; ++dy)
        for (int dx = 0; dx <= P.SX; ++dx)
          if (const int Cell = P.Cell + dy * Cols + dx; Cell >= CellLo && Cell < CellHi)
            Visit(Cell);
    };
    for (int c = CellLo; c < CellHi; ++c) FCellStart[c] = 0;
    for (const TPlaced& P : Placed) ForOwnCells(P, [&](int Cell) { ++FCellStart[Cell]; });
    // Inclusive sums give each cell's end; filling from the last position backwards
    // moves every end down to its cell's start and leaves each cell ascending.
    int End = BucketStart[b];
    for (int c = CellLo; c < CellHi; ++c) End = FCellStart[c] += End;
    for (size_t k = Placed.size(); k-- > 0;)
      ForOwnCells(Placed[k], [&](int Cell) { FEntries[--FCellStart[Cell]] = Placed[k].Position; });
  });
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

int TTriangleIndex::FindPositionByBoxes(const TTriangleList& Triangles, double X, double Y,
                                        int From) const {
  const double RX = X - FOriginX, RY = Y - FOriginY;
  // The relative point in single precision: rounding to the nearest is monotone and the
  // box edges are single-precision values, so a point inside a box stays inside (one
  // just outside may come to lie on the edge, and is then tested exactly). A point beyond
  // the single-precision range goes to an infinity, held only by a box that reaches one.
  const float FX = static_cast<float>(RX), FY = static_cast<float>(RY);
  const int First = std::max(From, 0);
  // The lowest irregular position at or after First: its box is NaN, so the triangle is
  // tested itself (empty slots have NaN boxes too, and contain nothing).
  auto Irregular = std::lower_bound(FIrregular.begin(), FIrregular.end(), First);
  auto Holds = [FX, FY](const TFloatBox& B) {
    return (B.MinX <= FX) & (FX <= B.MaxX) & (B.MinY <= FY) & (FY <= B.MaxY);
  };
  // Blocks of boxes tested without a branch per box: the scan reads 16 bytes per
  // triangle, and only a block that holds a candidate is looked at box by box.
  constexpr int Block = 16;
  for (int P0 = First; P0 < FCount; P0 += Block) {
    const int P1 = std::min(FCount, P0 + Block);
    bool Any = false;
    for (int P = P0; P < P1; ++P) Any |= Holds(FBoxes[P]);
    const bool IrregularHere = Irregular != FIrregular.end() && *Irregular < P1;
    if (!Any && !IrregularHere) continue;
    for (int P = P0; P < P1; ++P) {
      // A NaN box holds nothing; an irregular triangle is a candidate all the same.
      const bool IsIrregular = Irregular != FIrregular.end() && *Irregular == P;
      if (IsIrregular) ++Irregular;
      if (!IsIrregular && !Holds(FBoxes[P])) continue;
      const auto* T = static_cast<const TTriangle*>(Triangles.Items(P));
      if (T != nullptr && T->ContainsPoint(X, Y)) return P;
    }
  }
  return -1;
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
      const int LX0 = RX0 >> L, LY0 = RY0 >> L, LX1 = RX1 >> L;
      for (int CY = LY0; CY <= (RY1 >> L); ++CY) {
        // The row's cells are neighbours in the entries: one run, whose boxes lie
        // anywhere in memory, so each is asked for some entries ahead of its test.
        constexpr int Ahead = 12;
        const int RowId = Lv.Base + CY * Lv.Cols;
        const int RunEnd = FCellStart[RowId + LX1 + 1];
        const int RunStart = FCellStart[RowId + LX0];
        for (int k = RunStart; k < std::min(RunStart + Ahead, RunEnd); ++k)
          __builtin_prefetch(&FBoxes[FEntries[k]]);
        for (int CX = LX0; CX <= LX1; ++CX) {
          const int Id = RowId + CX;
          for (int k = FCellStart[Id], End = FCellStart[Id + 1]; k < End; ++k) {
            if (k + Ahead < RunEnd) __builtin_prefetch(&FBoxes[FEntries[k + Ahead]]);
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

  // Ascending order: a sort for a few, a radix sort for thousands (a zoomed view of a
  // very large model), a bitmap when the rectangle takes in much.
  if (Positions.size() < static_cast<size_t>(FCount) / 64) {
    if (Positions.size() < 2048) {
      std::sort(Positions.begin(), Positions.end());
      return;
    }
    // By 11 bits at a time from the lowest, each pass stable: as many passes as the
    // positions have bits.
    constexpr int Digit = 11, Digits = 1 << Digit;
    std::vector<int> Other(Positions.size());
    for (int Shift = 0; Shift < 31 && (FCount - 1) >> Shift != 0; Shift += Digit) {
      std::array<size_t, Digits + 1> Start{};
      for (const int P : Positions) ++Start[((P >> Shift) & (Digits - 1)) + 1];
      for (int d = 0; d < Digits; ++d) Start[d + 1] += Start[d];
      for (const int P : Positions) Other[Start[(P >> Shift) & (Digits - 1)]++] = P;
      Positions.swap(Other);
    }
    return;
  }
  std::vector<std::uint64_t> Bits(static_cast<size_t>(FCount) / 64 + 1, 0);
  for (const int P : Positions) Bits[P >> 6] |= std::uint64_t{1} << (P & 63);
  Positions.clear();
  for (size_t w = 0; w < Bits.size(); ++w)
    for (std::uint64_t B = Bits[w]; B != 0; B &= B - 1)
      Positions.push_back(static_cast<int>(w * 64 + std::countr_zero(B)));
}
