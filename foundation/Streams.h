// Binary byte streams: memory and file. A short read is the error "Stream read error";
// a failed write is "Stream write error".
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Baseobj.h"

enum class TSeekOrigin { Beginning, Current, End };

class TStream : public TBaseObject {
 public:
  const char* ClassName() const override { return "TStream"; }
  // Reads up to Count bytes; returns how many were read.
  virtual size_t Read(void* Buffer, size_t Count) = 0;
  // Writes Count bytes or raises EWriteError.
  virtual void Write(const void* Buffer, size_t Count) = 0;
  // New position; seeking beyond the end is allowed (reads there are short).
  virtual std::int64_t Seek(std::int64_t Offset, TSeekOrigin Origin) = 0;
  virtual std::int64_t Size() = 0;

  std::int64_t Position() { return Seek(0, TSeekOrigin::Current); }
  void SetPosition(std::int64_t P) { Seek(P, TSeekOrigin::Beginning); }
  void ReadBuffer(void* Buffer, size_t Count) {
    if (Read(Buffer, Count) != Count) throw EReadError("Stream read error");
  }
  void WriteBuffer(const void* Buffer, size_t Count) { Write(Buffer, Count); }
};

// A stream over bytes held in memory; it owns a copy, or borrows a read-only view.
class TMemoryStream : public TStream {
 public:
  TMemoryStream() = default;
  explicit TMemoryStream(std::vector<std::uint8_t> Bytes) : FData(std::move(Bytes)) {}
  // Read-only view of memory the caller keeps alive.
  TMemoryStream(const void* View, size_t Size)
      : FView(static_cast<const std::uint8_t*>(View)), FViewSize(Size) {}
  const char* ClassName() const override { return "TMemoryStream"; }

  size_t Read(void* Buffer, size_t Count) override;
  void Write(const void* Buffer, size_t Count) override;
  std::int64_t Seek(std::int64_t Offset, TSeekOrigin Origin) override;
  std::int64_t Size() override { return static_cast<std::int64_t>(DataSize()); }

  const std::vector<std::uint8_t>& Bytes() const { return FData; }
  const std::uint8_t* Data() const { return FView ? FView : FData.data(); }
  size_t DataSize() const { return FView ? FViewSize : FData.size(); }

 private:
  std::vector<std::uint8_t> FData;
  const std::uint8_t* FView = nullptr;
  size_t FViewSize = 0;
  std::int64_t FPos = 0;
};

// Gathers many small writes (a field at a time) into large ones for another stream.
// Seeking or reading first hands the gathered bytes on; so does Flush, which the owner
// calls when done (destruction drops them: a failed save should not write more).
class TBufferedWriteStream : public TStream {
 public:
  explicit TBufferedWriteStream(TStream& Target, size_t Capacity = size_t{1} << 18)
      : FTarget(Target), FBuffer(Capacity) {}
  const char* ClassName() const override { return "TBufferedWriteStream"; }

  size_t Read(void* Buffer, size_t Count) override;
  void Write(const void* Buffer, size_t Count) override {
    if (Count <= FBuffer.size() - FUsed) {
      std::memcpy(FBuffer.data() + FUsed, Buffer, Count);
      FUsed += Count;
    } else {
      WriteThrough(Buffer, Count);
    }
  }
  std::int64_t Seek(std::int64_t Offset, TSeekOrigin Origin) override;
  std::int64_t Size() override;
  void Flush();

 private:
  void WriteThrough(const void* Buffer, size_t Count);
  TStream& FTarget;
  std::vector<char> FBuffer;
  size_t FUsed = 0;
};

// A buffered file stream. fmCreate makes a new file or empties an existing one;
// fmOpenRead opens for reading with other readers allowed, regular files only: anything
// else raises EFNotRegularError at once, without waiting for a pipe's writer.
class TFileStream : public TStream {
 public:
  enum TMode { fmCreate, fmOpenRead };
  TFileStream(const std::string& FileName, TMode Mode);
  // Adopts an open file; FileName is what messages name.
  TFileStream(std::FILE* File, const std::string& FileName);
  ~TFileStream() override;
  const char* ClassName() const override { return "TFileStream"; }

  size_t Read(void* Buffer, size_t Count) override;
  void Write(const void* Buffer, size_t Count) override;
  std::int64_t Seek(std::int64_t Offset, TSeekOrigin Origin) override;
  std::int64_t Size() override;
  // Flushes buffered output and closes; raises EWriteError when the data did not land.
  void Close();
  const std::string& FileName() const { return FFileName; }
  // The open file's descriptor, for positioned reads that leave the stream's own
  // position and buffer alone; -1 once closed.
  int Descriptor() const;

 private:
  std::string FFileName;
  std::FILE* FFile = nullptr;
};

// The text of every failed open: Cannot open file "NAME". REASON (the name without
// quotes when Quoted is false; no reason when it is empty).
std::string CannotOpenText(const std::string& FileName, const std::string& Reason,
                           bool Quoted = true);

struct stat;
// Opens FileName for reading when it is a regular file; St, when given, receives its
// status. The open does not wait (a pipe without a writer would block it) and the kind
// is checked on the open file itself: EFOpenError when it cannot be opened,
// EFNotRegularError for a folder, pipe or device.
std::FILE* OpenRegularForReading(const std::string& FileName, struct stat* St = nullptr);

// Reads a whole file into memory ("Cannot open file" on failure).
std::vector<std::uint8_t> ReadWholeFile(const std::string& FileName);
