#include "CornerPixels.h"

#include <algorithm>
#include <atomic>

#include "Parallel.h"
#include "TriStore.h"

bool TCornerPixels::Build(const TTriVertices& Vertices, size_t BlockSize,
                          const std::function<bool(const TTriVertex&, int&, int&)>& Project) {
  FRangeOrdinal.clear();
  const int N = Vertices.Count();
  if (N == 0 || BlockSize == 0 || BlockSize > RangeMask) return false;
  // The ranges that hold vertices: consecutive vertices mostly share one, so each part
  // lists only the changes.
  constexpr int PartSize = 1 << 16;
  const size_t Parts = static_cast<size_t>((std::int64_t{N} + PartSize - 1) / PartSize);
  std::vector<std::vector<std::uintptr_t>> Found(Parts);
  RunTasks(Parts, [&](size_t r) {
    const int Lo = static_cast<int>(r) * PartSize, Hi = std::min(N, Lo + PartSize);
    std::uintptr_t Last = ~std::uintptr_t{0};
    for (int i = Lo; i < Hi; ++i) {
      const std::uintptr_t Range =
          reinterpret_cast<std::uintptr_t>(Vertices.Items(i)) >> RangeShift;
      if (Range != Last) Found[r].push_back(Last = Range);
    }
  });
  std::vector<std::uintptr_t> Ranges;
  for (const auto& F : Found) Ranges.insert(Ranges.end(), F.begin(), F.end());
  std::sort(Ranges.begin(), Ranges.end());
  Ranges.erase(std::unique(Ranges.begin(), Ranges.end()), Ranges.end());
  // A table over the whole span of ranges, as long as it stays small against the slots.
  const std::uintptr_t Span = Ranges.back() - Ranges.front() + 1;
  if (Span > 4 * Ranges.size() + 1024) return false;
  FMinRange = Ranges.front();
  FRangeOrdinal.assign(Span, -1);
  for (size_t k = 0; k < Ranges.size(); ++k)
    FRangeOrdinal[Ranges[k] - FMinRange] = static_cast<std::int32_t>(k);
  FBlockSize = BlockSize;
  // Exact for every multiple of the block size below 2 MB: the rounding up of 2^32 / B
  // adds less than one whole to the quotient there.
  FMagic = ((std::uint64_t{1} << 32) + BlockSize - 1) / BlockSize;
  FPerRange = (RangeMask + BlockSize) / BlockSize;
  const size_t Slots = Ranges.size() * FPerRange;
  FLastRange = Span - 1;
  FLastSlot = Slots - 1;
  if (Slots > FPixels.size()) {
    FPixels = {};
    FPixels.resize(Slots);
  }
  // Slots of the ranges that no listed vertex takes (other elements, free blocks) read
  // as None; the listed vertices then write theirs.
  constexpr size_t FillPart = size_t{1} << 18;
  RunTasks((Slots + FillPart - 1) / FillPart, [&](size_t r) {
    std::fill(FPixels.data() + r * FillPart, FPixels.data() + std::min(Slots, (r + 1) * FillPart),
              None);
  });
  std::atomic<bool> Misplaced{false};
  RunTasks(Parts, [&](size_t r) {
    const int Lo = static_cast<int>(r) * PartSize, Hi = std::min(N, Lo + PartSize);
    for (int i = Lo; i < Hi; ++i) {
      const auto* V = static_cast<const TTriVertex*>(Vertices.Items(i));
      const auto A = reinterpret_cast<std::uintptr_t>(V);
      const std::uint64_t Offset = A & RangeMask;
      const std::uint64_t Place = (Offset * FMagic) >> 32;
      if (Place * FBlockSize != Offset) {
        Misplaced.store(true, std::memory_order_relaxed);
        return;
      }
      int DX = 0, DY = 0;
      std::uint32_t P = None;
      if (Project(*V, DX, DY) && DX >= 0 && DX <= 0xFFFE && DY >= 0 && DY <= 0xFFFE)
        P = static_cast<std::uint32_t>(DX) | static_cast<std::uint32_t>(DY) << 16;
      FPixels[static_cast<size_t>(FRangeOrdinal[(A >> RangeShift) - FMinRange]) * FPerRange +
              Place] = P;
    }
  });
  if (Misplaced) {
    FRangeOrdinal.clear();
    return false;
  }
  return true;
}
