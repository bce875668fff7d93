#include "Pool.h"

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <new>
#include <vector>

#include "Platform.h"

namespace {
constexpr size_t HugeThreshold = size_t{1} << 20;
constexpr size_t HugePage = size_t{2} << 20;
size_t MappedBytes(size_t Bytes) { return (Bytes + HugePage - 1) & ~(HugePage - 1); }

// Blocks of one huge page that were given back, kept for the next request of that size:
// memory the process already has costs no page fault and no clearing by the system.
// A phase that frees its working blocks (the converter's kept corners) thus feeds the
// pools of the next.
constexpr size_t KeptBlocksMax = 128;
std::mutex KeptLock;
std::vector<void*>& KeptBlocks() {
  static auto* Kept = [] {
    auto* V = new std::vector<void*>();  // never destroyed, like the blocks it keeps
    V->reserve(KeptBlocksMax);
    return V;
  }();
  return *Kept;
}

void* MapHuge(size_t Mapped) { return platform::MapAligned(Mapped, HugePage); }
}  // namespace

TBlockPool::TBlockPool(size_t BlockSize)
    : FUserSize(BlockSize < sizeof(void*) ? sizeof(void*) : BlockSize),
      FBlockSize((FUserSize + PoolRedZone + 7) & ~size_t{7}) {}

TBlockPool::~TBlockPool() {
  for (auto& [P, Size] : FChunks) {
#ifdef KVX_ASAN
    __lsan_unregister_root_region(P, Size);
#endif
    UnpoisonMemory(P, Size);
    HugeFree(P, Size);
  }
}

void TBlockPool::NewChunk() {
  // One huge page per chunk: the size HugeAllocate keeps and hands out again.
  FChunks.reserve(FChunks.size() + 1);
  void* P = HugeAllocate(HugePage);
  FChunks.emplace_back(P, HugePage);
  FNext = static_cast<char*>(P);
  FEnd = FNext + (HugePage / FBlockSize) * FBlockSize;
  PoisonMemory(P, HugePage);  // blocks are opened one by one as they are handed out
#ifdef KVX_ASAN
  // Elements here may hold the only pointer to heap memory: the leak checker must look.
  __lsan_register_root_region(P, HugePage);
#endif
}

void* HugeAllocate(size_t Bytes) {
  if (Bytes >= HugeThreshold && platform::HasMemoryMapping()) {
    const size_t Mapped = MappedBytes(Bytes);
    if (Mapped == HugePage) {
      std::lock_guard<std::mutex> Hold(KeptLock);
      if (!KeptBlocks().empty()) {
        void* P = KeptBlocks().back();
        KeptBlocks().pop_back();
        UnpoisonMemory(P, HugePage);
        return P;
      }
    }
    char* P = static_cast<char*>(MapHuge(Mapped));
    // Kept blocks are moved into the new range (the system moves their pages, it does
    // not copy or clear them); the rest of it is fresh memory.
    std::lock_guard<std::mutex> Hold(KeptLock);
    for (size_t At = 0; At < Mapped && !KeptBlocks().empty(); At += HugePage) {
      void* Block = KeptBlocks().back();
      KeptBlocks().pop_back();
      UnpoisonMemory(Block, HugePage);
      if (platform::MoveMapping(Block, HugePage, P + At)) continue;
      // The move failed, which may have left a hole: map fresh memory there again.
      platform::Unmap(Block, HugePage);
      if (!platform::MapFixed(P + At, HugePage)) {
        platform::Unmap(P, Mapped);
        throw std::bad_alloc();
      }
    }
    return P;
  }
  return ::operator new(Bytes);
}

void HugeFree(void* P, size_t Bytes) noexcept {
  if (P == nullptr) return;
  if (Bytes >= HugeThreshold && platform::HasMemoryMapping()) {
    // Kept block by block, as far as the memory is really there (room reserved but never
    // used is given back).
    const size_t Mapped = MappedBytes(Bytes);
    char* Block = static_cast<char*>(P);
    std::lock_guard<std::mutex> Hold(KeptLock);
    for (size_t At = 0; At < Mapped; At += HugePage) {
      if (KeptBlocks().size() < KeptBlocksMax && platform::IsResident(Block + At)) {
        KeptBlocks().push_back(Block + At);  // within the room reserved: cannot throw
        PoisonMemory(Block + At, HugePage);  // nothing may use a kept block
      } else {
        platform::Unmap(Block + At, HugePage);
      }
    }
    return;
  }
  ::operator delete(P);
}

void PopulateMemory(void* P, size_t Bytes) { platform::PopulateForWrite(P, Bytes); }

bool PrepareHugeBlock(size_t KeptBytes) {
  if (!platform::HasMemoryMapping()) return false;
  const size_t Want = std::min(KeptBlocksMax, (KeptBytes + HugePage - 1) / HugePage);
  {
    std::lock_guard<std::mutex> Hold(KeptLock);
    if (KeptBlocks().size() >= Want) return false;
  }
  void* P;
  try {
    P = MapHuge(HugePage);
  } catch (const std::bad_alloc&) {
    return false;  // only a preparation: the real request will report the shortage
  }
  PopulateMemory(P, HugePage);
  std::lock_guard<std::mutex> Hold(KeptLock);
  if (KeptBlocks().size() >= KeptBlocksMax) {
    platform::Unmap(P, HugePage);
    return false;
  }
  KeptBlocks().push_back(P);
  PoisonMemory(P, HugePage);
  return true;
}
