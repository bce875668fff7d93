/*
 * Gathers text and numbers in a buffer of fixed size and passes it to the stream when the next
 * item would not fit. Numbers are printed straight into the buffer, so their full room is secured
 * first, while strings are cut to fit and may have any length. FUsed ties the methods together:
 * the bytes before it still wait to be written.
 */
#include "TextWriter.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "NumberText.h"

namespace {

// Any 64-bit integer fits too.
constexpr size_t NumberRoom = NumberTextRoom;

}  // namespace

// Room flushes but does not grow the buffer, so a small Capacity is raised: 10 becomes 256.
TTextWriter::TTextWriter(TStream& Target, size_t Capacity)
    : FTarget(Target), FBuffer(Capacity < 256 ? 256 : Capacity) {}

TTextWriter& TTextWriter::operator<<(std::string_view Text) {
  while (!Text.empty()) {
    // Flushes only when the buffer is full. With 100 of 256 bytes free, 300 characters go in as
    // 100 and then 200.
    Room(1);
    const size_t N = std::min(Text.size(), FBuffer.size() - FUsed);
    std::memcpy(FBuffer.data() + FUsed, Text.data(), N);
    FUsed += N;
    Text.remove_prefix(N);
  }
  return *this;
}

TTextWriter& TTextWriter::operator<<(std::int64_t N) {
  Room(NumberRoom);
  FUsed = static_cast<size_t>(
      std::to_chars(FBuffer.data() + FUsed, FBuffer.data() + FBuffer.size(), N).ptr -
      FBuffer.data());
  return *this;
}

void TTextWriter::Number(double Value) {
  Room(NumberRoom);
  FUsed = static_cast<size_t>(
      PutNumber(FBuffer.data() + FUsed, FBuffer.data() + FBuffer.size(), Value) - FBuffer.data());
}

void TTextWriter::Binary32(float Value) {
  Room(NumberRoom);
  FUsed = static_cast<size_t>(
      PutBinary32(FBuffer.data() + FUsed, FBuffer.data() + FBuffer.size(), Value) - FBuffer.data());
}

void TTextWriter::Flush() {
  if (FUsed == 0) return;
  const size_t N = FUsed;
  // Reset before the write, so that after a throwing write a later Flush does not send the same
  // bytes again.
  FUsed = 0;
  FTarget.WriteBuffer(FBuffer.data(), N);
}

std::string XmlEscaped(std::string_view Text) {
  std::string Out;
  Out.reserve(Text.size());
  for (const char C : Text) {
    switch (C) {
      case '&':
        Out += "&amp;";
        break;
      case '<':
        Out += "&lt;";
        break;
      case '>':
        Out += "&gt;";
        break;
      case '"':
        Out += "&quot;";
        break;
      case '\'':
        Out += "&apos;";
        break;
      case '\t':
        Out += "&#9;";
        break;
      case '\n':
        Out += "&#10;";
        break;
      case '\r':
        Out += "&#13;";
        break;
      default:
        // Where char is signed, UTF-8 bytes from 0x80 up would be negative and pass for control
        // characters without the cast.
        if (static_cast<unsigned char>(C) < 0x20)
          Out += "\xEF\xBF\xBD";
        else
          Out += C;
    }
  }
  return Out;
}
