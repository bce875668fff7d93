#include "Contours.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>

#include "Parallel.h"
#include "TriStore.h"

namespace {

// Where a segment ends: a corner exactly at the level (B null) or the crossing on the
// side from corner A (below) to corner B (above). Equal keys are equal places.
struct TEndKey {
  const void* A;
  const void* B;
  bool operator<(const TEndKey& O) const { return A != O.A ? A < O.A : B < O.B; }
  bool operator==(const TEndKey& O) const { return A == O.A && B == O.B; }
};

struct TSegment {
  TEndKey Key[2];
  TContourPoint P[2];
};

// t * (B - A) + A, or a form that cannot overflow when the difference does.
double Between(double A, double B, double T) {
  const double D = B - A;
  return std::isfinite(D) ? A + T * D : A * (1 - T) + B * T;
}

// The crossing of level L on the side from Below (Z < L) to Above (Z >= L).
void Crossing(const TTriVertex* Below, const TTriVertex* Above, double L, TEndKey& Key,
              TContourPoint& P) {
  if (Above->Z == L) {
    Key = {Above, nullptr};
    P = {Above->X, Above->Y};
    return;
  }
  Key = {Below, Above};
  double T = (L - Below->Z) / (Above->Z - Below->Z);
  if (!std::isfinite(T)) T = (L / 2 - Below->Z / 2) / (Above->Z / 2 - Below->Z / 2);
  P = {Between(Below->X, Above->X, T), Between(Below->Y, Above->Y, T)};
}

// The segment of triangle T at level L; false when there is none to draw here.
bool CutTriangle(const TTriangle& T, double L, TSegment& S) {
  const TTriVertex* V[3] = {T.Vertex(1), T.Vertex(2), T.Vertex(3)};
  const bool Up[3] = {V[0]->Z >= L, V[1]->Z >= L, V[2]->Z >= L};
  const int UpCount = Up[0] + Up[1] + Up[2];
  if (UpCount == 0 || UpCount == 3) return false;
  int n = 0;
  int OnLevel = 0;
  for (int k = 0; k < 3; ++k) {
    const int j = (k + 1) % 3;
    if (Up[k] == Up[j]) continue;
    const TTriVertex* Below = Up[k] ? V[j] : V[k];
    const TTriVertex* Above = Up[k] ? V[k] : V[j];
    Crossing(Below, Above, L, S.Key[n], S.P[n]);
    OnLevel += S.Key[n].B == nullptr;
    ++n;
  }
  // Both ends at one corner: the level only touches the triangle there.
  if (S.Key[0] == S.Key[1]) return false;
  if (OnLevel == 2) {
    // The segment is the side joining the two raised corners. A neighbour across it
    // that falls away too draws the same side; the lower address of the two draws it.
    const int Odd = Up[0] != Up[1] ? (Up[0] != Up[2] ? 1 : 2) : 3;  // corner below, 1-based
    const int Side = NextCorner(Odd);
    const TTriangle* N = T.Neighbour(Side);
    if (N != nullptr && N != &T) {
      const TTriVertex* Sa = T.Vertex(Side);
      const TTriVertex* Sb = T.Vertex(NextCorner(Side));
      for (int c = 1; c <= 3; ++c) {
        const TTriVertex* W = N->Vertex(c);
        if (W != Sa && W != Sb && W->Z < L && N < &T) return false;
      }
    }
  }
  return true;
}

// Joins one level's segments at equal end keys into polylines.
void ChainLevel(std::vector<TSegment>& Segs, double Level, long LevelIndex,
                std::vector<TContourLine>& Out) {
  const size_t N = Segs.size();
  if (N == 0) return;
  // Ends sorted by key; equal keys pair off in turn (more than two meet only at a corner
  // on the level, a saddle, where any pairing is a valid drawing).
  std::vector<size_t> Ends(2 * N);
  for (size_t i = 0; i < Ends.size(); ++i) Ends[i] = i;
  auto KeyOf = [&](size_t E) -> const TEndKey& { return Segs[E / 2].Key[E % 2]; };
  std::sort(Ends.begin(), Ends.end(), [&](size_t a, size_t b) { return KeyOf(a) < KeyOf(b); });
  constexpr size_t None = std::numeric_limits<size_t>::max();
  std::vector<size_t> Partner(2 * N, None);
  for (size_t i = 0; i + 1 < Ends.size();) {
    if (KeyOf(Ends[i]) == KeyOf(Ends[i + 1])) {
      Partner[Ends[i]] = Ends[i + 1];
      Partner[Ends[i + 1]] = Ends[i];
      i += 2;
    } else {
      ++i;
    }
  }
  std::vector<char> Used(N, 0);
  auto Trace = [&](size_t StartEnd) {
    TContourLine Line;
    Line.Level = Level;
    Line.LevelIndex = static_cast<int>(LevelIndex);
    Line.Index = LevelIndex % 5 == 0;
    size_t E = StartEnd;  // the end we enter the segment by
    Line.Points.push_back(Segs[E / 2].P[E % 2]);
    while (true) {
      Used[E / 2] = 1;
      const size_t Out = E ^ 1;
      Line.Points.push_back(Segs[Out / 2].P[Out % 2]);
      const size_t Next = Partner[Out];
      if (Next == None) break;
      if (Used[Next / 2]) {
        Line.Closed = Next == StartEnd;
        break;
      }
      E = Next;
    }
    Line.MinX = Line.MaxX = Line.Points[0].X;
    Line.MinY = Line.MaxY = Line.Points[0].Y;
    for (const TContourPoint& P : Line.Points) {
      Line.MinX = std::min(Line.MinX, P.X);
      Line.MaxX = std::max(Line.MaxX, P.X);
      Line.MinY = std::min(Line.MinY, P.Y);
      Line.MaxY = std::max(Line.MaxY, P.Y);
    }
    Out.push_back(std::move(Line));
  };
  // Open lines first, from an open end, so that each comes out whole; then the loops.
  for (size_t E = 0; E < 2 * N; ++E)
    if (!Used[E / 2] && Partner[E] == None) Trace(E);
  for (size_t S = 0; S < N; ++S)
    if (!Used[S]) Trace(2 * S);
}

// Lowest I with ContourLevel(I) > Z.
long FirstLevelAbove(double Base, double Interval, double Z) {
  long I = static_cast<long>(std::floor((Z - Base) / Interval));
  while (ContourLevel(Base, Interval, I) <= Z) ++I;
  while (ContourLevel(Base, Interval, I - 1) > Z) --I;
  return I;
}

}  // namespace

