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
  // A model value (coordinate or elevation), see CoordinateText.
  void Coordinate(double Value);
  // Three of them, blank-separated.
  void Coordinates(double A, double B, double C) {
    Coordinate(A);
    *this << ' ';
    Coordinate(B);
    *this << ' ';
    Coordinate(C);
  }
  // The shortest text that reads back to the same double; plain decimals from 1e-5 to
  // below 1e15, an exponent beyond.
  void Real(double Value);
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

// A model value as text that reads back to the value the model file holds. A value
// that is exactly a binary32 (what a file of width-4 reals gives without offsets) gets
// the shortest text of that float, so "0.1" rather than 17 digits, and reading it as a
// double and rounding to binary32 gives the same float; any other value gets the
// shortest text of the double.
std::string CoordinateText(double Value);

// Text as XML attribute or element content: markup characters as entities; tab, line
// feed and carriage return as character references (attribute values would fold them);
// other control characters, which XML 1.0 cannot carry at all, as U+FFFD.
std::string XmlEscaped(std::string_view Text);
