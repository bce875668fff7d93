// Text output built in a large buffer and handed to a stream in big writes: the exports
// print millions of numbers, so nothing here allocates per number or goes through
// iostreams.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Streams.h"

class TTextWriter {
 public:
  explicit TTextWriter(TStream& Target, size_t Capacity = size_t{1} << 20);
  TTextWriter(const TTextWriter&) = delete;
  TTextWriter& operator=(const TTextWriter&) = delete;

  TTextWriter& operator<<(std::string_view Text);
  TTextWriter& operator<<(char C) {
    Room(1);
    FBuffer[FUsed++] = C;
    return *this;
  }
  TTextWriter& operator<<(std::int64_t N);
  TTextWriter& operator<<(int N) { return *this << std::int64_t{N}; }
  // The shortest text that reads back to the same double (PutNumber).
  void Number(double Value);
  // A value held as binary32, for a reader that rounds what it reads to binary32
  // (PutBinary32).
  void Binary32(float Value);
  // Hands what is gathered to the stream; the owner calls it when done (destruction
  // drops the rest: a failed export writes no more).
  void Flush();

 private:
  void Room(size_t Count) {
    if (FBuffer.size() - FUsed < Count) Flush();
  }
  TStream& FTarget;
  std::vector<char> FBuffer;
  size_t FUsed = 0;
};

// Text as XML attribute or element content: markup characters as entities; tab, line
// feed and carriage return as character references (attribute values would fold them);
// other control characters, which XML 1.0 cannot carry at all, as U+FFFD.
std::string XmlEscaped(std::string_view Text);
