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
  const TTriVertex* A;
  const TTriVertex* B;
  bool operator<(const TEndKey& O) const { return A != O.A ? A < O.A : B < O.B; }
  bool operator==(const TEndKey& O) const { return A == O.A && B == O.B; }
};

// A segment is kept as its two end keys alone: the cut writes half the memory, and the
// point of an end is worked out from its key when a line takes it.
struct TSegment {
  TEndKey Key[2];
};

// t * (B - A) + A, or a form that cannot overflow when the difference does.
double Between(double A, double B, double T) {
  const double D = B - A;
  return std::isfinite(D) ? A + T * D : A * (1 - T) + B * T;
}

// Where level L crosses the side from Below (Z < L) to Above (Z >= L).
TEndKey Crossing(const TTriVertex* Below, const TTriVertex* Above, double L) {
  return Above->Z == L ? TEndKey{Above, nullptr} : TEndKey{Below, Above};
}

// The place of an end at level L: the corner itself, or the crossing on its side, always
// from the same two corners in the same order, so both triangles of a side agree.
TContourPoint PointAt(const TEndKey& K, double L) {
  const TTriVertex *Below = K.A, *Above = K.B;
  if (Above == nullptr) return {Below->X, Below->Y};
  double T = (L - Below->Z) / (Above->Z - Below->Z);
  if (!std::isfinite(T)) T = (L / 2 - Below->Z / 2) / (Above->Z / 2 - Below->Z / 2);
  return {Between(Below->X, Above->X, T), Between(Below->Y, Above->Y, T)};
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
    S.Key[n] = Crossing(Below, Above, L);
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

// One end of a segment as the chaining sorts it: by place, then by end number, so that
// equal places keep the segments' order and pair off the same way on every run.
struct TEndRecord {
  TEndKey Key;
  size_t End;  // 2 * segment + which end
  bool operator<(const TEndRecord& O) const {
    if (Key.A != O.Key.A) return Key.A < O.Key.A;
    if (Key.B != O.Key.B) return Key.B < O.Key.B;
    return End < O.End;
  }
};

// Joins one level's segments, the parts one after another, at equal end keys into
// polylines.
void ChainLevel(const std::vector<const std::vector<TSegment>*>& Parts, double Level,
                long LevelIndex, std::vector<TContourLine>& Out) {
  size_t N = 0;
  for (const std::vector<TSegment>* Part : Parts) N += Part->size();
  if (N == 0) return;
  // The ends by value: the sort compares in place, not through the segments.
  std::vector<TEndRecord> Ends(2 * N);
  size_t E = 0;
  for (const std::vector<TSegment>* Part : Parts)
    for (const TSegment& S : *Part) {
      Ends[E] = {S.Key[0], E};
      Ends[E + 1] = {S.Key[1], E + 1};
      E += 2;
    }
  auto PointOf = [&](size_t End) {
    size_t S = End / 2, p = 0;
    while (S >= Parts[p]->size()) S -= Parts[p++]->size();
    return PointAt((*Parts[p])[S].Key[End % 2], Level);
  };
  // Equal keys pair off in turn (more than two meet only at a corner on the level, a
  // saddle, where any pairing is a valid drawing).
  std::sort(Ends.begin(), Ends.end());
  constexpr size_t None = std::numeric_limits<size_t>::max();
  std::vector<size_t> Partner(2 * N, None);
  for (size_t i = 0; i + 1 < Ends.size();) {
    if (Ends[i].Key == Ends[i + 1].Key) {
      Partner[Ends[i].End] = Ends[i + 1].End;
      Partner[Ends[i + 1].End] = Ends[i].End;
      i += 2;
    } else {
      ++i;
    }
  }
  std::vector<TEndRecord>().swap(Ends);
  std::vector<char> Used(N, 0);
  // A line is gathered here and then copied out at its size: one allocation a line.
  std::vector<TContourPoint> Path;
  auto Trace = [&](size_t StartEnd) {
    TContourLine Line;
    Line.Level = Level;
    Line.LevelIndex = static_cast<int>(LevelIndex);
    Line.Index = LevelIndex % 5 == 0;
    size_t At = StartEnd;  // the end we enter the segment by
    Path.clear();
    Path.push_back(PointOf(At));
    while (true) {
      Used[At / 2] = 1;
      const size_t Exit = At ^ 1;
      Path.push_back(PointOf(Exit));
      const size_t Next = Partner[Exit];
      if (Next == None) break;
      if (Used[Next / 2]) {
        Line.Closed = Next == StartEnd;
        break;
      }
      At = Next;
    }
    Line.Points.assign(Path.begin(), Path.end());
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
  for (size_t End = 0; End < 2 * N; ++End)
    if (!Used[End / 2] && Partner[End] == None) Trace(End);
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

std::string ContourLevelsProblem(double MinZ, double MaxZ, double Interval, double Base) {
  if (!std::isfinite(Interval) || !std::isfinite(Base))
    return "The contour interval and base must be finite numbers.";
  if (!(Interval > 0)) return "The contour interval must be a positive number.";
  if (MinZ > MaxZ) return {};
  if (!((MaxZ - MinZ) / Interval < MaxContourLevels))
    return "The contour interval is too small for the height range: it gives more than " +
           std::to_string(MaxContourLevels) + " levels.";
  const double FromBase = std::max(std::fabs(MinZ - Base), std::fabs(MaxZ - Base));
  if (!(FromBase / Interval < 1e15))
    return "The contour base is too far from the heights for that interval.";
  return {};
}

TContourSet TraceContours(const TTriangleMesh& Mesh, const TContourOptions& Options,
                          const std::atomic<bool>* Cancel) {
  double MinZ = std::numeric_limits<double>::infinity(), MaxZ = -MinZ;
  const TTriVertices& Vs = Mesh.Vertices();
  for (int i = 0; i < Vs.Count(); ++i) {
    const double Z = static_cast<const TTriVertex*>(Vs.Items(i))->Z;
    if (!std::isfinite(Z)) continue;
    MinZ = std::min(MinZ, Z);
    MaxZ = std::max(MaxZ, Z);
  }
  TContourSet Set;
  Set.Base = Options.Base;
  Set.Interval = Options.Interval <= 0 ? AutoContourInterval(MinZ, MaxZ) : Options.Interval;
  if (const std::string Problem = ContourLevelsProblem(MinZ, MaxZ, Set.Interval, Set.Base);
      !Problem.empty())
    throw std::invalid_argument(Problem);
  if (MinZ > MaxZ) return Set;
  const long First = FirstLevelAbove(Set.Base, Set.Interval, MinZ);
  const long Last = FirstLevelAbove(Set.Base, Set.Interval, MaxZ) - 1;
  if (Last < First) return Set;

  // The triangles are cut in ranges on all cores, and each level's lines are chained on
  // all cores. A level's segments are joined range after range, so they come in
  // triangle order and the lines are the ones a single pass makes.
  const size_t Levels = static_cast<size_t>(Last - First + 1);
  // The mesh's lists hold only vertices and triangles: read without a checked cast each.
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
    // Visit(k, L) for each level L (number First + k) within the triangle's heights.
    auto ForLevels = [&](const TTriangle& T, auto Visit) {
      const double Z1 = T.Vertex(1)->Z, Z2 = T.Vertex(2)->Z, Z3 = T.Vertex(3)->Z;
      const double Lo = std::min({Z1, Z2, Z3}), Hi = std::max({Z1, Z2, Z3});
      if (!std::isfinite(Lo) || !std::isfinite(Hi) || !(Lo < Hi)) return;
      for (long I = FirstLevelAbove(Set.Base, Set.Interval, Lo);; ++I) {
        const double L = ContourLevel(Set.Base, Set.Interval, I);
        if (L > Hi) break;
        Visit(static_cast<size_t>(I - First), L);
      }
    };
    auto At = [&](int t) -> const TTriangle& {
      return *static_cast<const TTriangle*>(Ts.Items(t));
    };
    // Each level's list is reserved from a sample of the range's triangles with room to
    // spare, so that it rarely grows by copying (room never written costs no memory).
    constexpr int Every = 32;
    std::vector<size_t> Estimate(Levels, 0);
    for (int t = Start; t < Stop; t += Every)
      ForLevels(At(t), [&](size_t k, double) { ++Estimate[k]; });
    for (size_t k = 0; k < Levels; ++k)
      if (Estimate[k]) ByLevel[k].reserve(Estimate[k] * Every * 5 / 4 + 256);
    for (int t = Start; t < Stop; ++t) {
      if (((t - Start) & 0xFFFF) == 0 && Cancelled()) return;
      const TTriangle& T = At(t);
      ForLevels(T, [&](size_t k, double L) {
        if (CutTriangle(T, L, S)) ByLevel[k].push_back(S);
      });
    }
  });
  if (Cancelled()) return Set;
  std::vector<std::vector<TContourLine>> Chained(Levels);
  RunTasks(Levels, [&](size_t k) {
    if (Cancelled()) return;
    std::vector<const std::vector<TSegment>*> Parts;
    for (const auto& ByLevel : Cut) Parts.push_back(&ByLevel[k]);
    const long I = First + static_cast<long>(k);
    ChainLevel(Parts, ContourLevel(Set.Base, Set.Interval, I), I, Chained[k]);
    for (auto& ByLevel : Cut) std::vector<TSegment>().swap(ByLevel[k]);
  });
  if (Cancelled()) return Set;
  size_t Total = 0;
  for (const std::vector<TContourLine>& Lines : Chained) Total += Lines.size();
  Set.Lines.reserve(Total);
  for (std::vector<TContourLine>& Lines : Chained)
    for (TContourLine& Line : Lines) Set.Lines.push_back(std::move(Line));
  return Set;
}
