#include "Pool.h"

#include <cstdint>
#include <new>

#include "Parallel.h"
#include "Platform.h"

namespace {
constexpr size_t HugeThreshold = size_t{1} << 20;
constexpr size_t HugePage = size_t{2} << 20;
// Whole 64 KiB steps (a whole number of pages on any system): the start is aligned to a
// huge page, every full 2 MB of the range can be one, and a tail shorter than that takes
// small pages instead of rounding the request up to the next megabytes, which a huge
// page would make resident once its first byte is written.
constexpr size_t MapStep = size_t{64} << 10;
size_t MappedBytes(size_t Bytes) { return (Bytes + MapStep - 1) & ~(MapStep - 1); }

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

void* TBlockPool::MapChunk() {
  // One huge page per chunk.
  FChunks.reserve(FChunks.size() + 1);
  void* P = HugeAllocate(HugePage);
  FChunks.emplace_back(P, HugePage);
  PoisonMemory(P, HugePage);  // blocks are opened one by one as they are handed out
  WatchForPointers(P, HugePage);
  return P;
}

void TBlockPool::NewChunk() {
  void* P;
  if (FSpare.empty()) {
    P = MapChunk();
  } else {
    P = FSpare.back();
    FSpare.pop_back();
  }
  FNext = static_cast<char*>(P);
  FEnd = FNext + (HugePage / FBlockSize) * FBlockSize;
}

void TBlockPool::Reserve(size_t Blocks) {
  const size_t PerChunk = HugePage / FBlockSize;
  const size_t Left =
      FFreeCount + static_cast<size_t>(FEnd - FNext) / FBlockSize + FSpare.size() * PerChunk;
  if (Blocks <= Left) return;
  const size_t Chunks = (Blocks - Left + PerChunk - 1) / PerChunk;
  std::vector<void*> Fresh(Chunks);
  for (void*& P : Fresh) P = MapChunk();
  RunTasks(Chunks, [&](size_t c) { PopulateMemory(Fresh[c], HugePage); });
  // Taken from the back: the spare chunks already there come first.
  FSpare.insert(FSpare.begin(), Fresh.rbegin(), Fresh.rend());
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
