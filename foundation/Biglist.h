// Paged lists of pointer-sized items. Growing never moves an item and no single
// allocation exceeds 64 KB: items live in pages of 8192 slots behind a directory.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>

#include "Baseobj.h"

class TBigList : public TBaseObject {
 public:
  static constexpr int PageSize = 8192;
  static constexpr int PageShift = 13;
  static constexpr int MaxPages = 16380;
  static constexpr int MaxCapacity = PageSize * MaxPages;  // 134,184,960

  TBigList() = default;
  ~TBigList() override;
  const char* ClassName() const override { return "TBigList"; }

  int Count() const { return FCount; }
  int Capacity() const { return FCapacity; }

  void* Items(int Index) const {
    if (static_cast<unsigned>(Index) >= static_cast<unsigned>(FCount)) Error();
    return *Slot(Index);
  }
  void SetItem(int Index, void* Item) {
    if (static_cast<unsigned>(Index) >= static_cast<unsigned>(FCount)) Error();
    FPages[Index >> PageShift][Index & (PageSize - 1)] = Item;
  }
  int Add(void* Item) {
    if (FCount == FCapacity) Grow();
    FPages[FCount >> PageShift][FCount & (PageSize - 1)] = Item;
    return FCount++;
  }
  int IndexOf(const void* Item) const;
  // The slot of item Index without the index check of Items, for readers that walk many
  // items known to be in range. Valid until the list grows or is cleared.
  void* const* Slot(int Index) const { return &FPages[Index >> PageShift][Index & (PageSize - 1)]; }
  void SetCapacity(int NewCapacity);
  // Swaps the items and capacities of two lists, moving no item; each list keeps its
  // class. Lets a loader fill a scratch list and hand its items over at no cost.
  void Exchange(TBigList& Other) noexcept {
    std::swap(FPages, Other.FPages);
    std::swap(FCount, Other.FCount);
    std::swap(FCapacity, Other.FCapacity);
  }

  // Raises the list index error naming this list's class.
  [[noreturn]] virtual void Error() const;
  virtual void Grow();
  // Drops every item slot; never frees the items themselves.
  virtual void Clear();

 private:
  static int PageCountFor(int Capacity) {
    return Capacity == 0 ? 0 : ((Capacity - 1) >> PageShift) + 1;
  }
  static int LastPageSlots(int Capacity) { return ((Capacity - 1) & (PageSize - 1)) + 1; }
  // Slots of page p of a list of the given capacity.
  static int SlotsOfPage(int p, int Capacity) {
    return p == PageCountFor(Capacity) - 1 ? LastPageSlots(Capacity) : PageSize;
  }

  void*** FPages = nullptr;  // directory, one entry per page
  int FCount = 0;
  int FCapacity = 0;
};

class TObjectList : public TBigList {
 public:
  const char* ClassName() const override { return "TObjectList"; }
  TBaseObject* ObjectAt(int Index) const { return static_cast<TBaseObject*>(Items(Index)); }
  int AddObject(TBaseObject* Obj) { return Add(Obj); }
  // Frees every item in index order, then clears.
  void FreeAll();

 protected:
  // Typed access: an item that is not a T is an invalid-cast error.
  template <class T>
  T* TypedAt(int Index) const {
    TBaseObject* Obj = ObjectAt(Index);
    if (Obj == nullptr) return nullptr;
    T* Typed = dynamic_cast<T*>(Obj);
    if (Typed == nullptr) throw EInvalidCast("Invalid class typecast");
    return Typed;
  }
};

class TOwnedObjectList : public TObjectList {
 public:
  ~TOwnedObjectList() override { FreeAll(); }
  const char* ClassName() const override { return "TOwnedObjectList"; }
};
