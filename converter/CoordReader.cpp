#include "CoordReader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "Baseobj.h"

namespace {
// Powers of ten that a double holds exactly.
constexpr double ExactPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                  1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                  1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
}  // namespace

bool ParseDecimal(const char* First, const char* Last, double& Value) {
  const char* p = First;
  bool Negative = false;
  if (p != Last && (*p == '+' || *p == '-')) Negative = *p++ == '-';
  const char* Mantissa = p;
  // Collect the significant digits as an integer while checking the syntax.
  std::uint64_t Digits = 0;
  long IntegerDigits = 0;  // without leading zeros
  int Count = 0, Significant = 0, FractionDigits = 0;
  for (; p != Last && *p >= '0' && *p <= '9'; ++p, ++Count) {
    if (Significant || *p != '0') ++Significant;
    if (Significant) ++IntegerDigits;
    if (Significant <= 19) Digits = Digits * 10 + static_cast<unsigned>(*p - '0');
  }
  if (p != Last && *p == '.') {
    for (++p; p != Last && *p >= '0' && *p <= '9'; ++p, ++Count) {
      if (Significant || *p != '0') ++Significant;
      if (Significant <= 19) {
        Digits = Digits * 10 + static_cast<unsigned>(*p - '0');
        ++FractionDigits;
      }
    }
  }
  if (Count == 0) return false;
  long Exponent = 0;
  bool ExponentHuge = false;
  if (p != Last && (*p == 'e' || *p == 'E')) {
    ++p;
    bool ExpNegative = false;
    if (p != Last && (*p == '+' || *p == '-')) ExpNegative = *p++ == '-';
    const char* ExpDigits = p;
    for (; p != Last && *p >= '0' && *p <= '9'; ++p) {
      if (Exponent < 100000)
        Exponent = Exponent * 10 + (*p - '0');
      else
        ExponentHuge = true;
    }
    if (p == ExpDigits) return false;
    if (ExpNegative) Exponent = -Exponent;
  }
  if (p != Last) return false;
  // Fast path: at most 15 significant digits and a small power of ten are both exact
  // doubles, so one multiplication or division rounds correctly, as the full
  // conversion below would.
  const long Scale = Exponent - FractionDigits;
  if (Significant <= 15 && !ExponentHuge && Scale >= -22 && Scale <= 22) {
    const double M = static_cast<double>(Digits);
    const double V = Scale < 0 ? M / ExactPowers[-Scale] : M * ExactPowers[Scale];
    Value = Negative ? -V : V;
    return true;
  }
  double V = 0;
  const auto R = std::from_chars(Mantissa, Last, V, std::chars_format::general);
  if (R.ptr != Last) return false;
  if (R.ec == std::errc::result_out_of_range) {
    // Underflow reads as zero; overflow is no usable coordinate.
    if (ExponentHuge ? Exponent >= 0 : IntegerDigits + Exponent > 0) return false;
    V = 0;
  } else if (R.ec != std::errc() || !std::isfinite(V)) {
    return false;
  }
  Value = Negative ? -V : V;
  return true;
}

TCoordReader::TCoordReader(std::FILE* File) : FFile(File), FBuffer(1 << 20) {
  FPos = FEnd = FBuffer.data();
}

TCoordReader::TCoordReader(const char* Data, size_t Size) : FMemData(Data), FMemSize(Size) {
  FPos = Data;
  FEnd = Data + Size;
}

bool TCoordReader::Fill() {
  if (FFile == nullptr) return false;
  const size_t n = std::fread(FBuffer.data(), 1, FBuffer.size(), FFile);
  if (n == 0) {
    if (std::ferror(FFile)) throw EReadError("Error reading the input file");
    return false;
  }
  FPos = FBuffer.data();
  FEnd = FPos + n;
  return true;
}

void TCoordReader::Rewind() {
  if (FFile) {
    std::clearerr(FFile);
    if (std::fseek(FFile, 0, SEEK_SET) != 0) throw EReadError("Cannot rewind the input file");
    FPos = FEnd = FBuffer.data();
  } else {
    FPos = FMemData;
    FEnd = FMemData + FMemSize;
  }
}

bool TCoordReader::ScanForLineMode() {
  bool HasCR = false;
  for (;;) {
    if (FPos == FEnd && !Fill()) break;
    const size_t n = static_cast<size_t>(FEnd - FPos);
    const void* CR = std::memchr(FPos, '\r', n);
    const void* Eof = std::memchr(FPos, 26, n);
    if (Eof && (!CR || Eof < CR)) break;  // the input ends before any carriage return
    if (CR) {
      HasCR = true;
      break;
    }
    FPos = FEnd;
  }
  Rewind();
  FLineFeedMode = !HasCR;
  return FLineFeedMode;
}

void TCoordReader::SkipLine() {
  const char EndChar = static_cast<char>(LineEndChar());
  for (;;) {
    if (FPos == FEnd && !Fill()) return;
    const size_t n = static_cast<size_t>(FEnd - FPos);
    const char* Hit = static_cast<const char*>(std::memchr(FPos, EndChar, n));
    const char* Eof = static_cast<const char*>(std::memchr(FPos, 26, Hit ? Hit - FPos : n));
    if (Eof) {
      FPos = Eof;  // the input has ended; stay at the Ctrl-Z
      return;
    }
    if (!Hit) {
      FPos = FEnd;
      continue;
    }
    FPos = Hit + 1;
    if (!FLineFeedMode && Peek() == '\n') ++FPos;
    return;
  }
}

bool TCoordReader::ReadNumber(double& Value) {
  // Skip blanks and control characters, across lines; Ctrl-Z ends the input.
  for (;;) {
    while (FPos != FEnd && static_cast<unsigned char>(*FPos) <= 32 && *FPos != 26) ++FPos;
    if (FPos != FEnd || !Fill()) break;
  }
  if (FPos == FEnd || *FPos == 26) {
    Value = 0;
    return true;
  }
  constexpr int MaxToken = 64;
  if (FEnd - FPos > MaxToken) {
    // The whole token lies in the buffer: parse it in place.
    const char* Start = FPos;
    const char* Limit = FPos + MaxToken;
    while (FPos != Limit && static_cast<unsigned char>(*FPos) > 32) ++FPos;
    return ParseDecimal(Start, FPos, Value);
  }
  char Token[MaxToken];
  int Len = 0;
  for (int c = Peek(); c > 32 && Len < MaxToken; c = Peek()) {
    Token[Len++] = static_cast<char>(c);
    ++FPos;
  }
  return ParseDecimal(Token, Token + Len, Value);
}
