// A pool of fixed-size blocks for the millions of small model elements: no per-element
// heap header, freed blocks are reused, and the memory comes a huge page at a time
// (HugeAllocate below), which keeps page faults few. Chunks go back only when the pool
// itself ends (at program exit).
#pragma once

#include <cstddef>
#include <new>
#include <type_traits>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define KVX_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KVX_ASAN 1
#endif
#endif

// Under AddressSanitizer, memory of the pools that nobody may touch (free blocks and the
// gaps between blocks) is poisoned, so that a use after free or past
// the end of an element is still reported.
#ifdef KVX_ASAN
#include <sanitizer/asan_interface.h>
#include <sanitizer/lsan_interface.h>
inline void PoisonMemory(const void* P, size_t Bytes) { ASAN_POISON_MEMORY_REGION(P, Bytes); }
inline void UnpoisonMemory(const void* P, size_t Bytes) { ASAN_UNPOISON_MEMORY_REGION(P, Bytes); }
// Memory the leak checker must scan for pointers (pool chunks hold elements that may hold
// the only pointer to heap memory), and memory it may stop scanning.
inline void WatchForPointers(const void* P, size_t Bytes) { __lsan_register_root_region(P, Bytes); }
inline void StopWatchingForPointers(const void* P, size_t Bytes) {
  __lsan_unregister_root_region(P, Bytes);
}
inline constexpr size_t PoolRedZone = 16;
#else
inline void PoisonMemory(const void*, size_t) {}
inline void UnpoisonMemory(const void*, size_t) {}
inline void WatchForPointers(const void*, size_t) {}
inline void StopWatchingForPointers(const void*, size_t) {}
inline constexpr size_t PoolRedZone = 0;
#endif

class TBlockPool {
 public:
  explicit TBlockPool(size_t BlockSize);
  ~TBlockPool();
  TBlockPool(const TBlockPool&) = delete;
  TBlockPool& operator=(const TBlockPool&) = delete;

  void* Allocate() {
    if (FFree) {
      void* P = FFree;
      UnpoisonMemory(P, FUserSize);
      FFree = *static_cast<void**>(P);
      --FFreeCount;
      return P;
    }
    if (FNext == FEnd) NewChunk();
    void* P = FNext;
    FNext += FBlockSize;
    UnpoisonMemory(P, FUserSize);
    return P;
  }
  // Makes room for Blocks more blocks, with the pages of new chunks faulted in (and
  // cleared by the system) on all cores, instead of one page at a time by the thread
  // that makes the elements. Freed blocks and spare chunks count as room: a model
  // opened after another was closed takes the old one's blocks, not new memory.
  void Reserve(size_t Blocks);
  void Free(void* P) {
    if (!P) return;
    *static_cast<void**>(P) = FFree;
    FFree = P;
    ++FFreeCount;
    PoisonMemory(P, FUserSize);
  }
  // Chunks mapped so far (each a huge page), for tests.
  size_t ChunkCount() const { return FChunks.size(); }
  // The step between blocks: fixed when the pool is made, so any thread may ask.
  size_t BlockSize() const { return FBlockSize; }

 private:
  void NewChunk();
  void* MapChunk();
  size_t FUserSize;   // what a caller may use of a block
  size_t FBlockSize;  // the step between blocks (with a poisoned gap under the sanitizer)
  char* FNext = nullptr;
  char* FEnd = nullptr;
  void* FFree = nullptr;
  size_t FFreeCount = 0;  // blocks on the FFree list
  std::vector<std::pair<void*, size_t>> FChunks;
  std::vector<void*> FSpare;  // reserved chunks not yet used, the next one last
};

// Class-specific allocation through a pool: use inside a class T as
// KVX_POOLED_ALLOCATION(T).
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

// Large working arrays (indexes, per-vertex tables) on transparent huge pages: one page
// fault per 2 MB instead of per 4 KB, and far fewer TLB misses when they are visited in
// random order. Each request is mapped fresh and given back to the system when freed.
// Small requests, and all requests where the system cannot map memory (Platform.h),
// use the heap.
void* HugeAllocate(size_t Bytes);
void HugeFree(void* P, size_t Bytes) noexcept;

// Takes the page faults (and the clearing) of a range of mapped memory now, without
// changing what it holds.
void PopulateMemory(void* P, size_t Bytes);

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

// An array on huge pages whose items start undefined: for data written in full before
// it is read, where clearing it first would be wasted work.
template <class T>
class THugeBuffer {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

 public:
  explicit THugeBuffer(size_t N) : FData(static_cast<T*>(HugeAllocate(Bytes(N)))), FCount(N) {}
  ~THugeBuffer() { HugeFree(FData, Bytes(FCount)); }
  THugeBuffer(const THugeBuffer&) = delete;
  THugeBuffer& operator=(const THugeBuffer&) = delete;

  T* data() { return FData; }
  const T* data() const { return FData; }
  T& operator[](size_t i) { return FData[i]; }
  const T& operator[](size_t i) const { return FData[i]; }
  size_t size() const { return FCount; }

 private:
  static size_t Bytes(size_t N) {
    if (N > static_cast<size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
    return N * sizeof(T);
  }
  T* FData;
  size_t FCount;
};
