/*
 * Turns doubles into display text with a shared decimal separator, and adds small array and path
 * helpers. FormatFloatOrNull passes ordinary values to FormatFixed, which works on text with "."
 * and swaps in the separator last. TrimZeros finds the decimals by the separator current at that
 * moment, so it must not change between formatting and trimming.
 */
#include "Utils.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ResText.h"

namespace {
std::string& SeparatorStore() {
  static std::string Sep = ".";
  return Sep;
}

std::string& NullTextCache() {
  static std::string Cache;
  return Cache;
}

// Replaces the C locale's "." by the current separator.
std::string Localise(std::string S) {
  const std::string& Sep = DecimalSeparator();
  if (Sep == ".") return S;
  size_t p = S.find('.');
  if (p != std::string::npos) S.replace(p, 1, Sep);
  return S;
}

// Drops the sign of a result whose digits are all zero ("-0.00" reads as a value).
std::string DropNegativeZero(std::string S) {
  if (!S.empty() && S[0] == '-' && S.find_first_of("123456789") == std::string::npos) S.erase(0, 1);
  return S;
}
}  // namespace

const std::string& DecimalSeparator() { return SeparatorStore(); }
void SetDecimalSeparator(const std::string& Sep) { SeparatorStore() = Sep.empty() ? "." : Sep; }

std::string TrimZeros(const std::string& S, int MinDecimals) {
  const std::string R = S.substr(0, 30);
  const std::string& Sep = DecimalSeparator();
  const size_t p = R.find(Sep);
  if (p == std::string::npos) return R;
  const size_t First = p + Sep.size();  // first decimal digit
  size_t i = First;
  while (i < R.size() && R[i] >= '0' && R[i] <= '9') ++i;
  // Decimals kept: [First, End).
  size_t End = i;
  while (End > First && End - First > static_cast<size_t>(MinDecimals) && R[End - 1] == '0') --End;
  // With no decimals left the separator goes too: "12.500" with MinDecimals 0 gives "12.5", and
  // "12.000" gives "12".
  std::string Out = End == First ? R.substr(0, p) : R.substr(0, End);
  // Whatever follows the digits is kept, so "1.500E20" becomes "1.5E20".
  Out += R.substr(i, 20);
  return Out.substr(0, 30);
}

std::string FormatFixed(double Value, int Digits) {
  if (Digits < 0) Digits = 0;
  if (Digits > 255) Digits = 255;
  if (!std::isfinite(Value)) return Value != Value ? "NAN" : (Value > 0 ? "INF" : "-INF");
  // Precision is Digits + 10 significant digits (at most 18, what a double can carry);
  // more digits than that before the separator switch to scientific notation.
  const int Precision = Digits + 10 > 18 ? 18 : Digits + 10;
  // Large enough for the fixed form: at most 18 digits before the point, 255 after it, a sign and
  // the point.
  char Buf[400];
  if (Value != 0) {
    std::snprintf(Buf, sizeof Buf, "%.*e", Precision - 1, Value);
    const double Rounded = std::strtod(Buf, nullptr);
    // The exponent is read after rounding, which can carry into a new digit: with Digits 2,
    // 999999999999.9999 rounds to 1.00000000000e+12, needs 13 digits where Precision is 12, and
    // comes out as "1E12".
    const int Exponent = std::atoi(std::strchr(Buf, 'e') + 1);
    if (Exponent + 1 > Precision) {
      // General format: significant digits without trailing zeros, then E and the exponent.
      std::string M(Buf, std::strchr(Buf, 'e'));
      if (M.find('.') != std::string::npos) {
        while (M.back() == '0') M.pop_back();
        if (M.back() == '.') M.pop_back();
      }
      return Localise(M) + "E" + std::to_string(Exponent);
    }
    // The fixed form starts from the value already rounded to Precision digits, so digits beyond
    // those do not show.
    Value = Rounded;
  }
  std::snprintf(Buf, sizeof Buf, "%.*f", Digits, Value);
  return Localise(DropNegativeZero(Buf));
}

std::string FormatFloatOrNull(double Value, int Digits) {
  if (Value != NullValue) return FormatFixed(Value, Digits);
  std::string& Cache = NullTextCache();
  // Looked up once and kept, cut to 20 bytes; an empty result is looked up again on the next call.
  if (Cache.empty()) Cache = ResourceTextDef(6527, "<Null>").substr(0, 20);
  return Cache;
}

double MaxOfArray(std::span<const double> A) {
  // A must hold at least one element. A NaN in first place stays the result, while later ones are
  // passed over, because comparisons with NaN are false.
  double R = A[0];
  for (size_t i = 1; i < A.size(); ++i)
    if (A[i] > R) R = A[i];
  return R;
}
double MinOfArray(std::span<const double> A) {
  double R = A[0];
  for (size_t i = 1; i < A.size(); ++i)
    if (A[i] < R) R = A[i];
  return R;
}
std::int32_t MaxIntOfArray(std::span<const std::int32_t> A) {
  std::int32_t R = A[0];
  for (size_t i = 1; i < A.size(); ++i)
    if (A[i] > R) R = A[i];
  return R;
}
std::int32_t MinIntOfArray(std::span<const std::int32_t> A) {
  std::int32_t R = A[0];
  for (size_t i = 1; i < A.size(); ++i)
    if (A[i] < R) R = A[i];
  return R;
}

std::string FolderOf(const std::string& Path) {
  const size_t Slash = Path.rfind('/');
  return Slash == std::string::npos ? std::string("./") : Path.substr(0, Slash + 1);
}
