#include "Pool.h"

#include <cstdint>
#include <new>

#include "Platform.h"

namespace {
constexpr size_t HugeThreshold = size_t{1} << 20;
constexpr size_t HugePage = size_t{2} << 20;
size_t MappedBytes(size_t Bytes) { return (Bytes + HugePage - 1) & ~(HugePage - 1); }

void* MapHuge(size_t Mapped) { return platform::MapAligned(Mapped, HugePage); }
}  // namespace

TBlockPool::TBlockPool(size_t BlockSize)
    : FUserSize(BlockSize < sizeof(void*) ? sizeof(void*) : BlockSize),
      FBlockSize((FUserSize + PoolRedZone + 7) & ~size_t{7}) {}

TBlockPool::~TBlockPool() {
  for (auto& [P, Size] : FChunks) {
    StopWatchingForPointers(P, Size);
    UnpoisonMemory(P, Size);
    HugeFree(P, Size);
  }
}

void TBlockPool::NewChunk() {
  // One huge page per chunk.
  FChunks.reserve(FChunks.size() + 1);
  void* P = HugeAllocate(HugePage);
  FChunks.emplace_back(P, HugePage);
  FNext = static_cast<char*>(P);
  FEnd = FNext + (HugePage / FBlockSize) * FBlockSize;
  PoisonMemory(P, HugePage);  // blocks are opened one by one as they are handed out
  WatchForPointers(P, HugePage);
}

void* HugeAllocate(size_t Bytes) {
  if (Bytes >= HugeThreshold && platform::HasMemoryMapping()) return MapHuge(MappedBytes(Bytes));
  return ::operator new(Bytes);
}

void HugeFree(void* P, size_t Bytes) noexcept {
  if (P == nullptr) return;
  if (Bytes >= HugeThreshold && platform::HasMemoryMapping()) {
    platform::Unmap(P, MappedBytes(Bytes));
    return;
  }
  ::operator delete(P);
}

void PopulateMemory(void* P, size_t Bytes) { platform::PopulateForWrite(P, Bytes); }
