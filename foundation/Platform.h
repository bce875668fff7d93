// Every call to the operating system beyond the C and C++ standard libraries goes
// through here, so that the rest of the code builds anywhere. Each service has a plain
// portable form (ordinary allocation, no-op hints, stdio); building with KVX_PORTABLE
// forces those forms even where the system offers better, so that they stay tested.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace platform {

// Whether memory can be mapped in huge-page-aligned ranges (MapAligned below). Without
// it, large arrays come from the heap.
bool HasMemoryMapping();

// Zero-filled memory of Bytes (a multiple of Alignment, itself a power of two), aligned
// to Alignment and marked for huge pages; throws std::bad_alloc when there is none.
void* MapAligned(size_t Bytes, size_t Alignment);
void Unmap(void* P, size_t Bytes) noexcept;
// Takes the page faults of the whole pages holding [P, P + Bytes) now. Only a hint.
void PopulateForWrite(void* P, size_t Bytes) noexcept;

// Waits until what was written to an open file (or, for a folder, its entries) is on
// disk. 0, or -1 with errno set.
int SyncFile(int Fd) noexcept;

// Asks the system to start writing [Offset, Offset + Bytes) of an open file to disk.
// Only a hint.
void StartWriteBack(int Fd, std::int64_t Offset, std::int64_t Bytes) noexcept;

// A new file without a name in Folder ("" for the current folder), open for reading and
// writing: nothing is left of it if the program stops before NameUnnamedFile. Returns
// the descriptor, or -1 with errno set (EOPNOTSUPP where the system or the filesystem
// has no such files: make a named file instead).
int OpenUnnamedFile(const std::string& Folder);
// Gives a file from OpenUnnamedFile the name Path (which must not exist). 0, or the errno.
int NameUnnamedFile(int Fd, const std::string& Path);

// Reads up to Count bytes at Offset without moving a shared file position, so that
// several threads can read one file; retries on interruption. Returns the bytes read,
// or -1 with errno set.
std::int64_t ReadAt(int Fd, void* Buffer, size_t Count, std::int64_t Offset) noexcept;

// Stdio reads and writes for a stream that only one thread uses (no lock per call
// where the system offers that).
size_t ReadFile(void* Buffer, size_t Count, std::FILE* F) noexcept;
size_t WriteFile(const void* Buffer, size_t Count, std::FILE* F) noexcept;

// The running program's own file, as a full path; "" when it cannot be found. Where the
// system cannot say, the path given by RememberProgramArgument at start-up is used.
std::string ProgramFile();
// The folder of ProgramFile with a trailing '/'; "./" when unknown.
std::string ProgramFolder();
// Records the program's argv[0] (made absolute against the current folder now, before
// anything changes it), for systems that cannot name the running program otherwise.
void RememberProgramArgument(const char* Argv0);

// Two doubles worked on as one: where the compiler offers vector types, in the two lanes
// of one register (one division for both); otherwise one after the other. Each lane gets
// the same operations in the same order either way, so the results are the same.
#if (defined(__GNUC__) || defined(__clang__)) && !defined(KVX_PORTABLE)
typedef double TDoublePair __attribute__((vector_size(16)));
#else
struct TDoublePair {
  double Lane[2];
  double& operator[](int i) { return Lane[i]; }
  double operator[](int i) const { return Lane[i]; }
  friend TDoublePair operator-(const TDoublePair& A, double B) { return {A[0] - B, A[1] - B}; }
  friend TDoublePair operator*(const TDoublePair& A, double B) { return {A[0] * B, A[1] * B}; }
  friend TDoublePair operator/(const TDoublePair& A, double B) { return {A[0] / B, A[1] / B}; }
};
#endif

}  // namespace platform
