/*
 * Checks the paged pointer list and the owning object list built on it. The plain list is filled
 * with numbers cast to pointers, so growth, page borders, bounds errors and searches can be
 * checked by value. The owning list holds objects that count their own destruction, which shows
 * when items are freed and when they are merely dropped.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Biglist.h"

namespace {
// The result is only compared, never dereferenced, so any number will do.
void* Item(std::intptr_t n) { return reinterpret_cast<void*>(n); }

class TTriangles : public TOwnedObjectList {
 public:
  const char* ClassName() const override { return "TTriangles"; }
};

// Counts its own destructions, to tell freeing from mere clearing.
struct TCounted : TBaseObject {
  // The counter must outlive the object, as the destructor writes through this pointer.
  explicit TCounted(int* Freed) : FFreed(Freed) {}
  ~TCounted() override { ++*FFreed; }
  int* FFreed;
};
}  // namespace

TEST(BigList, GrowthSteps) {
  TBigList L;
  std::vector<int> Seen;
  for (int i = 0; i < 200; ++i) {
    L.Add(Item(i));
    if (Seen.empty() || Seen.back() != L.Capacity()) Seen.push_back(L.Capacity());
  }
  // From 16 to 80 the steps are 16; after that a quarter is added, rounded down: 125 + 31 = 156.
  EXPECT_EQ(Seen, (std::vector<int>{4, 8, 16, 32, 48, 64, 80, 100, 125, 156, 195, 243}));
}

TEST(BigList, ItemsAcrossPagesKeepTheirValues) {
  TBigList L;
  for (int i = 0; i < 8193; ++i) L.Add(Item(i + 1));
  EXPECT_EQ(L.Items(8191), Item(8192));
  EXPECT_EQ(L.Items(8192), Item(8193));
  // Shrinking and growing the capacity across page borders keeps every item in place.
  L.SetCapacity(8193);
  L.SetCapacity(3 * 8192 + 5);
  // Still above the 8193 items held; a capacity below Count would throw.
  L.SetCapacity(8200);
  for (int i = 0; i < 8193; ++i) ASSERT_EQ(L.Items(i), Item(i + 1)) << i;
  L.Add(Item(-7));
  EXPECT_EQ(L.Items(8193), Item(-7));
}

TEST(BigList, IndexErrors) {
  TBigList L;
  L.SetCapacity(10);
  L.Add(Item(1));
  L.Add(Item(2));
  EXPECT_THROW(L.Items(2), EListError);  // beyond Count though within Capacity
  EXPECT_THROW(L.Items(-1), EListError);
  EXPECT_THROW(L.SetItem(2, nullptr), EListError);
  EXPECT_THROW(L.SetCapacity(1), EListError);
  EXPECT_THROW(L.SetCapacity(TBigList::MaxCapacity + 1), EListError);
  // The refused calls must leave count, capacity and items as they were.
  EXPECT_EQ(L.Count(), 2);
  EXPECT_EQ(L.Capacity(), 10);
  EXPECT_EQ(L.Items(1), Item(2));
}

TEST(BigList, ErrorMessageNamesTheListClass) {
  TTriangles T;
  try {
    T.ObjectAt(0);
    // Reached only if nothing was thrown.
    FAIL();
  } catch (const EListError& E) {
    EXPECT_EQ(std::string(E.what()), "List index out of bounds (TTriangles)");
  }
}

TEST(BigList, IndexOfFindsTheLowestIndex) {
  TBigList L;
  L.Add(Item(5));
  L.Add(Item(9));
  L.Add(Item(9));
  EXPECT_EQ(L.IndexOf(Item(9)), 1);
  EXPECT_EQ(L.IndexOf(Item(4)), -1);
}

TEST(ObjectList, ClearDoesNotFreeFreeAllDoes) {
  int Freed = 0;
  TCounted* A = new TCounted(&Freed);
  {
    TOwnedObjectList L;
    L.AddObject(A);
    L.Clear();
    EXPECT_EQ(L.Count(), 0);
    EXPECT_EQ(Freed, 0);
    // Clear left A alive and unowned, so it can be added again for FreeAll to delete.
    L.AddObject(A);
    L.AddObject(nullptr);  // empty items are skipped
    L.AddObject(new TCounted(&Freed));
    L.FreeAll();
    EXPECT_EQ(Freed, 2);
    // Added after FreeAll, so only the list's destructor can free it.
    L.AddObject(new TCounted(&Freed));
  }
  EXPECT_EQ(Freed, 3);  // destruction frees what is left
}
