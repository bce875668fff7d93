#include "ModelCheck.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <thread>

#include "NumberText.h"
#include "Parallel.h"
#include "Platform.h"
#include "Pool.h"
#include "TriPrefetch.h"

namespace {

// Distinct vertices closer than this in each coordinate should have been merged: the
// converter's merge tolerance.
constexpr double MergeTolerance = 0.001;
// A little wider than the tolerance, so that two vertices within it, after the rounding
// of the division, lie in the same or neighbouring columns.
constexpr double ColumnWidth = MergeTolerance * 1.0078125;

double Min3(double A, double B, double C) { return std::min({A, B, C}); }
double Max3(double A, double B, double C) { return std::max({A, B, C}); }

void PlanCentre(const TTriangle& T, double& X, double& Y) {
  X = (T.Vertex(1)->X + T.Vertex(2)->X + T.Vertex(3)->X) / 3;
  Y = (T.Vertex(1)->Y + T.Vertex(2)->Y + T.Vertex(3)->Y) / 3;
}

// Progress over the phases of the check, and its cancellation.
class TRun {
 public:
  TRun(const TModelCheckControl& C, std::vector<TModelFinding>& Out) : FC(C), Findings(Out) {}
  bool Cancelled() const { return FC.Cancel && FC.Cancel->load(std::memory_order_relaxed); }
  // From a task on any thread: the progress is told on the checking thread only.
  bool TaskStep(size_t Done, size_t N, int From, int To) {
    if (FC.OnProgress && std::this_thread::get_id() == FThread) {
      const int P = From + static_cast<int>((To - From) * Done / N);
      if (P > FLast) FC.OnProgress(FLast = P);
    }
    return !Cancelled();
  }
  void Add(TFindingKind Kind, int Triangle, int Vertex, double X, double Y, std::string Detail) {
    Findings.push_back(
        TModelFinding{Kind, FindingKindName(Kind), Triangle, Vertex, X, Y, std::move(Detail)});
  }
  void AddAll(std::vector<std::vector<TModelFinding>>& Parts) {
    for (auto& Part : Parts)
      Findings.insert(Findings.end(), std::make_move_iterator(Part.begin()),
                      std::make_move_iterator(Part.end()));
  }

 private:
  const TModelCheckControl& FC;
  const std::thread::id FThread = std::this_thread::get_id();
  int FLast = -1;

 public:
  std::vector<TModelFinding>& Findings;
};

// While one lives on a thread, the big working arrays made there come from the memory
// that the check's earlier phases gave back, where a piece is free: fresh pages are
// cleared by the system, which costs about as much as filling them. Pieces are whole
// huge pages of the mappings, each given back by itself; the memory is released when
// the recycler goes (the viewer checks a model once per window).
class TRecycler {
 public:
  TRecycler() : FOuter(Current) {
    FFree.reserve(256);
    if (platform::HasMemoryMapping()) Current = this;
  }
  ~TRecycler() {
    Current = FOuter;
    for (const auto& [P, Size] : FFree) HugeFree(P, Size);
  }
  TRecycler(const TRecycler&) = delete;
  TRecycler& operator=(const TRecycler&) = delete;

  static void* Allocate(size_t Bytes) {
    TRecycler* R = Current;
    if (R == nullptr || Bytes < Unit) return HugeAllocate(Bytes);
    const size_t Size = Whole(Bytes);
    // The smallest free piece that holds it; what is left of the piece stays free.
    auto Best = R->FFree.end();
    for (auto It = R->FFree.begin(); It != R->FFree.end(); ++It)
      if (It->second >= Size && (Best == R->FFree.end() || It->second < Best->second)) Best = It;
    if (Best == R->FFree.end()) return HugeAllocate(Size);
    char* const P = Best->first;
    if (Best->second == Size)
      R->FFree.erase(Best);
    else
      *Best = {P + Size, Best->second - Size};
    return P;
  }
  // A piece given back here is one mapping of Whole(Bytes) bytes (or part of one).
  // Kept only while there is room in the list made at the start: nothing can fail here.
  static void Free(void* P, size_t Bytes) noexcept {
    TRecycler* R = Current;
    if (R != nullptr && Bytes >= Unit && P != nullptr && R->FFree.size() < R->FFree.capacity())
      R->FFree.emplace_back(static_cast<char*>(P), Whole(Bytes));
    else
      HugeFree(P, Bytes);
  }

 private:
  // Huge pages: the mappings of HugeAllocate for every size from here up are whole ones.
  static constexpr size_t Unit = size_t{2} << 20;
  static size_t Whole(size_t Bytes) { return (Bytes + Unit - 1) & ~(Unit - 1); }
  static inline thread_local TRecycler* Current = nullptr;
  TRecycler* const FOuter;
  std::vector<std::pair<char*, size_t>> FFree;
};

// A vector on huge pages (few page faults for the big arrays below) whose new elements
// of trivial types are left uninitialised: the big arrays are filled completely by the
// tasks that own their chunks, so zeroing them first would only touch every page once
// more, on one thread.
template <class T>
struct TNoInit : THugeAllocator<T> {
  template <class U>
  struct rebind {
    using other = TNoInit<U>;
  };
  TNoInit() = default;
  template <class U>
  TNoInit(const TNoInit<U>&) noexcept {}
  T* allocate(size_t N) {
    if (N > static_cast<size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
    return static_cast<T*>(TRecycler::Allocate(N * sizeof(T)));
  }
  void deallocate(T* P, size_t N) noexcept { TRecycler::Free(P, N * sizeof(T)); }
  template <class U, class... A>
  void construct(U* P, A&&... Args) {
    if constexpr (sizeof...(A) == 0)
      ::new (static_cast<void*>(P)) U;
    else
      ::new (static_cast<void*>(P)) U(std::forward<A>(Args)...);
  }
};
template <class T>
using TRawVector = std::vector<T, TNoInit<T>>;

// List positions by element for a vertex or triangle list, worked out from the element's
// address where the list lies in memory as runs at a fixed step (as the pools and the
// heap hand out a list's elements): then no list slot or element is read to find a
// position, which in a shuffled model would be a cache miss each. Otherwise the numbers
// when they are the positions + 1 (as loaded), else a table sorted by address. Never a
// map of nodes.
template <class T>
class TPositions {
 public:
  // The list's own slots are read in place (a copy would be one more pass over them and
  // more fresh memory), so the list must neither grow nor be cleared meanwhile.
  explicit TPositions(const TObjectList& List) : FList(List), FCount(List.Count()) {
    if (FindStretches()) return;
    bool Numbered = true;
    for (int i = 0; i < Count() && Numbered; ++i) Numbered = Item(i)->Number == i + 1;
    if (Numbered) return;
    FSorted.reserve(size_t(FCount));
    for (int i = 0; i < Count(); ++i) FSorted.push_back({Item(i), i});
    std::sort(FSorted.begin(), FSorted.end(), ByAddress);
    FUnique =
        std::adjacent_find(FSorted.begin(), FSorted.end(), [](const TEntry& A, const TEntry& B) {
          return A.first == B.first;
        }) == FSorted.end();
  }
  int Count() const { return FCount; }
  const T& operator[](int i) const { return *Item(size_t(i)); }
  // Whether Of reads the element (its number) or only works from its address.
  bool ReadsElements() const { return FStretches.empty(); }
  // No element is listed twice, so that Of gives each its one position.
  bool Unique() const { return FUnique; }
  // Asks for the memory that Of(P) will read, once P's own has arrived.
  void Prefetch(const T* P) const {
    if (P == nullptr || !FStretches.empty() || !FSorted.empty()) return;
    const size_t i = size_t(P->Number) - 1;
    if (i < size_t(FCount)) __builtin_prefetch(FList.Slot(int(i)));
  }
  // -1 for none, -2 for an element that is not in the list.
  int Of(const T* P) const {
    if (P == nullptr) return -1;
    if (!FStretches.empty()) return ByStretch(reinterpret_cast<uintptr_t>(P));
    if (FSorted.empty()) {
      const int i = P->Number - 1;
      return i >= 0 && i < Count() && Item(size_t(i)) == P ? i : -2;
    }
    const auto It = std::lower_bound(FSorted.begin(), FSorted.end(), TEntry{P, -1}, ByAddress);
    return It != FSorted.end() && It->first == P ? It->second : -2;
  }

