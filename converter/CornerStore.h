// Corners read by the first pass and kept for the second, in blocks that grow to about
// 2 MB each, which the second pass gives back as soon as it is through them.
#pragma once

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

#include "CoincidenceIndex.h"
#include "Pool.h"

class TCornerStore {
 public:
  using TCorner = conv::TPosition;
  struct TBlock {
    TCorner* Corners;
    size_t Count, Capacity;
  };
  static constexpr size_t FirstBlock = 256;
  static constexpr size_t LargestBlock = (size_t{2} << 20) / sizeof(TCorner);

  TCornerStore() = default;
  TCornerStore(const TCornerStore&) = delete;
  TCornerStore& operator=(const TCornerStore&) = delete;
  TCornerStore(TCornerStore&& Other) noexcept
      : FBlocks(std::move(Other.FBlocks)), FNextCapacity(Other.FNextCapacity) {
    Other.FBlocks.clear();
  }
  TCornerStore& operator=(TCornerStore&&) = delete;
  ~TCornerStore() { Clear(); }

  // Sizes the next new block for about Count more corners: a large text gets blocks of
  // the largest size at once (each on one huge page) instead of growing to them.
  void Expect(size_t Count) { FNextCapacity = std::clamp(Count, FirstBlock, LargestBlock); }

  void Add(double Y, double X, double Z) {
    if (FBlocks.empty() || FBlocks.back().Count == FBlocks.back().Capacity) NewBlock();
    TBlock& B = FBlocks.back();
    B.Corners[B.Count++] = TCorner{Y, X, Z};
  }
  size_t BlockCount() const { return FBlocks.size(); }
  const TBlock& Block(size_t b) const { return FBlocks[b]; }
  // Gives back block b; its corners must not be read again.
  void Release(size_t b) {
    TBlock& B = FBlocks[b];
    if (B.Corners == nullptr) return;
    HugeFree(B.Corners, B.Capacity * sizeof(TCorner));
    B.Corners = nullptr;
    B.Count = 0;
  }
  void Clear() {
    for (size_t b = 0; b < FBlocks.size(); ++b) Release(b);
    FBlocks.clear();
    FNextCapacity = FirstBlock;
  }

 private:
  void NewBlock() {
    // Small texts take little; large ones soon get blocks of the largest size.
    const size_t Capacity = FNextCapacity;
    FBlocks.reserve(FBlocks.size() + 1);
    auto* P = static_cast<TCorner*>(HugeAllocate(Capacity * sizeof(TCorner)));
    FBlocks.push_back(TBlock{P, 0, Capacity});
    FNextCapacity = std::min(LargestBlock, Capacity * 2);
  }
  std::vector<TBlock> FBlocks;
  size_t FNextCapacity = FirstBlock;
};
