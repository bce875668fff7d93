// Corners read by the first pass and kept for the second, in blocks of about 2 MB that
// are given back as soon as the second pass is through them.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "Pool.h"

class TCornerStore {
 public:
  struct TCorner {
    double Y, X, Z;
  };
  static constexpr size_t PerBlock = (size_t{2} << 20) / sizeof(TCorner);

  TCornerStore() = default;
  TCornerStore(const TCornerStore&) = delete;
  TCornerStore& operator=(const TCornerStore&) = delete;
  TCornerStore(TCornerStore&& Other) noexcept
      : FBlocks(std::move(Other.FBlocks)), FFill(Other.FFill) {
    Other.FBlocks.clear();
    Other.FFill = PerBlock;
  }
  TCornerStore& operator=(TCornerStore&&) = delete;
  ~TCornerStore() { Clear(); }

  void Clear() {
    for (size_t b = 0; b < FBlocks.size(); ++b) Release(b);
    FBlocks.clear();
    FFill = PerBlock;
  }

  void Add(double Y, double X, double Z) {
    if (FFill == PerBlock) NewBlock();
    FBlocks.back()[FFill++] = TCorner{Y, X, Z};
  }
  size_t Count() const { return FBlocks.empty() ? 0 : (FBlocks.size() - 1) * PerBlock + FFill; }
  const TCorner& operator[](size_t i) const { return FBlocks[i / PerBlock][i % PerBlock]; }
  // Gives back block b (corners b * PerBlock onwards); they must not be read again.
  void Release(size_t b) {
    if (FBlocks[b] == nullptr) return;
    HugeFree(FBlocks[b], PerBlock * sizeof(TCorner));
    FBlocks[b] = nullptr;
  }

 private:
  void NewBlock() {
    FBlocks.reserve(FBlocks.size() + 1);
    FBlocks.push_back(static_cast<TCorner*>(HugeAllocate(PerBlock * sizeof(TCorner))));
    FFill = 0;
  }
  std::vector<TCorner*> FBlocks;
  size_t FFill = PerBlock;
};
