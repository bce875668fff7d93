#include "CoincidenceIndex.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace conv {

namespace {
// Cells much wider than the tolerance box mean a box rarely straddles two cells; the odd
// width keeps survey grids with round spacings off the cell borders.
constexpr double CellsPerTolerance = 50.3;
// Cell columns and rows below this in magnitude are floor(coordinate / cell size); at
// and beyond it doubles are at least half a cell apart and each has a cell of its own.
constexpr double FarCell = 0x1p52;

std::uint64_t MagnitudeBits(double V) {
  std::uint64_t Bits;
  std::memcpy(&Bits, &V, sizeof Bits);
  return Bits & ~(std::uint64_t{1} << 63);
}
}  // namespace

double TCoincidenceIndex::CellSizeFor(double Tolerance) {
  const double Size =
      Tolerance > 0 && std::isfinite(Tolerance) ? Tolerance * CellsPerTolerance : 1.0;
  return std::clamp(Size, 0x1p-1000, 0x1p1000);
}

void TCoincidenceIndex::SetUp(int ExpectedCount, double Tolerance, int Existing) {
  FTolerance = Tolerance;
  FCellSize = CellSizeFor(Tolerance);
  FInvCellSize = 1.0 / FCellSize;
  // The first far double: the products below are monotonic, so a step or two from the
  // estimate finds it.
  double First = FarCell * FCellSize;
  if (std::isfinite(First)) {
    while (First > 0 && std::abs(First * FInvCellSize) >= FarCell)
      First = std::nextafter(First, 0.0);
    while (std::abs(First * FInvCellSize) < FarCell)
      First = std::nextafter(First, std::numeric_limits<double>::infinity());
  }
  FFarBits = MagnitudeBits(First);
  FComparisons = 0;
  // A survey model has about six corner lines per vertex; start at one slot per three
  // expected lines and double when three quarters full.
  std::uint32_t Size = 1024;
  const auto Want = static_cast<std::uint64_t>(ExpectedCount > 0 ? ExpectedCount : 0) / 3;
  while (Size < Want && Size < (1u << 30)) Size <<= 1;
  FTable.assign(Size, TEntry{0, 0});
  FMask = Size - 1;
  FUsedCells = 0;
  FCoords.assign(1, TCoord{});
  // Room for every position to be a new one, so the array never moves while it fills;
  // untouched room costs address space only.
  FCoords.reserve(static_cast<size_t>(std::min(Existing + std::max(ExpectedCount, 0), 1 << 27)) +
                  1);
  FRoom = reinterpret_cast<char*>(FCoords.data());
  FRoomBytes = FCoords.capacity() * sizeof(TCoord);
  FRoomReady = 0;
}

void TCoincidenceIndex::Release() {
  THugeVector<TEntry>().swap(FTable);
  THugeVector<TCoord>().swap(FCoords);
  FMask = 0;
  FUsedCells = 0;
  FRoom = nullptr;
  FRoomBytes = 0;
  FRoomReady = 0;
}

std::int64_t TCoincidenceIndex::AxisCell(double V) const {
  const double U = V * FInvCellSize;
  if (std::abs(U) < FarCell) {
    // Truncation rounds towards zero; step down for negative non-integers (a floor that
    // needs no library call).
    const auto T = static_cast<std::int64_t>(U);
    return T - (U < static_cast<double>(T) ? 1 : 0);
  }
  if (std::isnan(V)) return 0;
  // Far cells continue the near ones without a gap on either side, in value order; the
  // bits of a magnitude grow with it, and FFarBits is the smallest far one.
  const std::uint64_t Beyond = MagnitudeBits(V) - FFarBits;
  constexpr auto Near = static_cast<std::uint64_t>(FarCell);
  return V > 0 ? static_cast<std::int64_t>(Near + Beyond)
               : static_cast<std::int64_t>(~(Near + Beyond));  // -(Near + Beyond) - 1
}

void TCoincidenceIndex::Append(double X, double Y, double Z) {
  const TCell C = CellOf(X, Y);
  const std::uint32_t Hash = HashOf(C);
  Insert(X, Y, Z, Lookup(C, Hash), Hash);
}

int TCoincidenceIndex::Insert(double X, double Y, double Z, std::uint32_t Slot,
                              std::uint32_t Hash) {
  const int N = Count() + 1;
  FCoords.push_back({X, Y, Z, 0});
  TEntry& E = FTable[Slot];
  if (E.Head != 0) {
    // The cell exists: the position becomes the head of its chain.
    FCoords.back().Next = E.Head;
    E.Head = N;
    return N;
  }
  E = TEntry{N, Hash};
  if (++FUsedCells > FMask / 4 * 3) GrowTable();
  return N;
}

void TCoincidenceIndex::GrowTable() {
  THugeVector<TEntry> Old;
  Old.swap(FTable);
  const auto Size = static_cast<std::uint32_t>(Old.size() * 2);
  FTable.assign(Size, TEntry{0, 0});
  FMask = Size - 1;
  for (const TEntry& E : Old) {
    if (E.Head == 0) continue;
    std::uint32_t Slot = E.Hash & FMask;
    while (FTable[Slot].Head != 0) Slot = (Slot + 1) & FMask;
    FTable[Slot] = E;
  }
}