 private:
  using TEntry = std::pair<const T*, int>;
  static bool ByAddress(const TEntry& A, const TEntry& B) {
    return std::less<const T*>()(A.first, B.first);
  }
  // Consecutive list elements at addresses Lo, Lo + Step, ... Hi (or the other way
  // round: Dir -1), the one at Lo at list position First. Every address of a stretch at
  // a whole number of steps from Lo is an element of the list, so an address there is
  // the element's own.
  struct TStretch {
    uintptr_t Lo, Hi, Step;
    int First, Dir;
  };
  // Stretches are found by 2 MB page of their addresses.
  static constexpr int PageShift = 21;
  static constexpr uintptr_t NoPage = ~uintptr_t{0};

  // False (and nothing kept) when the elements lie too scattered for stretches to pay,
  // or two stretches overlap (an element listed twice, or interleaved stretches).
  bool FindStretches() {
    const size_t N = size_t(FCount);
    if (N == 0) return false;
    auto At = [&](size_t i) { return reinterpret_cast<uintptr_t>(Item(i)); };
    const size_t Most = N / 8 + 16;
    std::vector<TStretch> S;
    for (size_t i = 0; i < N;) {
      size_t j = i;
      // A step of at most 4 KB either way, so that a stretch spans few 2 MB pages.
      const intptr_t D = i + 1 < N ? intptr_t(At(i + 1)) - intptr_t(At(i)) : 0;
      if (D != 0 && D >= -4096 && D <= 4096)
        while (j + 1 < N && intptr_t(At(j + 1)) - intptr_t(At(j)) == D) ++j;
      const bool Up = j == i || At(j) > At(i);
      S.push_back({Up ? At(i) : At(j), Up ? At(j) : At(i),
                   j == i ? 1 : (Up ? At(i + 1) - At(i) : At(i) - At(i + 1)), int(Up ? i : j),
                   Up ? 1 : -1});
      if (S.size() > Most) return false;
      i = j + 1;
    }
    std::sort(S.begin(), S.end(), [](const TStretch& A, const TStretch& B) { return A.Lo < B.Lo; });
    size_t Pages = 0;
    for (size_t k = 0; k < S.size(); ++k) {
      if (k > 0 && S[k].Lo <= S[k - 1].Hi) return false;
      Pages += (S[k].Hi >> PageShift) - (S[k].Lo >> PageShift) + 1;
    }
    // An open-addressed table from page to the first stretch on it, at most half full.
    // Pages of many stretches (elements scattered) would make each look-up slow.
    size_t Size = 16;
    while (Size < 2 * Pages) Size *= 2;
    FPage.assign(Size, {NoPage, 0});
    std::vector<int> OnPage(Size, 0);
    for (size_t k = 0; k < S.size(); ++k)
      for (uintptr_t P = S[k].Lo >> PageShift; P <= S[k].Hi >> PageShift; ++P) {
        size_t h = Hash(P, Size);
        while (FPage[h].first != NoPage && FPage[h].first != P) h = (h + 1) & (Size - 1);
        if (FPage[h].first == NoPage) FPage[h] = {P, int(k)};
        if (++OnPage[h] > 8) {
          FPage.clear();
          return false;
        }
      }
    FStretches = std::move(S);
    return true;
  }
  static size_t Hash(uintptr_t Page, size_t Size) {
    return size_t((Page * 0x9E3779B97F4A7C15ull) >> 32) & (Size - 1);
  }
  int ByStretch(uintptr_t A) const {
    const uintptr_t P = A >> PageShift;
    size_t h = Hash(P, FPage.size());
    while (FPage[h].first != P) {
      if (FPage[h].first == NoPage) return -2;
      h = (h + 1) & (FPage.size() - 1);
    }
    // The stretches on a page are in address order: the first that ends at or after A.
    size_t k = size_t(FPage[h].second);
    while (k < FStretches.size() && FStretches[k].Hi < A) ++k;
    if (k == FStretches.size() || FStretches[k].Lo > A) return -2;
    const TStretch& S = FStretches[k];
    const uintptr_t Off = A - S.Lo;
    if (Off % S.Step != 0) return -2;
    return S.First + S.Dir * static_cast<int>(Off / S.Step);
  }
  const T* Item(size_t i) const {
    return static_cast<const T*>(static_cast<TBaseObject*>(*FList.Slot(int(i))));
  }
  const TObjectList& FList;
  int FCount;
  // Stretches never overlap, and elements numbered by position are distinct.
  bool FUnique = true;
  std::vector<TEntry> FSorted;
  std::vector<TStretch> FStretches;
  std::vector<std::pair<uintptr_t, int>> FPage;
};

// SideValue, with points far out scaled by a power of two first (exactly, so the sign
// stays the same) when the products would overflow.
double Side(const TPoint3D& A, const TPoint3D& B, const TPoint3D& C) {
  const double S = SideValue(A, B, C);
  if (std::isfinite(S)) return S;
  const double Big = std::max({std::fabs(A.X), std::fabs(A.Y), std::fabs(B.X), std::fabs(B.Y),
                               std::fabs(C.X), std::fabs(C.Y)});
  if (!std::isfinite(Big)) return S;
  const int E = std::ilogb(Big);
  auto Scaled = [E](const TPoint3D& P) {
    return TPoint3D{std::ldexp(P.X, -E), std::ldexp(P.Y, -E), 0};
  };
  return SideValue(Scaled(A), Scaled(B), Scaled(C));
}

using TCorners = std::array<TPoint3D, 3>;

TCorners CornersOf(const TTriangle& T) {
  return {T.Vertex(1)->AsPoint(), T.Vertex(2)->AsPoint(), T.Vertex(3)->AsPoint()};
}

// The sign of a triangle's plan orientation: +1 clockwise, -1 anticlockwise, 0 none.
int Orientation(const TCorners& T) {
  const double S = Side(T[0], T[1], T[2]);
  return S > 0 ? 1 : S < 0 ? -1 : 0;
}

// Whether a side line of A keeps all of B on its far side or on the line: then the
// interiors are apart. For two convex shapes, interiors are disjoint exactly when a side
// line of one of them separates them that way.
bool SideSeparates(const TCorners& A, int SA, const TCorners& B) {
  for (int K = 0; K < 3; ++K) {
    const TPoint3D &P = A[K], &Q = A[(K + 1) % 3];
    bool Apart = true;
    for (int C = 0; C < 3 && Apart; ++C) {
      const double S = Side(P, Q, B[C]);
      // Not a number (huge coordinates): undecided, counted as apart, never a false alarm.
      Apart = !(S * SA > 0);
    }
    if (Apart) return true;
  }
  return false;
}

bool InteriorsOverlap(const TCorners& A, int SA, const TCorners& B, int SB) {
  return !SideSeparates(A, SA, B) && !SideSeparates(B, SB, A);
}

struct TBox {
  double MinX, MinY, MaxX, MaxY;
};
struct TSpan {
  int X0, Y0, X1, Y1;  // the grid cells a box covers
};
// A kept triangle in the overlap grid's order: what its pair tests read.
struct TItem {
  TBox Box;
  int T;        // list position
  int Link[3];  // neighbour positions (Of)
};

// The plan extents of the triangles that the overlap test keeps (Sign not 0), and the
// sums of their boxes' half sizes scaled by 2^-32 (exactly), so that no sum of at
// most 2^31 of them overflows. Summed by chunks of the first read, added in chunk order.
struct TPlanSums {
  int Kept = 0;
  double Lo[2] = {HUGE_VAL, HUGE_VAL}, Hi[2] = {-HUGE_VAL, -HUGE_VAL}, Half[2] = {0, 0};
  void Add(const TBox& X) {
    ++Kept;
    Lo[0] = std::min(Lo[0], X.MinX), Lo[1] = std::min(Lo[1], X.MinY);
    Hi[0] = std::max(Hi[0], X.MaxX), Hi[1] = std::max(Hi[1], X.MaxY);
    Half[0] += (X.MaxX * 0.5 - X.MinX * 0.5) * 0x1p-32;
    Half[1] += (X.MaxY * 0.5 - X.MinY * 0.5) * 0x1p-32;
  }
  void Add(const TPlanSums& S) {
    Kept += S.Kept;
    for (int A = 0; A < 2; ++A) {
      Lo[A] = std::min(Lo[A], S.Lo[A]), Hi[A] = std::max(Hi[A], S.Hi[A]);
      Half[A] += S.Half[A];
    }
  }
};

// The mesh as flat arrays by list position, read once: the checks then follow no
// pointers, and the worker threads share nothing but these arrays. What needs the
// objects a triangle names (its plan box and turn, links that are not returned) is
// worked out in the same read, while they are at hand.
struct TFlatMesh {
  TFlatMesh(const TTriangleMesh& Mesh) : Tris(Mesh.Triangles()), Verts(Mesh.Vertices()) {}
  TPositions<TTriangle> Tris;
  TPositions<TTriVertex> Verts;
  TRawVector<TPoint3D> Point;        // by vertex
  TRawVector<int> Corner;            // 3 per triangle: vertex positions (Of)
  TRawVector<int> Link;              // 3 per triangle: neighbour positions (Of)
  TRawVector<TBox> Box;              // by triangle: plan box, where Sign is not 0
  TRawVector<signed char> Sign;      // by triangle: plan turn, 0 for no overlap test
  TRawVector<unsigned char> OneWay;  // by triangle: bit K for a link on side K + 1 not
                                     // returned (neither empty nor the triangle itself)
  // By triangle: bit K for side K + 1 that pairs with a side of its neighbour (see
  // Twins), bit K + 3 when the neighbour comes first in the list.
  TRawVector<unsigned char> Twin;
  // By triangle, for the health rules only: health::FirstStep and health::TurnBits.
  TRawVector<std::uint16_t> HealthFirst;
  TRawVector<std::uint8_t> Turn;
  TPlanSums Plan;
  int NT() const { return Tris.Count(); }
  int NV() const { return Verts.Count(); }
  bool CornersKnown(int t) const {
    return Corner[3 * size_t(t)] >= 0 && Corner[3 * size_t(t) + 1] >= 0 &&
           Corner[3 * size_t(t) + 2] >= 0;
  }
  const TPoint3D& At(int t, int K) const { return Point[Corner[3 * size_t(t) + K]]; }
};

// Splits 0..Count into chunks that RunTasks shares out; Work(Begin, End, Out) fills the
// chunk's own output, and the outputs come back in chunk order, so the result does not
// depend on the threads. False when cancelled.
template <class TOut, class TWork>
bool RunChunks(TRun& Run, size_t Count, int From, int To, std::vector<TOut>& Outs, TWork Work) {
  const size_t Chunks = std::clamp<size_t>(Count / 8192, 1, 512);
  Outs.assign(Chunks, TOut{});
  std::atomic<size_t> Done{0};
  RunTasks(Chunks, [&](size_t c) {
    if (!Run.TaskStep(Done.load(), Chunks, From, To)) return;
    Work(Count * c / Chunks, Count * (c + 1) / Chunks, Outs[c]);
    ++Done;
  });
  return !Run.Cancelled();
}

// The health rules' rows (see CheckTriangle) by chunk in list order, from the first
// steps and turn bits that BuildFlat made.
bool HealthSecondStep(TFlatMesh& F, TRun& Run, const TTriangleMesh& Mesh,
                      std::vector<std::vector<TModelFinding>>& Rows) {
  return RunChunks(Run, size_t(F.NT()), 20, 20, Rows, [&](size_t B, size_t E, auto& Out) {
    THealthFindingReceiver Part(Mesh, Out);
    for (size_t t = B; t < E; ++t) {
      const std::uint16_t First = F.HealthFirst[t];
      std::uint8_t Neighbour[3] = {0, 0, 0};
      for (int K = 1; K <= 3; ++K) {
        if (!health::HasCrossingTest(First, K)) continue;
        const int n = F.Link[3 * t + size_t(K - 1)];
        // A neighbour outside the list has no turn bits of its own there.
        Neighbour[K - 1] =
            n >= 0 ? F.Turn[size_t(n)] : health::TurnBits(*F.Tris[int(t)].Neighbour(K));
      }
      if (const char* Problem = health::SecondStep(First, F.Turn[t], Neighbour)) {
        TTriangle& T = const_cast<TTriangle&>(F.Tris[int(t)]);
        Part.AddEntityProblem(hekTriangle, T.Number, Problem, &T);
      }
    }
  });
}

// Whether side K (0..2) of T, at list position t, and the side of its neighbour N, at
// position n, that holds the same two corners are each other's only link: both
// triangles have three distinct corners, N has a side with T's two corners, and either
// links the other across it. The condition is the same seen from N, so these sides
// pair up, each with at most one other.
bool Twins(const TTriangle& T, int K, const TTriangle& N) {
  const TTriVertex *A = T.Vertex(K + 1), *B = T.Vertex(NextCorner(K + 1));
  const TTriVertex *N1 = N.Vertex(1), *N2 = N.Vertex(2), *N3 = N.Vertex(3);
  if (&N == &T || N1 == N2 || N1 == N3 || N2 == N3) return false;
  const TTriVertex* T3 = T.Vertex(PrevCorner(K + 1));
  if (A == B || A == T3 || B == T3) return false;
  for (int J = 1; J <= 3; ++J) {
    const TTriVertex *P = N.Vertex(J), *Q = N.Vertex(NextCorner(J));
    if ((P == A && Q == B) || (P == B && Q == A)) return N.Neighbour(J) == &T;
  }
  return false;
}

// The health rules' rows that BuildFlat makes, by chunk in list order: the points
// outside the limits, then each triangle's row (see CheckTriangle).
struct THealthRows {
  const THealthLimits& Limits;
  std::vector<std::vector<TModelFinding>> Points, Triangles;
};

// Reads the lists into F, and with Health the health rules' rows of the points and
// triangles too.
bool BuildFlat(TFlatMesh& F, TRun& Run, const TTriangleMesh& Mesh, THealthRows* Health) {
  const int NV = F.NV(), NT = F.NT();
  F.Point.resize(NV);
  F.Corner.resize(3 * size_t(NT));
  F.Link.resize(3 * size_t(NT));
  F.Box.resize(NT);
  F.Sign.resize(NT);
  F.OneWay.resize(NT);
  F.Twin.resize(NT);
  if (Health) {
    F.HealthFirst.resize(NT);
    F.Turn.resize(NT);
  }
  // Positions stand for elements only where each element has one.
  const bool Pairs = F.Tris.Unique();
  std::vector<TPlanSums> Plans;
  std::vector<std::vector<TModelFinding>> NoRows;
  if (!RunChunks(Run, NV, 0, 3, Health ? Health->Points : NoRows,
                 [&](size_t B, size_t E, auto& Out) {
                   THealthFindingReceiver Part(Mesh, Out);
                   for (size_t v = B; v < E; ++v) {
                     const TTriVertex& V = F.Verts[int(v)];
                     F.Point[v] = V.AsPoint();
                     if (Health && OutsideLimits(Health->Limits, V.X, V.Y))
                       Part.AddEntityProblem(hekPoint, V.Number, health::CoordinatesOutsideLimits,
                                             nullptr);
                   }
                 }))
    return false;
  if (!RunChunks(Run, NT, 3, 20, Plans, [&](size_t B, size_t E, TPlanSums& Sums) {
        // Summed here, in registers: the stores to the arrays could alias the output.
        TPlanSums Plan;
        // Each triangle's reads are a chain of misses (the triangle, the triangles it
        // names, the points of its corners) in shuffled models; a pipeline of prefetches
        // keeps the chains of the triangles ahead in flight. The corners are read from
        // the points just copied, which are smaller than the vertices and so more often
        // in cache; their positions are worked out when their points are asked for.
        // A short distance: each triangle ahead asks for up to seven lines, and more
        // misses in flight than the core can track made the read slower, not faster
        // (8 ahead took about 7% more than 4 for the whole check at 2M).
        constexpr size_t Ahead = 4;
        const bool VertexNumbers = F.Verts.ReadsElements();
        auto PlaceCorners = [&](size_t t) {
          const TTriangle& T = F.Tris[int(t)];
          for (int K = 0; K < 3; ++K) {
            const int v = F.Verts.Of(T.Vertex(K + 1));
            F.Corner[3 * t + K] = v;
            // Points are 24 bytes apart: one in four spans two cache lines.
            if (v >= 0) PrefetchBytes(&F.Point[size_t(v)], sizeof(TPoint3D));
          }
        };
        for (size_t t = B; t < std::min(B + Ahead, E); ++t) PlaceCorners(t);
        for (size_t t = B; t < E; ++t) {
          if (t + 3 * Ahead < E) __builtin_prefetch(&F.Tris[int(t + 3 * Ahead)]);
          if (t + 2 * Ahead < E) {
            const TTriangle& T = F.Tris[int(t + 2 * Ahead)];
            for (int K = 1; K <= 3; ++K) {
              __builtin_prefetch(T.Neighbour(K));
              if (VertexNumbers) __builtin_prefetch(T.Vertex(K));
            }
          }
          if (t + Ahead < E) {
            const TTriangle& T = F.Tris[int(t + Ahead)];
            for (int K = 1; K <= 3; ++K) {
              F.Verts.Prefetch(T.Vertex(K));
              F.Tris.Prefetch(T.Neighbour(K));
            }
            PlaceCorners(t + Ahead);
          }
          const TTriangle& T = F.Tris[int(t)];
          unsigned char OneWay = 0, Twin = 0;
          for (int K = 0; K < 3; ++K) {
            const TTriangle* N = T.Neighbour(K + 1);
            const int n = F.Tris.Of(N);
            F.Link[3 * t + K] = n;
            if (N && N != &T && N->Neighbour(1) != &T && N->Neighbour(2) != &T &&
                N->Neighbour(3) != &T)
              OneWay |= static_cast<unsigned char>(1 << K);
            if (Pairs && n >= 0 && Twins(T, K, *N))
              Twin |= static_cast<unsigned char>((size_t(n) < t ? 9 : 1) << K);
          }
          F.OneWay[t] = OneWay;
          F.Twin[t] = Twin;
          // Without area or far beyond any number: no interior to overlap.
          F.Sign[t] = 0;
          if (F.CornersKnown(int(t))) {
            const TPoint3D P[3] = {F.At(int(t), 0), F.At(int(t), 1), F.At(int(t), 2)};
            TBox& X = F.Box[t];
            X = {Min3(P[0].X, P[1].X, P[2].X), Min3(P[0].Y, P[1].Y, P[2].Y),
                 Max3(P[0].X, P[1].X, P[2].X), Max3(P[0].Y, P[1].Y, P[2].Y)};
            if (std::isfinite(X.MinX) && std::isfinite(X.MinY) && std::isfinite(X.MaxX) &&
                std::isfinite(X.MaxY))
              F.Sign[t] = static_cast<signed char>(Orientation({P[0], P[1], P[2]}));
            if (F.Sign[t] != 0) Plan.Add(X);
            if (Health) {
              F.HealthFirst[t] = health::FirstStep(T, P);
              F.Turn[t] = health::TurnBits(P);
            }
          } else if (Health) {
            // A corner outside the list: its point is only in the vertex.
            F.HealthFirst[t] = health::FirstStep(T);
            F.Turn[t] = health::TurnBits(T);
          }
        }
        Sums = Plan;
      }))
    return false;
  for (const TPlanSums& S : Plans) F.Plan.Add(S);
  return !Health || HealthSecondStep(F, Run, Mesh, Health->Triangles);
}

TCorners CornersAt(const TFlatMesh& F, int t) { return {F.At(t, 0), F.At(t, 1), F.At(t, 2)}; }

TModelFinding MakeFinding(TFindingKind Kind, int Triangle, int Vertex, double X, double Y,
                          std::string Detail) {
  return TModelFinding{Kind, FindingKindName(Kind), Triangle, Vertex, X, Y, std::move(Detail)};
}

// A counting sort of the items 0..Count into Groups groups that keeps each group's
// items in order: Out[Start[g]] .. Out[Start[g + 1] - 1] are the values of group g's
// items. Group(i) is the item's group, Groups or more for none: those are left out.
//
// In two passes, each with its writes in cache: items scattered over a million groups
// would make every write a miss. The first pass sorts the items into at most about a
// thousand buckets of consecutive groups, on the cores by ranges of items: each range
// counts its own items by bucket and writes them from its own offset in each bucket,
// past those of the ranges before it. The second sorts each bucket's items by group, the
// buckets shared out over the cores. Both passes keep the items' order, so the result
// is that of one pass in item order, whatever the cores.
template <class TGroup, class TValue, class TOut>
void GroupInOrder(size_t Count, size_t Groups, TGroup Group, TValue Value, TRawVector<int>& Start,
                  TRawVector<TOut>& Out) {
  // A bucket spans 2^Shift groups: at most 65536, so that an item's group within its
  // bucket fits 16 bits.
  int Shift = 0;
  while (Shift < 16 && Groups >> Shift >= 1024) ++Shift;
  const size_t Span = size_t(1) << Shift, Buckets = (Groups + Span - 1) >> Shift;
  // The items of no group go to one more bucket, counted apart and written over a
  // spare slot of their range (64 apart, so that no two cores write one cache line):
  // without a branch, which would be mispredicted where they are mixed in.
  const size_t None = Buckets;
  auto BucketOf = [&](size_t g) { return g < Groups ? g >> Shift : None; };

  const size_t Ranges = std::clamp<size_t>(Count / 16384, 1, TaskThreads());
  auto ItemsOf = [&](size_t r) { return std::pair{Count * r / Ranges, Count * (r + 1) / Ranges}; };
  // Each range's counts by bucket, then its first offset in each bucket.
  const size_t Row = Buckets + 1;
  std::vector<int> Tally(Ranges * Row, 0);
  RunTasks(Ranges, [&](size_t r) {
    int* const C = Tally.data() + r * Row;
    const auto [B, E] = ItemsOf(r);
    for (size_t i = B; i < E; ++i) ++C[BucketOf(Group(i))];
  });
  std::vector<int> BucketFrom(Buckets + 1, 0);
  int Sum = 0;
  for (size_t k = 0; k < Buckets; ++k) {
    BucketFrom[k] = Sum;
    for (size_t r = 0; r < Ranges; ++r) {
      int& C = Tally[r * Row + k];
      const int N = C;
      C = Sum;
      Sum += N;
    }
  }
  BucketFrom[Buckets] = Sum;
  const size_t Total = size_t(Sum);
  for (size_t r = 0; r < Ranges; ++r) Tally[r * Row + None] = int(Total + 64 * r);
  TRawVector<std::uint16_t> Low(Total + 64 * Ranges);
  TRawVector<TOut> Held(Total + 64 * Ranges);
  RunTasks(Ranges, [&](size_t r) {
    int* const Fill = Tally.data() + r * Row;
    const auto [B, E] = ItemsOf(r);
    for (size_t i = B; i < E; ++i) {
      const size_t g = Group(i), b = BucketOf(g);
      const size_t p = size_t(Fill[b]);
      Fill[b] += b != None;
      Low[p] = static_cast<std::uint16_t>(g & (Span - 1));
      Held[p] = Value(i);
    }
  });
  Start.resize(Groups + 1);
  Start[Groups] = Sum;
  Out.resize(Total);
  const size_t Blocks = std::min(Buckets, 4 * size_t(TaskThreads()));
  RunTasks(Blocks, [&](size_t k) {
    std::vector<int> At(Span);
    for (size_t b = Buckets * k / Blocks; b < Buckets * (k + 1) / Blocks; ++b) {
      const size_t First = b << Shift, Width = std::min(Span, Groups - First);
      const size_t From = size_t(BucketFrom[b]), To = size_t(BucketFrom[b + 1]);
      std::fill(At.begin(), At.begin() + Width, 0);
      for (size_t p = From; p < To; ++p) ++At[Low[p]];
      int Offset = int(From);
      for (size_t g = 0; g < Width; ++g) {
        Start[First + g] = Offset;
        const int N = At[g];
        At[g] = Offset;
        Offset += N;
      }
      for (size_t p = From; p < To; ++p) Out[size_t(At[Low[p]]++)] = Held[p];
    }
  });
}

// One axis of the overlap grid over [Lo, Hi]. Works on halves, so that no difference
// overflows near the largest double; the cell of a coordinate never decreases as it
// grows, so a box covers a range of cells and two boxes that meet share one.
class TAxis {
 public:
  TAxis(double Lo, double Hi, double Cells) : FLo(Lo * 0.5) {
    const double Width = Hi * 0.5 - FLo;
    FCells = static_cast<int>(std::clamp(Cells, 1.0, double(1 << 24)));
    FScale = Width > 0 ? FCells / Width : 0;
    if (!std::isfinite(FScale)) FCells = 1, FScale = 0;
  }
  int Cells() const { return FCells; }
  int Of(double V) const {
    const double C = std::floor((V * 0.5 - FLo) * FScale);
    return C >= 0 ? (C < FCells ? static_cast<int>(C) : FCells - 1) : 0;
  }

