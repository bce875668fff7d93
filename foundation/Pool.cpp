#include "Pool.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <new>
#include <vector>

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

void* MapHuge(size_t Mapped) {
  // Aligned to a huge page, so that all of it can be backed by huge pages.
  void* P = ::mmap(nullptr, Mapped + HugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                   -1, 0);
  if (P == MAP_FAILED) throw std::bad_alloc();
  const auto Base = reinterpret_cast<std::uintptr_t>(P);
  const std::uintptr_t Aligned = (Base + HugePage - 1) & ~std::uintptr_t{HugePage - 1};
  if (Aligned > Base) ::munmap(P, Aligned - Base);
  const std::uintptr_t Tail = Aligned + Mapped;
  if (Base + Mapped + HugePage > Tail)
    ::munmap(reinterpret_cast<void*>(Tail), Base + Mapped + HugePage - Tail);
#ifdef MADV_HUGEPAGE
  ::madvise(reinterpret_cast<void*>(Aligned), Mapped, MADV_HUGEPAGE);
#endif
  return reinterpret_cast<void*>(Aligned);
}
}  // namespace

TBlockPool::TBlockPool(size_t BlockSize)
    : FBlockSize((BlockSize < sizeof(void*) ? sizeof(void*) : BlockSize + 7) & ~size_t{7}) {}

TBlockPool::~TBlockPool() {
  for (auto& [P, Size] : FChunks) HugeFree(P, Size);
}

void TBlockPool::NewChunk() {
  // One huge page per chunk: the size HugeAllocate keeps and hands out again.
  FChunks.reserve(FChunks.size() + 1);
  void* P = HugeAllocate(HugePage);
  FChunks.emplace_back(P, HugePage);
  FNext = static_cast<char*>(P);
  FEnd = FNext + (HugePage / FBlockSize) * FBlockSize;
}

void* HugeAllocate(size_t Bytes) {
#ifndef KVX_POOL_DISABLED
  if (Bytes >= HugeThreshold) {
    const size_t Mapped = MappedBytes(Bytes);
    if (Mapped == HugePage) {
      std::lock_guard<std::mutex> Hold(KeptLock);
      if (!KeptBlocks().empty()) {
        void* P = KeptBlocks().back();
        KeptBlocks().pop_back();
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
      if (::mremap(Block, HugePage, HugePage, MREMAP_MAYMOVE | MREMAP_FIXED, P + At) != MAP_FAILED)
        continue;
      // The move failed, which may have left a hole: map fresh memory there again.
      ::munmap(Block, HugePage);
      if (::mmap(P + At, HugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED,
                 -1, 0) == MAP_FAILED) {
        ::munmap(P, Mapped);
        throw std::bad_alloc();
      }
    }
    return P;
  }
#endif
  return ::operator new(Bytes);
}

void HugeFree(void* P, size_t Bytes) noexcept {
  if (P == nullptr) return;
#ifndef KVX_POOL_DISABLED
  if (Bytes >= HugeThreshold) {
    // Kept block by block, as far as the memory is really there (room reserved but never
    // used is given back).
    const size_t Mapped = MappedBytes(Bytes);
    char* Block = static_cast<char*>(P);
    std::lock_guard<std::mutex> Hold(KeptLock);
    for (size_t At = 0; At < Mapped; At += HugePage) {
      unsigned char Resident = 0;
      if (KeptBlocks().size() < KeptBlocksMax && ::mincore(Block + At, 4096, &Resident) == 0 &&
          (Resident & 1) != 0)
        KeptBlocks().push_back(Block + At);  // within the room reserved: cannot throw
      else
        ::munmap(Block + At, HugePage);
    }
    return;
  }
#endif
  ::operator delete(P);
}

void PopulateMemory(void* P, size_t Bytes) {
#ifdef MADV_POPULATE_WRITE
  // Whole pages from the one holding P. Without the system's help this is left undone:
  // it only saves time later.
  const auto Start = reinterpret_cast<std::uintptr_t>(P) & ~std::uintptr_t{4095};
  const auto End = reinterpret_cast<std::uintptr_t>(P) + Bytes;
  if (Bytes != 0) ::madvise(reinterpret_cast<void*>(Start), End - Start, MADV_POPULATE_WRITE);
#else
  (void)P;
  (void)Bytes;
#endif
}

bool PrepareHugeBlock(size_t KeptBytes) {
#ifndef KVX_POOL_DISABLED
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
    ::munmap(P, HugePage);
    return false;
  }
  KeptBlocks().push_back(P);
  return true;
#else
  (void)KeptBytes;
  return false;
#endif
}
