#include "Pool.h"

#include <sys/mman.h>

#include <new>

namespace {
constexpr size_t ChunkBytes = size_t{32} << 20;
}

TBlockPool::TBlockPool(size_t BlockSize)
    : FBlockSize((BlockSize < sizeof(void*) ? sizeof(void*) : BlockSize + 7) & ~size_t{7}) {}

TBlockPool::~TBlockPool() {
  for (auto& [P, Size] : FChunks) ::munmap(P, Size);
}

void TBlockPool::NewChunk() {
  void* P = ::mmap(nullptr, ChunkBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (P == MAP_FAILED) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
  ::madvise(P, ChunkBytes, MADV_HUGEPAGE);
#endif
  FChunks.emplace_back(P, ChunkBytes);
  FNext = static_cast<char*>(P);
  FEnd = FNext + (ChunkBytes / FBlockSize) * FBlockSize;
}

namespace {
constexpr size_t HugeThreshold = size_t{1} << 20;
constexpr size_t HugePage = size_t{2} << 20;
size_t MappedBytes(size_t Bytes) { return (Bytes + HugePage - 1) & ~(HugePage - 1); }
}  // namespace

void* HugeAllocate(size_t Bytes) {
#ifndef KVX_POOL_DISABLED
  if (Bytes >= HugeThreshold) {
    void* P = ::mmap(nullptr, MappedBytes(Bytes), PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (P == MAP_FAILED) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
    ::madvise(P, MappedBytes(Bytes), MADV_HUGEPAGE);
#endif
    return P;
  }
#endif
  return ::operator new(Bytes);
}

void HugeFree(void* P, size_t Bytes) noexcept {
  if (P == nullptr) return;
#ifndef KVX_POOL_DISABLED
  if (Bytes >= HugeThreshold) {
    ::munmap(P, MappedBytes(Bytes));
    return;
  }
#endif
  ::operator delete(P);
}
