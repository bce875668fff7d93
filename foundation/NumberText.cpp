#include "NumberText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>

namespace {

template <typename T>
char* PutShortest(char* First, char* Last, T Value) {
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

}  // namespace

char* PutNumber(char* First, char* Last, double Value) { return PutShortest(First, Last, Value); }

char* PutBinary32(char* First, char* Last, float Value) {
  char* End = PutShortest(First, Last, Value);
  if (!std::isfinite(Value)) return End;
  // The float's shortest text is within half a float step of it, so it could in principle
  // read as a double that lies exactly halfway and then round to the other neighbour.
  double Read = 0;
  const auto R = std::from_chars(First, End, Read);
  if (R.ec == std::errc() && static_cast<float>(Read) == Value) return End;
  return PutShortest(First, Last, static_cast<double>(Value));
}

std::string NumberText(double Value) {
  char Buf[NumberTextRoom];
  return std::string(Buf, PutNumber(Buf, Buf + sizeof Buf, Value));
}

std::string Binary32Text(float Value) {
  char Buf[NumberTextRoom];
  return std::string(Buf, PutBinary32(Buf, Buf + sizeof Buf, Value));
}
