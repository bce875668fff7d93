#include <gtest/gtest.h>

#include <algorithm>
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

// Ranges mapped after others were given back are ready for use: every range is writable
// end to end and no two live ranges share memory.
TEST(HugeMemory, RangesAfterFreedOnesAreWholeAndSeparate) {
  constexpr size_t Block = size_t{2} << 20;
  std::vector<void*> Small;
  for (int i = 0; i < 6; ++i) {
    Small.push_back(HugeAllocate(Block));
    FillWith(Small.back(), Block, static_cast<std::uint8_t>(i + 1));
  }
  for (void* P : Small) HugeFree(P, Block);

  const size_t BigBytes = 5 * Block + 12345;  // not a multiple of the block
  void* Big = HugeAllocate(BigBytes);
  FillWith(Big, BigBytes, 0xAB);
  std::vector<void*> Again;
  for (int i = 0; i < 4; ++i) {
    Again.push_back(HugeAllocate(Block - 100));
    FillWith(Again.back(), Block - 100, static_cast<std::uint8_t>(0x40 + i));
  }
  EXPECT_TRUE(Holds(Big, BigBytes, 0xAB));
  for (int i = 0; i < 4; ++i) {
    EXPECT_TRUE(Holds(Again[i], Block - 100, static_cast<std::uint8_t>(0x40 + i))) << i;
    EXPECT_FALSE(Overlap(Again[i], Block - 100, Big, BigBytes)) << i;
    for (int j = 0; j < i; ++j) EXPECT_FALSE(Overlap(Again[i], Block - 100, Again[j], Block - 100));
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

// Blocks of a pool: each holds its full size without touching another, a freed block
// is the next one handed out, and the pool spans many chunks.
TEST(BlockPool, BlocksAreSeparateAndFreedOnesComeBack) {
  for (size_t Size : {size_t{1}, size_t{8}, size_t{24}, size_t{100}, size_t{65536}}) {
    SCOPED_TRACE(Size);
    TBlockPool Pool(Size);
    std::vector<void*> Blocks;
    const size_t Count = (size_t{5} << 20) / Size + 3;  // more than two chunks
    for (size_t i = 0; i < Count; ++i) {
      Blocks.push_back(Pool.Allocate());
      ASSERT_EQ(reinterpret_cast<std::uintptr_t>(Blocks.back()) % 8, 0u);
      FillWith(Blocks.back(), Size, static_cast<std::uint8_t>(i));
    }
    for (size_t i = 0; i < Count; i += Count / 7 + 1)
      EXPECT_TRUE(Holds(Blocks[i], Size, static_cast<std::uint8_t>(i))) << i;
    Pool.Free(Blocks[3]);
    Pool.Free(Blocks[5]);
    EXPECT_EQ(Pool.Allocate(), Blocks[5]);
    EXPECT_EQ(Pool.Allocate(), Blocks[3]);
    Pool.Free(nullptr);  // like delete of a null pointer
  }
}

// Reserved room, asked for before and between allocations (part of a chunk used, spare
// chunks still waiting), and more blocks than were reserved: every block is its own,
// writable, and keeps what was written.
TEST(BlockPool, ReservedRoomGivesSeparateBlocks) {
  struct TCase {
    size_t Size, Before, First, Between, Second, Total;
  };
  for (const TCase& C :
       {TCase{24, 0, 300000, 0, 0, 400000}, TCase{64, 1000, 70000, 50000, 90000, 200000},
        TCase{100, 5, 10, 5, 0, 50000}, TCase{65536, 3, 200, 100, 50, 170}}) {
    SCOPED_TRACE(C.Size);
    TBlockPool Pool(C.Size);
    std::vector<std::uint8_t*> Blocks;
    auto Take = [&](size_t Count) {
      for (size_t i = 0; i < Count; ++i) {
        Blocks.push_back(static_cast<std::uint8_t*>(Pool.Allocate()));
        FillWith(Blocks.back(), C.Size, static_cast<std::uint8_t>(Blocks.size()));
      }
    };
    Take(C.Before);
    Pool.Reserve(C.First);
    Take(C.Between);
    Pool.Reserve(C.Second);
    Take(C.Total - Blocks.size());
    std::vector<std::uint8_t*> Sorted = Blocks;
    std::sort(Sorted.begin(), Sorted.end());
    for (size_t i = 1; i < Sorted.size(); ++i)
      ASSERT_FALSE(Overlap(Sorted[i - 1], C.Size, Sorted[i], C.Size)) << i;
    for (size_t i = 0; i < Blocks.size(); ++i)
      ASSERT_TRUE(Holds(Blocks[i], C.Size, static_cast<std::uint8_t>(i + 1))) << i;
  }
}

// Room for a model made after another was freed is the freed blocks: no new chunk is
// mapped for it (each would be memory the program keeps). Blocks beyond them still get
// new chunks.
TEST(BlockPool, ReserveCountsFreedBlocks) {
  TBlockPool Pool(64);
  const size_t Count = 100000;  // about three chunks
  std::vector<void*> Blocks(Count);
  Pool.Reserve(Count);
  for (void*& B : Blocks) B = Pool.Allocate();
  const size_t Mapped = Pool.ChunkCount();
  EXPECT_GE(Mapped, 3u);
  for (void* B : Blocks) Pool.Free(B);
  Pool.Reserve(Count);
  EXPECT_EQ(Pool.ChunkCount(), Mapped);
  for (void*& B : Blocks) {
    B = Pool.Allocate();
    FillWith(B, 64, 7);
  }
  EXPECT_EQ(Pool.ChunkCount(), Mapped);
  Pool.Reserve(Count);  // all in use: new chunks
  EXPECT_GT(Pool.ChunkCount(), Mapped);
  std::sort(Blocks.begin(), Blocks.end());
  EXPECT_EQ(std::adjacent_find(Blocks.begin(), Blocks.end()), Blocks.end());
}

#ifdef KVX_ASAN
// The pool stays in the sanitizer build, so it must not hide what the heap would show.
struct TPooledElement {
  double X = 1, Y = 2, Z = 3;
  KVX_POOLED_ALLOCATION(TPooledElement)
};

void ReadAfterDelete() {
  auto* E = new TPooledElement;
  delete E;
  volatile double Z = E->Z;
  (void)Z;
}

void ReadPastTheEnd() {
  auto* E = new TPooledElement;
  volatile double Past = (&E->Z)[1];
  (void)Past;
}

void WriteToAFreedHugeBlock() {
  void* P = HugeAllocate(size_t{2} << 20);
  FillWith(P, 4096, 1);
  HugeFree(P, size_t{2} << 20);
  static_cast<volatile char*>(P)[100] = 1;
}

TEST(BlockPoolDeathTest, UseAfterFreeAndOverrunAreReported) {
  EXPECT_DEATH(ReadAfterDelete(), "use-after-poison");
  EXPECT_DEATH(ReadPastTheEnd(), "use-after-poison");
  // A freed huge block goes back to the system: writing to it is a fault.
  EXPECT_DEATH(WriteToAFreedHugeBlock(), "SEGV");
}
#endif
