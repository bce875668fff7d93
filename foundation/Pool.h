// A pool of fixed-size blocks for the millions of small model elements: no per-element
// heap header, freed blocks are reused, and the memory comes in large chunks (with
// transparent huge pages where the system offers them), which keeps page faults few.
// Chunks go back to the system only when the pool itself ends (at program exit).
#pragma once

#include <cstddef>
#include <new>
#include <vector>

class TBlockPool {
 public:
  explicit TBlockPool(size_t BlockSize);
  ~TBlockPool();
  TBlockPool(const TBlockPool&) = delete;
  TBlockPool& operator=(const TBlockPool&) = delete;

  void* Allocate() {
    if (FFree) {
      void* P = FFree;
      FFree = *static_cast<void**>(P);
      return P;
    }
    if (FNext == FEnd) NewChunk();
    void* P = FNext;
    FNext += FBlockSize;
    return P;
  }
  void Free(void* P) {
    if (!P) return;
    *static_cast<void**>(P) = FFree;
    FFree = P;
  }

 private:
  void NewChunk();
  size_t FBlockSize;
  char* FNext = nullptr;
  char* FEnd = nullptr;
  void* FFree = nullptr;
  std::vector<std::pair<void*, size_t>> FChunks;
};

#if defined(__SANITIZE_ADDRESS__)
#define KVX_POOL_DISABLED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KVX_POOL_DISABLED 1
#endif
#endif

// Class-specific allocation through a pool: use inside a class T as
// KVX_POOLED_ALLOCATION(T). Under AddressSanitizer the heap is used instead, so that
// use-after-free of an element is still caught.
#ifdef KVX_POOL_DISABLED
#define KVX_POOLED_ALLOCATION(T)
#else
#define KVX_POOLED_ALLOCATION(T)                                         \
  static TBlockPool& Pool() {                                            \
    static TBlockPool P(sizeof(T));                                      \
    return P;                                                            \
  }                                                                      \
  static void* operator new(size_t Size) {                               \
    return Size == sizeof(T) ? Pool().Allocate() : ::operator new(Size); \
  }                                                                      \
  static void operator delete(void* P, size_t Size) {                    \
    if (Size == sizeof(T))                                               \
      Pool().Free(P);                                                    \
    else                                                                 \
      ::operator delete(P);                                              \
  }
#endif

// Large working arrays (indexes, per-vertex tables) on transparent huge pages: one page
// fault per 2 MB instead of per 4 KB, and far fewer TLB misses when they are visited in
// random order. Small requests, and all requests under AddressSanitizer, use the heap.
void* HugeAllocate(size_t Bytes);
void HugeFree(void* P, size_t Bytes) noexcept;

template <class T>
struct THugeAllocator {
  using value_type = T;
  THugeAllocator() = default;
  template <class U>
  THugeAllocator(const THugeAllocator<U>&) noexcept {}
  T* allocate(size_t N) {
    if (N > static_cast<size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
    return static_cast<T*>(HugeAllocate(N * sizeof(T)));
  }
  void deallocate(T* P, size_t N) noexcept { HugeFree(P, N * sizeof(T)); }
  template <class U>
  bool operator==(const THugeAllocator<U>&) const noexcept {
    return true;
  }
};

template <class T>
using THugeVector = std::vector<T, THugeAllocator<T>>;