double AutoContourInterval(double MinZ, double MaxZ) {
  const double Range = MaxZ - MinZ;
  if (!(Range > 0) || !std::isfinite(Range)) return 1;
  double Step = std::pow(10.0, std::floor(std::log10(Range / 30)));
  for (;;) {
    for (const double M : {1.0, 2.0, 5.0})
      if (Range / (M * Step) <= 30) return M * Step;
    Step *= 10;
  }
}

TContourSet TraceContours(const TTriangleMesh& Mesh, const TContourOptions& Options,
                          const std::atomic<bool>* Cancel) {
  double MinZ = std::numeric_limits<double>::infinity(), MaxZ = -MinZ;
  const TTriVertices& Vs = Mesh.Vertices();
  for (int i = 0; i < Vs.Count(); ++i) {
    const double Z = Vs.Vertex(i)->Z;
    if (!std::isfinite(Z)) continue;
    MinZ = std::min(MinZ, Z);
    MaxZ = std::max(MaxZ, Z);
  }
  TContourSet Set;
  Set.Base = Options.Base;
  Set.Interval = Options.Interval <= 0 ? AutoContourInterval(MinZ, MaxZ) : Options.Interval;
  if (!std::isfinite(Set.Interval) || !std::isfinite(Set.Base))
    throw std::invalid_argument("The contour interval and base must be finite numbers.");
  if (MinZ > MaxZ) return Set;
  const double Span = (MaxZ - MinZ) / Set.Interval;
  const double FromBase = std::max(std::fabs(MinZ - Set.Base), std::fabs(MaxZ - Set.Base));
  if (!(Span < MaxContourLevels) || !(FromBase / Set.Interval < 1e15))
    throw std::invalid_argument("The contour interval is too small for the height range.");
  const long First = FirstLevelAbove(Set.Base, Set.Interval, MinZ);
  const long Last = FirstLevelAbove(Set.Base, Set.Interval, MaxZ) - 1;
  if (Last < First) return Set;

  // The triangles are cut in ranges on all cores, and each level's lines are chained on
  // all cores. A level's segments are joined range after range, so they come in
  // triangle order and the lines are the ones a single pass makes.
  const size_t Levels = static_cast<size_t>(Last - First + 1);
  const TTriangles& Ts = Mesh.Triangles();
  const int Count = Ts.Count();
  // One range per thread: each keeps a list per level, so more ranges would cost memory
  // with many levels.
  const size_t Ranges = std::max<size_t>(1, std::min<size_t>(TaskThreads(), Count / 4096 + 1));
  const std::int64_t RangeSize = (std::int64_t{Count} + Ranges - 1) / Ranges;
  std::vector<std::vector<std::vector<TSegment>>> Cut(Ranges);
  auto Cancelled = [Cancel] { return Cancel && Cancel->load(std::memory_order_relaxed); };
  RunTasks(Ranges, [&](size_t r) {
    if (Cancelled()) return;
    std::vector<std::vector<TSegment>>& ByLevel = Cut[r];
    ByLevel.resize(Levels);
    TSegment S;
    const auto Start = static_cast<int>(static_cast<std::int64_t>(r) * RangeSize);
    const auto Stop = static_cast<int>(
        std::min<std::int64_t>(Count, (static_cast<std::int64_t>(r) + 1) * RangeSize));
    for (int t = Start; t < Stop; ++t) {
      if (((t - Start) & 0xFFFF) == 0 && Cancelled()) return;
      const TTriangle& T = *Ts.Triangle(t);
      const double Z1 = T.Vertex(1)->Z, Z2 = T.Vertex(2)->Z, Z3 = T.Vertex(3)->Z;
      const double Lo = std::min({Z1, Z2, Z3}), Hi = std::max({Z1, Z2, Z3});
      if (!std::isfinite(Lo) || !std::isfinite(Hi) || !(Lo < Hi)) continue;
      for (long I = FirstLevelAbove(Set.Base, Set.Interval, Lo);; ++I) {
        const double L = ContourLevel(Set.Base, Set.Interval, I);
        if (L > Hi) break;
        if (CutTriangle(T, L, S)) ByLevel[static_cast<size_t>(I - First)].push_back(S);
      }
    }
  });
  if (Cancelled()) return Set;
  std::vector<std::vector<TContourLine>> Chained(Levels);
  RunTasks(Levels, [&](size_t k) {
    if (Cancelled()) return;
    // The first range's list is taken over, the others appended to it.
    std::vector<TSegment> Segs = std::move(Cut[0][k]);
    size_t N = Segs.size();
    for (size_t r = 1; r < Cut.size(); ++r) N += Cut[r][k].size();
    Segs.reserve(N);
    for (size_t r = 1; r < Cut.size(); ++r) {
      Segs.insert(Segs.end(), Cut[r][k].begin(), Cut[r][k].end());
      std::vector<TSegment>().swap(Cut[r][k]);
    }
    const long I = First + static_cast<long>(k);
    ChainLevel(Segs, ContourLevel(Set.Base, Set.Interval, I), I, Chained[k]);
  });
  if (Cancelled()) return Set;
  for (std::vector<TContourLine>& Lines : Chained)
    for (TContourLine& Line : Lines) Set.Lines.push_back(std::move(Line));
  return Set;
}