bool TCoincidenceIndex::PrepareRoom(size_t Bytes) {
  constexpr size_t Step = size_t{2} << 20;
  const size_t Want = std::min(FRoomBytes, Bytes);
  const size_t From = FRoomReady.load();
  if (From >= Want) return false;
  const size_t Chunk = std::min(Step, Want - From);
  // Only the system's page tables change: the adding thread may be writing nearby.
  PopulateMemory(FRoom + From, Chunk);
  FRoomReady = From + Chunk;
  return true;
}

int TCoincidenceIndex::Find(double X, double Y, double Z, int& Slot) const {
  Slot = -1;
  if (!IsSetUp()) return 0;
  return FindInCell(X, Y, Z, CellOf(X, Y), Slot);
}

int TCoincidenceIndex::FindInCell(double X, double Y, double Z, const TCell& Home,
                                  int& Slot) const {
  // The tolerance box, widened a little: a position that passes Coincident lies within
  // it even where the differences round, and the cells grow with the coordinates, so
  // the box never leaves out a cell that holds a coincident position.
  const double Reach = FTolerance > 0 ? FTolerance * 1.001 : 0;
  const TCell Lo = CellOf(X - Reach, Y - Reach);
  const TCell Hi = CellOf(X + Reach, Y + Reach);
  int Best = 0;
  std::uint64_t Compared = 0;
  auto Search = [&](std::uint32_t S) {
    for (int n = FTable[S].Head; n != 0; n = FCoords[static_cast<size_t>(n)].Next) {
      ++Compared;
      if ((Best == 0 || n < Best) && Coincident(n, X, Y, Z)) Best = n;
    }
  };
  Slot = static_cast<int>(Lookup(Home, HashOf(Home)));
  Search(static_cast<std::uint32_t>(Slot));
  // Cells are at least twice as wide as the box, so it touches at most two in a row;
  // should rounding ever make it more, every position is compared rather than a block
  // of cells walked.
  const std::uint64_t Columns =
      static_cast<std::uint64_t>(Hi.CX) - static_cast<std::uint64_t>(Lo.CX);
  const std::uint64_t Rows = static_cast<std::uint64_t>(Hi.CY) - static_cast<std::uint64_t>(Lo.CY);
  if (Columns > 2 || Rows > 2) {
    for (int n = 1; n <= Count() && (Best == 0 || n < Best); ++n, ++Compared)
      if (Coincident(n, X, Y, Z)) Best = n;
  } else if (!(Lo == Hi)) {
    // The box straddles a cell border: search the other cells it touches too.
    for (std::uint64_t r = 0; r <= Rows; ++r)
      for (std::uint64_t c = 0; c <= Columns; ++c) {
        const TCell C{static_cast<std::int64_t>(static_cast<std::uint64_t>(Lo.CX) + c),
                      static_cast<std::int64_t>(static_cast<std::uint64_t>(Lo.CY) + r)};
        if (!(C == Home)) Search(Lookup(C, HashOf(C)));
      }
  }
  FComparisons += Compared;
  return Best;
}

int TCoincidenceIndex::AddInCell(double X, double Y, double Z, const TCell& Cell) {
  int Slot;
  const int Found = FindInCell(X, Y, Z, Cell, Slot);
  if (Found != 0) return Found;
  return Insert(X, Y, Z, static_cast<std::uint32_t>(Slot), HashOf(Cell));
}

void TCoincidenceIndex::Add(const TPosition* P, size_t N, std::int32_t* Numbers) {
  // Positions in input order touch the table anywhere. Each position's cell is worked
  // out SlotAhead positions early and its home slot fetched; CandidateAhead positions
  // early, the first position of the cell is fetched. The cells wait in a ring.
  constexpr size_t SlotAhead = 64, CandidateAhead = 32, Ring = 128;
  static_assert(Ring > SlotAhead, "a cell must wait until its position is added");
  TCell Cells[Ring];
  std::uint32_t Hashes[Ring];
  auto Ahead = [&](size_t j) {
    Cells[j % Ring] = CellOf(P[j].X, P[j].Y);
    Hashes[j % Ring] = HashOf(Cells[j % Ring]);
    __builtin_prefetch(&FTable[Hashes[j % Ring] & FMask]);
  };
  for (size_t j = 0; j < std::min(N, SlotAhead); ++j) Ahead(j);
  for (size_t i = 0; i < N; ++i) {
    if (i + SlotAhead < N) Ahead(i + SlotAhead);
    if (i + CandidateAhead < N) {
      const std::uint32_t Hash = Hashes[(i + CandidateAhead) % Ring];
      const TEntry& E = FTable[Hash & FMask];
      if (E.Head != 0 && E.Hash == Hash) __builtin_prefetch(&FCoords[static_cast<size_t>(E.Head)]);
    }
    Numbers[i] = AddInCell(P[i].X, P[i].Y, P[i].Z, Cells[i % Ring]);
  }
}

}  // namespace conv
