#include "TextWriter.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace {

// Enough for any number PutReal writes (at most 17 digits, 5 leading zeros, sign,
// point) and any 64-bit integer.
constexpr size_t NumberRoom = 48;

// Shortest round-trip digits, in plain decimals for the magnitudes of survey data (a
// reader need not know exponents for "4000000"), with an exponent only outside them.
template <typename T>
char* PutReal(char* First, char* Last, T Value) {
  // XML Schema's spellings, which strtod reads too (an area can overflow to infinity).
  if (!std::isfinite(Value)) {
    const std::string_view Text = std::isnan(Value) ? "NaN" : Value > 0 ? "INF" : "-INF";
    return std::copy(Text.begin(), Text.end(), First);
  }
  const T Magnitude = Value < 0 ? -Value : Value;
  const bool Plain = Magnitude == 0 || (Magnitude >= T(1e-5) && Magnitude < T(1e15));
  return std::to_chars(First, Last, Value,
                       Plain ? std::chars_format::fixed : std::chars_format::general)
      .ptr;
}

char* PutCoordinate(char* First, char* Last, double Value) {
  const auto F = static_cast<float>(Value);
  if (std::isfinite(Value) && static_cast<double>(F) == Value) return PutReal(First, Last, F);
  return PutReal(First, Last, Value);
}

}  // namespace

TTextWriter::TTextWriter(TStream& Target, size_t Capacity)
    : FTarget(Target), FBuffer(Capacity < 256 ? 256 : Capacity) {}

TTextWriter& TTextWriter::operator<<(std::string_view Text) {
  while (!Text.empty()) {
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

void TTextWriter::Coordinate(double Value) {
  Room(NumberRoom);
  FUsed = static_cast<size_t>(
      PutCoordinate(FBuffer.data() + FUsed, FBuffer.data() + FBuffer.size(), Value) -
      FBuffer.data());
}

void TTextWriter::Real(double Value) {
  Room(NumberRoom);
  FUsed = static_cast<size_t>(
      PutReal(FBuffer.data() + FUsed, FBuffer.data() + FBuffer.size(), Value) - FBuffer.data());
}

void TTextWriter::Flush() {
  if (FUsed == 0) return;
  const size_t N = FUsed;
  FUsed = 0;
  FTarget.WriteBuffer(FBuffer.data(), N);
}

std::string CoordinateText(double Value) {
  char Buf[NumberRoom];
  return std::string(Buf, PutCoordinate(Buf, Buf + sizeof Buf, Value));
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
        if (static_cast<unsigned char>(C) < 0x20)
          Out += "\xEF\xBF\xBD";
        else
          Out += C;
    }
  }
  return Out;
}
