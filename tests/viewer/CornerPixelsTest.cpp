// The corner table: device points found by a vertex's address, for vertices laid out as a
// pool lays them out, and refused for any other layout.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

#include "CornerPixels.h"
#include "TriStore.h"

namespace {
constexpr size_t Range = size_t{2} << 20, Step = 40;

// Vertices made in place at the given byte offsets of a 2 MB-aligned buffer of two
// ranges; the list is emptied (not freed) and the vertices ended when it goes.
struct TPlacedVertices {
  char* Memory = static_cast<char*>(std::aligned_alloc(Range, 3 * Range));
  TTriVertices List;
  std::vector<TTriVertex*> Made;
  explicit TPlacedVertices(const std::vector<size_t>& Offsets) {
    for (const size_t At : Offsets) {
      Made.push_back(new (Memory + At) TTriVertex(static_cast<double>(Made.size()) * 10, 5, 0));
      List.Add(Made.back());
    }
  }
  ~TPlacedVertices() {
    List.Clear();
    for (TTriVertex* V : Made) V->~TTriVertex();
    std::free(Memory);
  }
};

bool Project(const TTriVertex& V, int& DX, int& DY) {
  if (V.X == 30) return false;                     // as if outside the window
  DX = V.X == 40 ? 70000 : static_cast<int>(V.X);  // beyond what the table holds
  DY = static_cast<int>(V.Y);
  return true;
}
}  // namespace

TEST(CornerPixels, LooksPoolBlocksUpByAddressAndNothingElse) {
  // Blocks of the first range and of the third; the second range holds none.
  TPlacedVertices P({0, Step, 7 * Step, 3 * Step, 4 * Step, 2 * Range + 5 * Step});
  TCornerPixels Table;
  ASSERT_TRUE(Table.Build(P.List, Step, Project));
  const std::uint32_t Expected[] = {0 | 5u << 16,        10 | 5u << 16,       20 | 5u << 16,
                                    TCornerPixels::None, TCornerPixels::None, 50 | 5u << 16};
  for (size_t i = 0; i < P.Made.size(); ++i) {
    EXPECT_EQ(Table.Of(P.Made[i]), Expected[i]) << i;
    Table.Prefetch(P.Made[i]);
  }
  // No slot: the middle of a block, a block no listed vertex takes, a range without
  // vertices, an address below them all, none.
  auto At = [&](size_t Offset) { return reinterpret_cast<const TTriVertex*>(P.Memory + Offset); };
  const auto* Below =
      reinterpret_cast<const TTriVertex*>(reinterpret_cast<std::uintptr_t>(P.Memory) - Range);
  for (const TTriVertex* V : {At(Step + 8), At(2 * Step), At(Range + Step), Below,
                              static_cast<const TTriVertex*>(nullptr)}) {
    EXPECT_EQ(Table.Of(V), TCornerPixels::None);
    Table.Prefetch(V);
  }
}

TEST(CornerPixels, RefusesVerticesThatAreNotPoolBlocks) {
  TPlacedVertices Misplaced({0, Step, 2 * Step + 16});  // 16 bytes into a block
  TCornerPixels Table;
  EXPECT_FALSE(Table.Build(Misplaced.List, Step, Project));
  TPlacedVertices None({});
  EXPECT_FALSE(Table.Build(None.List, Step, Project));
  EXPECT_EQ(Table.Of(nullptr), TCornerPixels::None);
}
