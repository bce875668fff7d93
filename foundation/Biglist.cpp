#include "Biglist.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#include "Pool.h"
#include "ResText.h"

namespace {
void* AllocZero(size_t Bytes) {
  void* P = std::calloc(Bytes, 1);
  if (P == nullptr) throw std::bad_alloc();
  return P;
}

// Full pages are many and all alike: lists of millions of items take them from a pool
// on huge pages, which keeps page faults few. Partial pages come from the heap.
constexpr size_t FullPageBytes = sizeof(void*) * TBigList::PageSize;
std::mutex PagePoolLock;
// Never destroyed: lists that outlive every other static still give their pages back.
TBlockPool& PagePool() {
  static TBlockPool* Pool = new TBlockPool(FullPageBytes);
  return *Pool;
}

void** AllocPage(int Slots) {
  if (Slots == TBigList::PageSize) {
    void* P;
    {
      std::lock_guard<std::mutex> Hold(PagePoolLock);
      P = PagePool().Allocate();
    }
    std::memset(P, 0, FullPageBytes);
    return static_cast<void**>(P);
  }
  return static_cast<void**>(AllocZero(sizeof(void*) * static_cast<size_t>(Slots)));
}

void FreePage(void** Page, int Slots) {
  if (Page != nullptr && Slots == TBigList::PageSize) {
    std::lock_guard<std::mutex> Hold(PagePoolLock);
    PagePool().Free(Page);
    return;
  }
  std::free(Page);
}
}  // namespace

TBigList::~TBigList() { TBigList::Clear(); }

void TBigList::Error() const {
  throw EListError(ResourceTextDef(6112, "List index out of bounds") + " (" + ClassName() + ")");
}

void TBigList::Grow() {
  int c = FCapacity;
  int Delta = c > 64 ? c / 4 : (c > 8 ? 16 : (c > 4 ? 8 : 4));
  long long Wanted = static_cast<long long>(c) + Delta;
  if (Wanted > MaxCapacity) Wanted = MaxCapacity;
  SetCapacity(static_cast<int>(Wanted));
}

void TBigList::Clear() {
  int Pages = PageCountFor(FCapacity);
  for (int p = 0; p < Pages; ++p) FreePage(FPages[p], SlotsOfPage(p, FCapacity));
  std::free(FPages);
  FPages = nullptr;
  FCount = 0;
  FCapacity = 0;
}

int TBigList::IndexOf(const void* Item) const {
  for (int i = 0; i < FCount; ++i)
    if (FPages[i >> PageShift][i & (PageSize - 1)] == Item) return i;
  return -1;
}

void TBigList::SetCapacity(int NewCapacity) {
  if (NewCapacity == FCapacity) return;
  if (NewCapacity < FCount || NewCapacity > MaxCapacity) Error();
  const int OldPages = PageCountFor(FCapacity);
  const int NewPages = PageCountFor(NewCapacity);
  if (NewPages == 0) {
    Clear();
    return;
  }
  // Allocate everything new before touching the list, so a failure leaves it unchanged.
  // A fresh directory every time (at most 64 KB, and resizes are rare) keeps the
  // old state intact until the commit below.
  void*** Dir = static_cast<void***>(AllocZero(sizeof(void**) * NewPages));
  if (OldPages > 0)
    std::memcpy(Dir, FPages, sizeof(void**) * (NewPages < OldPages ? NewPages : OldPages));
  auto ResizePage = [](void** Page, int OldSlots, int NewSlots) {
    void** P = AllocPage(NewSlots);
    if (Page) std::memcpy(P, Page, sizeof(void*) * (OldSlots < NewSlots ? OldSlots : NewSlots));
    return P;
  };
  try {
    if (NewPages > OldPages) {
      if (OldPages > 0 && LastPageSlots(FCapacity) != PageSize) {
        Dir[OldPages - 1] = ResizePage(FPages[OldPages - 1], LastPageSlots(FCapacity), PageSize);
      }
      for (int p = OldPages; p < NewPages; ++p)
        Dir[p] = ResizePage(nullptr, 0, p == NewPages - 1 ? LastPageSlots(NewCapacity) : PageSize);
    } else {
      int OldSlots = NewPages == OldPages ? LastPageSlots(FCapacity) : PageSize;
      if (OldSlots != LastPageSlots(NewCapacity))
        Dir[NewPages - 1] = ResizePage(FPages[NewPages - 1], OldSlots, LastPageSlots(NewCapacity));
    }
  } catch (...) {
    // Undo the pages allocated so far.
    for (int p = 0; p < NewPages; ++p)
      if (Dir[p] != (p < OldPages ? FPages[p] : nullptr))
        FreePage(Dir[p], SlotsOfPage(p, NewCapacity));
    std::free(Dir);
    throw;
  }
  // Commit: free what was replaced or lies beyond the new capacity.
  for (int p = 0; p < OldPages; ++p)
    if (p >= NewPages || Dir[p] != FPages[p]) FreePage(FPages[p], SlotsOfPage(p, FCapacity));
  std::free(FPages);
  FPages = Dir;
  FCapacity = NewCapacity;
}

void TObjectList::FreeAll() {
  for (int i = 0; i < Count(); ++i) delete static_cast<TBaseObject*>(Items(i));
  Clear();
}