 private:
  double FLo, FScale;
  int FCells;
};

// Plan overlap through a uniform grid of cells about the mean triangle's size (see
// below for how the pairs are met, each once). Boxes that do not overlap with area are
// rejected before any exact test.
bool CheckOverlap(const TFlatMesh& F, TRun& Run) {
  // The overlap test is told as the stretch from 20 to 60, ending when the next begins.
  if (!Run.TaskStep(0, 1, 20, 20)) return false;
  const int N = F.NT();
  const TRawVector<signed char>& Sign = F.Sign;
  const TRawVector<TBox>& Box = F.Box;
  std::vector<char> None;
  const TPlanSums& Plan = F.Plan;
  const int Kept = Plan.Kept;
  if (Kept < 2) return true;
  // The mean box size, of halves (see TPlanSums).
  double Mean[2];
  for (int A = 0; A < 2; ++A) Mean[A] = Plan.Half[A] / Kept * 0x1p32;
  const double(&Lo)[2] = Plan.Lo, (&Hi)[2] = Plan.Hi;
  double Cells[2];
  for (int A = 0; A < 2; ++A) {
    const double Width = Hi[A] * 0.5 - Lo[A] * 0.5;
    Cells[A] = Mean[A] > 0 ? std::ceil(Width / Mean[A]) : 1;
  }
  // Never many more cells than triangles (a few wide triangles make the mean large, many
  // thin ones make it small; the grid stays linear in the model either way).
  const double Limit = 2.0 * Kept + 16;
  if (Cells[0] * Cells[1] > Limit) {
    const double Shrink = std::sqrt(Limit / (Cells[0] * Cells[1]));
    Cells[0] = std::max(1.0, std::floor(Cells[0] * Shrink));
    Cells[1] = std::max(1.0, std::floor(Cells[1] * Shrink));
  }
  const TAxis AX(Lo[0], Hi[0], Cells[0]), AY(Lo[1], Hi[1], Cells[1]);
  const size_t NX = size_t(AX.Cells()), NC = NX * size_t(AY.Cells());

  // The kept triangles in the order of the cell of their lower-left corner (a counting
  // sort), each listed once with what its pair tests read, so that they read close
  // together in memory. Two boxes that meet share the cell of the lower-left corner of
  // their intersection; a box that covers at most two cells a way ("small") lies in
  // the cell of its lower-left corner or the next, so two small boxes that meet are
  // listed in the same or neighbouring cells, and each such pair is tested from one
  // side of that neighbourhood. The larger boxes are listed again in every cell they
  // cover, and their pairs are tested only in that cell of the intersection.
  TRawVector<int> Begin;
  TRawVector<TItem> Item(static_cast<size_t>(Kept));
  TRawVector<unsigned char> Small(static_cast<size_t>(Kept));
  {
    TRawVector<int> Cell(N);
    if (!RunChunks(Run, N, 20, 23, None, [&](size_t B, size_t E, char&) {
          for (size_t t = B; t < E; ++t)
            Cell[t] = Sign[t] != 0 ? int(AY.Of(Box[t].MinY) * NX + AX.Of(Box[t].MinX)) : -1;
        }))
      return false;
    TRawVector<int> Order;
    GroupInOrder(
        size_t(N), NC, [&](size_t t) { return size_t(unsigned(Cell[t])); },
        [](size_t t) { return int(t); }, Begin, Order);
    if (Run.Cancelled()) return false;
    if (!RunChunks(Run, size_t(Kept), 23, 26, None, [&](size_t B, size_t E, char&) {
          for (size_t k = B; k < E; ++k) {
            // Boxes in cell order are a gather from all over the list: asked for ahead.
            if (k + 16 < E) {
              __builtin_prefetch(&Box[Order[k + 16]]);
              PrefetchBytes(&F.Link[3 * size_t(Order[k + 16])], 3 * sizeof(int));
            }
            const int t = Order[k];
            TItem& I = Item[k];
            I.Box = Box[t];
            I.T = t;
            for (int K = 0; K < 3; ++K) I.Link[K] = F.Link[3 * size_t(t) + K];
            Small[k] = AX.Of(I.Box.MaxX) - AX.Of(I.Box.MinX) <= 1 &&
                       AY.Of(I.Box.MaxY) - AY.Of(I.Box.MinY) <= 1;
          }
        }))
      return false;
  }
  // A pair whose boxes overlap with area and that are not neighbours (neighbours that
  // overlap are the health rules' "Crossing triangles"), tested exactly.
  // Plain pointers, which the loops below keep in registers across the exact tests' calls.
  const TItem* const Items = Item.data();
  const unsigned char* const IsSmall = Small.data();
  const int* const Cell = Begin.data();
  auto Test = [&F, &Sign, Items](size_t i, size_t j, std::vector<std::pair<int, int>>& Out) {
    const TItem &P = Items[i], &Q = Items[j];
    if (!(P.Box.MinX < Q.Box.MaxX && Q.Box.MinX < P.Box.MaxX && P.Box.MinY < Q.Box.MaxY &&
          Q.Box.MinY < P.Box.MaxY))
      return;
    for (int K = 0; K < 3; ++K)
      if (P.Link[K] == Q.T || Q.Link[K] == P.T) return;
    const int a = P.T, b = Q.T;
    if (InteriorsOverlap(CornersAt(F, a), Sign[a], CornersAt(F, b), Sign[b]))
      Out.emplace_back(std::min(a, b), std::max(a, b));
  };
  const size_t NY = size_t(AY.Cells());
  std::vector<std::vector<std::pair<int, int>>> Found;
  if (!RunChunks(Run, NY, 30, 55, Found, [&](size_t B, size_t E, auto& Out) {
        for (size_t y = B; y < E; ++y)
          for (size_t x = 0; x < NX; ++x) {
            const size_t C = y * NX + x;
            // The cell to the left, and the three below: each neighbouring pair once.
            const size_t LeftFrom = size_t(Cell[x > 0 ? C - 1 : C]);
            const size_t BelowFrom = y > 0 ? size_t(Cell[C - NX - (x > 0)]) : 0;
            const size_t BelowTo = y > 0 ? size_t(Cell[C - NX + (x + 1 < NX) + 1]) : 0;
            const size_t From = size_t(Cell[C]), End = size_t(Cell[C + 1]);
            for (size_t i = From; i < End; ++i) {
              if (!IsSmall[i]) continue;
              for (size_t j = LeftFrom; j < From; ++j)
                if (IsSmall[j]) Test(i, j, Out);
              for (size_t j = i + 1; j < End; ++j)
                if (IsSmall[j]) Test(i, j, Out);
              for (size_t j = BelowFrom; j < BelowTo; ++j)
                if (IsSmall[j]) Test(i, j, Out);
            }
          }
      }))
    return false;

  // The larger boxes, listed in every cell they cover (a counting sort).
  std::vector<int> Big;
  std::vector<TSpan> BigSpan;
  for (size_t k = 0; k < size_t(Kept); ++k)
    if (!Small[k]) {
      const TBox& X = Item[k].Box;
      Big.push_back(int(k));
      BigSpan.push_back({AX.Of(X.MinX), AY.Of(X.MinY), AX.Of(X.MaxX), AY.Of(X.MaxY)});
    }
  if (!Big.empty()) {
    TRawVector<size_t> Start(NC + 1);
    std::fill(Start.begin(), Start.end(), 0);
    for (const TSpan& S : BigSpan)
      for (int y = S.Y0; y <= S.Y1; ++y)
        for (int x = S.X0; x <= S.X1; ++x) ++Start[y * NX + x + 1];
    if (Run.Cancelled()) return false;
    for (size_t c = 0; c < NC; ++c) Start[c + 1] += Start[c];
    TRawVector<int> Entries(Start[NC]);
    {
      TRawVector<size_t> Fill(Start.begin(), Start.end() - 1);
      for (size_t g = 0; g < Big.size(); ++g) {
        const TSpan& S = BigSpan[g];
        for (int y = S.Y0; y <= S.Y1; ++y)
          for (int x = S.X0; x <= S.X1; ++x) Entries[Fill[y * NX + x]++] = int(g);
      }
    }
    std::vector<std::vector<std::pair<int, int>>> More;
    if (!RunChunks(Run, NY, 55, 60, More, [&](size_t B, size_t E, auto& Out) {
          for (size_t y = B; y < E; ++y)
            for (size_t x = 0; x < NX; ++x) {
              const size_t C = y * NX + x, End = Start[C + 1];
              for (size_t e = Start[C]; e < End; ++e) {
                const TSpan& SB = BigSpan[Entries[e]];
                const size_t i = size_t(Big[Entries[e]]);
                // Another large box, when this is the cell of the intersection's corner.
                for (size_t f = e + 1; f < End; ++f) {
                  const TSpan& SQ = BigSpan[Entries[f]];
                  if (size_t(std::max(SB.X0, SQ.X0)) == x && size_t(std::max(SB.Y0, SQ.Y0)) == y)
                    Test(i, size_t(Big[Entries[f]]), Out);
                }
                // A small box covering this cell is listed in it or the three before it.
                for (size_t qy = y > 0 ? y - 1 : 0; qy <= y; ++qy)
                  for (size_t qx = x > 0 ? x - 1 : 0; qx <= x; ++qx) {
                    if (std::max(size_t(SB.X0), qx) != x || std::max(size_t(SB.Y0), qy) != y)
                      continue;
                    const size_t Q = qy * NX + qx;
                    for (size_t j = size_t(Begin[Q]); j < size_t(Begin[Q + 1]); ++j)
                      if (Small[j]) Test(i, j, Out);
                  }
              }
            }
        }))
      return false;
    Found.insert(Found.end(), std::make_move_iterator(More.begin()),
                 std::make_move_iterator(More.end()));
  }
  std::vector<std::pair<int, int>> Pairs;
  for (const auto& Part : Found) Pairs.insert(Pairs.end(), Part.begin(), Part.end());
  std::sort(Pairs.begin(), Pairs.end());
  for (const auto& [a, b] : Pairs) {
    double X, Y;
    PlanCentre(F.Tris[a], X, Y);
    Run.Add(TFindingKind::PlanOverlap, a + 1, 0, X, Y,
            "overlaps triangle " + std::to_string(b + 1) + " in plan");
  }
  return true;
}

// Every side once per triangle that uses it, grouped by its lower vertex (a counting
// sort), so a side of three or more triangles is a run of three in a short group. A pair
// of twin sides (see Twins) goes in once, as two uses: the sides of a clean model are
// mostly such pairs, so the groups hold half as many entries.
bool CheckSidesAndVertices(const TFlatMesh& F, TRun& Run) {
  const int NT = F.NT(), NV = F.NV();
  // Marked from any thread: the same value, with plain stores.
  TRawVector<char> Used(NV);
  std::fill(Used.begin(), Used.end(), 0);
  std::vector<char> None;
  if (!RunChunks(Run, 3 * size_t(NT), 60, 60, None, [&](size_t B, size_t E, char&) {
        for (size_t c = B; c < E; ++c)
          if (F.Corner[c] >= 0)
            std::atomic_ref<char>(Used[F.Corner[c]]).store(1, std::memory_order_relaxed);
      }))
    return false;
  // Side c joins corner c and the next corner of its triangle.
  auto Ends = [&](size_t c) { return std::pair{F.Corner[c], F.Corner[c - c % 3 + (c + 1) % 3]}; };
  // The entries: twice the higher vertex, plus one for a pair of twins.
  auto Twin = [&](size_t c) { return F.Twin[c / 3] >> (c % 3); };
  TRawVector<int> Start;
  TRawVector<unsigned> Far;
  GroupInOrder(
      3 * size_t(NT), size_t(NV),
      [&](size_t c) {
        const auto [V, W] = Ends(c);
        return V == W || (Twin(c) & 8) ? size_t(NV) : size_t(unsigned(std::min(V, W)));
      },
      [&](size_t c) {
        const auto [V, W] = Ends(c);
        return 2 * unsigned(std::max(V, W)) + (Twin(c) & 1);
      },
      Start, Far);
  if (Run.Cancelled()) return false;
  std::vector<std::vector<TModelFinding>> Found;
  if (!RunChunks(Run, NV, 60, 75, Found, [&](size_t B, size_t E, auto& Out) {
        for (size_t v = B; v < E; ++v) {
          const TPoint3D& P = F.Point[v];
          if (!Used[v]) {
            Out.push_back(MakeFinding(TFindingKind::UnusedVertex, 0, int(v) + 1, P.X, P.Y,
                                      "no triangle uses it"));
            continue;
          }
          // Each chunk sorts only the groups of its own vertices.
          const auto First = Far.begin() + Start[v], Last = Far.begin() + Start[v + 1];
          std::sort(First, Last);
          for (auto A = First; A != Last;) {
            const unsigned W = *A / 2;
            int Uses = 0;
            for (; A != Last && *A / 2 == W; ++A) Uses += 1 + (*A & 1);
            if (Uses >= 3) {
              const TPoint3D& Q = F.Point[W];
              Out.push_back(MakeFinding(TFindingKind::NonManifoldSide, 0, int(v) + 1,
                                        (P.X + Q.X) / 2, (P.Y + Q.Y) / 2,
                                        "side to vertex " + std::to_string(W + 1) + " is used by " +
                                            std::to_string(Uses) + " triangles"));
            }
          }
        }
      }))
    return false;
  Run.AddAll(Found);
  return true;
}

bool CheckLinks(const TFlatMesh& F, TRun& Run) {
  std::vector<std::vector<TModelFinding>> Found;
  if (!RunChunks(Run, F.NT(), 75, 82, Found, [&](size_t B, size_t E, auto& Out) {
        for (size_t t = B; t < E; ++t) {
          if (F.OneWay[t] == 0) continue;
          const TTriangle& T = F.Tris[int(t)];
          for (int K = 0; K < 3; ++K) {
            if (!(F.OneWay[t] >> K & 1)) continue;
            double X, Y;
            PlanCentre(T, X, Y);
            Out.push_back(MakeFinding(TFindingKind::OneWayLink, int(t) + 1, 0, X, Y,
                                      "names triangle " +
                                          std::to_string(T.Neighbour(K + 1)->Number) + " on side " +
                                          std::to_string(K + 1) + ", which does not name it back"));
          }
        }
      }))
    return false;
  Run.AddAll(Found);
  return true;
}

// Sorted by column of width MergeTolerance, then by northing: near vertices lie in the
// same or the next column, a short way apart in the order.
bool CheckNearDuplicates(const TFlatMesh& F, TRun& Run) {
  const int N = F.NV();
  struct TKey {
    double Col, Y;
    int V;
  };
  // A key per vertex on the cores; the vertices beyond any number are then left out.
  TRawVector<TKey> Keys(static_cast<size_t>(N));
  std::vector<char> None;
  if (!RunChunks(Run, size_t(N), 82, 82, None, [&](size_t B, size_t E, char&) {
        for (size_t i = B; i < E; ++i) {
          const TPoint3D& V = F.Point[i];
          const bool Finite = std::isfinite(V.X) && std::isfinite(V.Y) && std::isfinite(V.Z);
          Keys[i] = {std::floor(V.X / ColumnWidth), V.Y, Finite ? int(i) : -1};
        }
      }))
    return false;
  Keys.erase(std::remove_if(Keys.begin(), Keys.end(), [](const TKey& K) { return K.V < 0; }),
             Keys.end());
  auto Less = [](const TKey& A, const TKey& B) {
    return A.Col < B.Col || (A.Col == B.Col && (A.Y < B.Y || (A.Y == B.Y && A.V < B.V)));
  };
  // Sorted by buckets of northings, then (keeping that order) by buckets of columns,
  // about one key per bucket each way where the keys are spread out; then each column
  // bucket on its own, where it is not in order yet. A bucket of one column is then in
  // order but for keys of one northing bucket, which on a grid of vertices means
  // already in order: checking that costs one comparison per key, where a sort of the
  // bucket would cost about log2 of its size. Columns only grow from bucket to bucket,
  // and the order is total, so the result is that of one sort.
  {
    double Lo[2] = {HUGE_VAL, HUGE_VAL}, Hi[2] = {-HUGE_VAL, -HUGE_VAL};
    for (const TKey& K : Keys) {
      Lo[0] = std::min(Lo[0], K.Col), Hi[0] = std::max(Hi[0], K.Col);
      Lo[1] = std::min(Lo[1], K.Y), Hi[1] = std::max(Hi[1], K.Y);
    }
    const double Cells = std::max(1.0, double(Keys.size()));
    const TAxis Columns(Lo[0], Hi[0], Cells), Rows(Lo[1], Hi[1], Cells);
    TRawVector<int> Start;
    TRawVector<TKey> ByRow, Sorted;
    GroupInOrder(
        Keys.size(), size_t(Rows.Cells()), [&](size_t i) { return size_t(Rows.Of(Keys[i].Y)); },
        [&](size_t i) { return Keys[i]; }, Start, ByRow);
    TRawVector<TKey>().swap(Keys);
    GroupInOrder(
        ByRow.size(), size_t(Columns.Cells()),
        [&](size_t i) { return size_t(Columns.Of(ByRow[i].Col)); },
        [&](size_t i) { return ByRow[i]; }, Start, Sorted);
    TRawVector<TKey>().swap(ByRow);
    const size_t NB = size_t(Columns.Cells()), Blocks = std::min(NB, 64 * size_t(TaskThreads()));
    RunTasks(Blocks, [&](size_t k) {
      for (size_t b = NB * k / Blocks; b < NB * (k + 1) / Blocks; ++b) {
        const auto First = Sorted.begin() + Start[b], Last = Sorted.begin() + Start[b + 1];
        if (!std::is_sorted(First, Last, Less)) std::sort(First, Last, Less);
      }
    });
    Keys.swap(Sorted);
  }
  if (Run.Cancelled()) return false;
  auto Near = [&](const TKey& A, const TKey& B) {
    const TPoint3D &P = F.Point[A.V], &Q = F.Point[B.V];
    return std::fabs(P.X - Q.X) <= MergeTolerance && std::fabs(P.Y - Q.Y) <= MergeTolerance &&
           std::fabs(P.Z - Q.Z) <= MergeTolerance;
  };
  std::vector<std::vector<TModelFinding>> Found;
  if (!RunChunks(Run, Keys.size(), 82, 95, Found, [&](size_t B, size_t E, auto& Out) {
        // Where the next column's search starts: the targets only grow along the order.
        auto From = Keys.cbegin();
        for (size_t a = B; a < E; ++a) {
          const TKey& A = Keys[a];
          // One finding per vertex, naming the first near one after it: a cluster of k
          // vertices gives k - 1 findings and the scan stops at the first match.
          int Match = -1;
          for (size_t b = a + 1; b < Keys.size() && Match < 0 && Keys[b].Col == A.Col; ++b) {
            if (Keys[b].Y - A.Y > MergeTolerance) break;
            if (Near(A, Keys[b])) Match = Keys[b].V;
          }
          // The next column; beyond 2^53 columns are whole doubles and there is no next one.
          const double Next = A.Col + 1;
          if (Match < 0 && Next != A.Col) {
            const TKey Low{Next, A.Y - 2 * MergeTolerance, -1};
            From = a == B ? std::lower_bound(Keys.cbegin(), Keys.cend(), Low, Less)
                          : std::find_if(From, Keys.cend(),
                                         [&](const TKey& K) { return !Less(K, Low); });
            for (auto It = From;
                 It != Keys.end() && It->Col == Next && It->Y - A.Y <= MergeTolerance && Match < 0;
                 ++It)
              if (Near(A, *It)) Match = It->V;
          }
          if (Match >= 0) {
            const TPoint3D& V = F.Point[A.V];
            Out.push_back(MakeFinding(
                TFindingKind::NearDuplicateVertex, 0, A.V + 1, V.X, V.Y,
                "within 0.001 of vertex " + std::to_string(Match + 1) + " (a missed merge)"));
          }
        }
      }))
    return false;
  Run.AddAll(Found);
  return true;
}

void CheckBoundary(const TFlatMesh& F, const TModelCheckInput& Input, TRun& Run) {
  const int N = F.NT();
  auto Open = [&](int t) {
    return F.Link[3 * size_t(t)] == -1 || F.Link[3 * size_t(t) + 1] == -1 ||
           F.Link[3 * size_t(t) + 2] == -1;
  };
  TRawVector<char> Listed(N, 0);
  double X, Y;
  for (const int E : Input.Edges) {
    if (E < 1 || E > N) {
      Run.Add(TFindingKind::ListedNotBoundary, 0, 0, 0, 0,
              "boundary list names triangle " + std::to_string(E) + " of " + std::to_string(N));
      continue;
    }
    if (Listed[E - 1]) continue;
    Listed[E - 1] = 1;
    if (Open(E - 1)) continue;
    PlanCentre(F.Tris[E - 1], X, Y);
    Run.Add(TFindingKind::ListedNotBoundary, E, 0, X, Y,
            "in the boundary list but every side has a neighbour");
  }
  for (int i = 0; i < N; ++i) {
    if (Listed[i] || !Open(i)) continue;
    PlanCentre(F.Tris[i], X, Y);
    Run.Add(TFindingKind::UnlistedBoundary, i + 1, 0, X, Y,
            "has an open side but is not in the boundary list");
  }
}

// Inside or on the triangle, exactly; a triangle without area holds only the points of
// its corners' span.
bool InsideOrOn(const TTriangle& T, double X, double Y) {
  const TPoint3D P{X, Y, 0};
  const TPoint3D A = T.Vertex(1)->AsPoint(), B = T.Vertex(2)->AsPoint(), C = T.Vertex(3)->AsPoint();
  const double S1 = Side(A, B, P), S2 = Side(B, C, P), S3 = Side(C, A, P);
  const int S = Orientation(CornersOf(T));
  if (S != 0) return S1 * S >= 0 && S2 * S >= 0 && S3 * S >= 0;
  return S1 == 0 && S2 == 0 && S3 == 0 && X >= Min3(A.X, B.X, C.X) && X <= Max3(A.X, B.X, C.X) &&
         Y >= Min3(A.Y, B.Y, C.Y) && Y <= Max3(A.Y, B.Y, C.Y);
}

void CheckStartPoints(const TTriangleMesh& Mesh, const TModelCheckInput& Input, TRun& Run) {
  const int N = Mesh.Triangles().Count();
  for (size_t k = 0; k < Input.StartPoints.size(); ++k) {
    const TModelCheckInput::TStart& S = Input.StartPoints[k];
    const std::string Which = "start point " + std::to_string(k + 1);
    if (S.Triangle < 1 || S.Triangle > N)
      Run.Add(TFindingKind::StartPointOutOfRange, 0, 0, S.X, S.Y,
              Which + " names triangle " + std::to_string(S.Triangle) + " of " + std::to_string(N));
    else if (!InsideOrOn(*Mesh.Triangles().Triangle(S.Triangle - 1), S.X, S.Y))
      Run.Add(
          TFindingKind::StartPointOutside, S.Triangle, 0, S.X, S.Y,
          Which + " at " + NumberText(S.X) + ", " + NumberText(S.Y) + " is not on its triangle");
  }
}

std::string CsvField(const std::string& S) {
  if (S.find_first_of(",\"\r\n") == std::string::npos &&
      (S.empty() || (S.front() != ' ' && S.back() != ' ')))
    return S;
  std::string Q = "\"";
  for (const char C : S) {
    if (C == '"') Q += '"';
    Q += C;
  }
  return Q + '"';
}

std::string NumberField(int N) { return N == 0 ? std::string() : std::to_string(N); }

}  // namespace

void THealthFindingReceiver::AddProblemRow(const std::string& Entity, const std::string& Problem) {
  FOut.push_back({TFindingKind::HealthRule, Problem, 0, 0, 0, 0, Entity});
}

void THealthFindingReceiver::AddEntityProblem(THealthEntityKind Kind, int Number,
                                              const std::string& Problem, TTriangle* Triangle) {
  TModelFinding F{TFindingKind::HealthRule, Problem, 0, 0, 0, 0, "found by the health check"};
  if (Kind == hekTriangle && Triangle) {
    F.Triangle = Number;
    PlanCentre(*Triangle, F.X, F.Y);
  } else if (Kind == hekPoint) {
    F.Vertex = Number;
    if (Number >= 1 && Number <= FMesh.Vertices().Count()) {
      F.X = FMesh.Vertices().Vertex(Number - 1)->X;
      F.Y = FMesh.Vertices().Vertex(Number - 1)->Y;
    }
  }
  FOut.push_back(std::move(F));
}

const char* FindingKindName(TFindingKind Kind) {
  switch (Kind) {
    case TFindingKind::HealthRule:
      return "Health rule";
    case TFindingKind::PlanOverlap:
      return "Plan overlap";
    case TFindingKind::NonManifoldSide:
      return "Non-manifold side";
    case TFindingKind::OneWayLink:
      return "One-way link";
    case TFindingKind::UnusedVertex:
      return "Unused vertex";
    case TFindingKind::NearDuplicateVertex:
      return "Near-duplicate vertex";
    case TFindingKind::UnlistedBoundary:
      return "Boundary not listed";
    case TFindingKind::ListedNotBoundary:
      return "Listed not boundary";
    case TFindingKind::StartPointOutOfRange:
      return "Start point out of range";
    case TFindingKind::StartPointOutside:
      return "Start point outside";
  }
  return "";
}

namespace {
// The whole-model checks after the flat arrays are read.
bool CheckFlat(const TFlatMesh& Flat, const TTriangleMesh& Mesh, const TModelCheckInput& Input,
               TRun& Run, const TModelCheckControl& Control) {
  if (!CheckOverlap(Flat, Run) || !CheckSidesAndVertices(Flat, Run) || !CheckLinks(Flat, Run) ||
      !CheckNearDuplicates(Flat, Run))
    return false;
  CheckBoundary(Flat, Input, Run);
  CheckStartPoints(Mesh, Input, Run);
  if (Control.OnProgress) Control.OnProgress(100);
  return !Run.Cancelled();
}
}  // namespace

bool CheckWholeModel(const TTriangleMesh& Mesh, const TModelCheckInput& Input,
                     std::vector<TModelFinding>& Findings, const TModelCheckControl& Control) {
  TRun Run(Control, Findings);
  if (Run.Cancelled()) return false;
  TRecycler Recycler;
  TFlatMesh Flat(Mesh);
  return BuildFlat(Flat, Run, Mesh, nullptr) && CheckFlat(Flat, Mesh, Input, Run, Control);
}

void AddHealthRuleFindings(const THealthLimits& Limits, const TTriangleMesh& Mesh,
                           std::vector<TModelFinding>& Findings) {
  // CheckModel's rows in its order, with the triangles shared out over the cores.
  THealthFindingReceiver R(Mesh, Findings);
  CheckLimits(Limits, Mesh, R);
  const TTriangles& Tris = Mesh.Triangles();
  const size_t N = static_cast<size_t>(Tris.Count()), Chunks = std::clamp<size_t>(N / 8192, 1, 512);
  std::vector<std::vector<TModelFinding>> Found(Chunks);
  RunTasks(Chunks, [&](size_t c) {
    THealthFindingReceiver Part(Mesh, Found[c]);
    for (size_t i = N * c / Chunks; i < N * (c + 1) / Chunks; ++i)
      CheckTriangle(*static_cast<TTriangle*>(Tris.ObjectAt(static_cast<int>(i))), Part);
  });
  for (auto& Part : Found)
    Findings.insert(Findings.end(), std::make_move_iterator(Part.begin()),
                    std::make_move_iterator(Part.end()));
}

bool CheckModelFully(const THealthLimits& Limits, const TTriangleMesh& Mesh,
                     const TModelCheckInput& Input, std::vector<TModelFinding>& Findings,
                     const TModelCheckControl& Control) {
  TRun Run(Control, Findings);
  {
    THealthFindingReceiver R(Mesh, Findings);
    CheckHeaderOffsets(Limits, R);
  }
  if (Run.Cancelled()) return false;
  TRecycler Recycler;
  TFlatMesh Flat(Mesh);
  // The health rules' point and triangle rows come from the same read of the objects.
  THealthRows Health{Limits, {}, {}};
  if (!BuildFlat(Flat, Run, Mesh, &Health)) return false;
  Run.AddAll(Health.Points);
  Run.AddAll(Health.Triangles);
  return CheckFlat(Flat, Mesh, Input, Run, Control);
}

std::string FindingsCsv(const std::vector<TModelFinding>& Findings) {
  std::string S = "kind,triangle,vertex,easting,northing,detail\n";
  for (const TModelFinding& F : Findings)
    S += CsvField(F.KindText) + ',' + NumberField(F.Triangle) + ',' + NumberField(F.Vertex) + ',' +
         NumberText(F.X) + ',' + NumberText(F.Y) + ',' + CsvField(F.Detail) + '\n';
  return S;
}

std::vector<std::pair<std::string, int>> CountByKind(const std::vector<TModelFinding>& Findings) {
  std::vector<std::pair<std::string, int>> Counts;
  for (const TModelFinding& F : Findings) {
    auto It = std::find_if(Counts.begin(), Counts.end(),
                           [&](const auto& C) { return C.first == F.KindText; });
    if (It == Counts.end())
      Counts.emplace_back(F.KindText, 1);
    else
      ++It->second;
  }
  return Counts;
}

std::string FindingsSummaryText(const std::vector<TModelFinding>& Findings) {
  if (Findings.empty()) return "No findings";
  std::string S =
      std::to_string(Findings.size()) + (Findings.size() == 1 ? " finding: " : " findings: ");
  bool First = true;
  for (const auto& [Kind, Count] : CountByKind(Findings)) {
    S += (First ? "" : ", ") + Kind + ' ' + std::to_string(Count);
    First = false;
  }
  return S;
}

std::string FindingLine(const TModelFinding& F) {
  std::string S = F.KindText;
  if (F.Triangle) S += ", triangle " + std::to_string(F.Triangle);
  if (F.Vertex) S += ", vertex " + std::to_string(F.Vertex);
  return S + ": " + F.Detail + " (at " + NumberText(F.X) + ", " + NumberText(F.Y) + ")";
}
