#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "Pool.h"

namespace {
void FillWith(void* P, size_t Bytes, std::uint8_t Tag) { std::memset(P, Tag, Bytes); }
bool Holds(const void* P, size_t Bytes, std::uint8_t Tag) {
  const auto* B = static_cast<const std::uint8_t*>(P);
  for (size_t i = 0; i < Bytes; i += 4093)
    if (B[i] != Tag) return false;
  return B[Bytes - 1] == Tag;
}
bool Overlap(const void* A, size_t NA, const void* B, size_t NB) {
  const auto a = reinterpret_cast<std::uintptr_t>(A), b = reinterpret_cast<std::uintptr_t>(B);
  return a < b + NB && b < a + NA;
}
}  // namespace

// Blocks given back are handed out again, whole or moved into a larger range, and
// prepared blocks are ready for use: every range is writable end to end and no two
// live ranges share memory.
TEST(HugeMemory, KeptAndPreparedBlocksAreWholeAndSeparate) {
  constexpr size_t Block = size_t{2} << 20;
  std::vector<void*> Small;
  for (int i = 0; i < 6; ++i) {
    Small.push_back(HugeAllocate(Block));
    FillWith(Small.back(), Block, static_cast<std::uint8_t>(i + 1));
  }
  for (void* P : Small) HugeFree(P, Block);

  const size_t BigBytes = 5 * Block + 12345;  // more than the kept blocks, not a multiple
  void* Big = HugeAllocate(BigBytes);
  FillWith(Big, BigBytes, 0xAB);
  while (PrepareHugeBlock(3 * Block)) {
  }
  std::vector<void*> Again;
  for (int i = 0; i < 4; ++i) {
    Again.push_back(HugeAllocate(Block - 100));
    FillWith(Again.back(), Block - 100, static_cast<std::uint8_t>(0x40 + i));
  }
  EXPECT_TRUE(Holds(Big, BigBytes, 0xAB));
  for (int i = 0; i < 4; ++i) {
    EXPECT_TRUE(Holds(Again[i], Block - 100, static_cast<std::uint8_t>(0x40 + i))) << i;
    EXPECT_FALSE(Overlap(Again[i], Block, Big, BigBytes)) << i;
    for (int j = 0; j < i; ++j) EXPECT_FALSE(Overlap(Again[i], Block, Again[j], Block));
  }
  for (void* P : Again) HugeFree(P, Block - 100);
  HugeFree(Big, BigBytes);

  // Small requests come from the heap and go back to it.
  void* Tiny = HugeAllocate(100);
  FillWith(Tiny, 100, 7);
  EXPECT_TRUE(Holds(Tiny, 100, 7));
  HugeFree(Tiny, 100);
}

TEST(HugeMemory, BufferAndVectorUseIt) {
  THugeBuffer<std::int32_t> B(1 << 20);
  for (size_t i = 0; i < B.size(); ++i) B[i] = static_cast<std::int32_t>(i);
  EXPECT_EQ(B[123456], 123456);
  THugeVector<double> V(1 << 19, 2.5);  // cleared like any vector
  EXPECT_EQ(V.front(), 2.5);
  EXPECT_EQ(V.back(), 2.5);
  V.resize(1 << 20);
  EXPECT_EQ(V.back(), 0.0);
}
