/*
 * Turns typed text into a target: a single word must be a whole number within the triangle count,
 * two words are read as a coordinate pair, and any other count is refused. The text is split into
 * words first, then each word must be used up completely by its number. Bad input ends in an
 * EGoToError.
 */
#include "GoToCore.h"

#include <charconv>
#include <cmath>
#include <vector>

namespace {
bool IsBlank(char C) { return C == ' ' || C == '\t' || C == '\r' || C == '\n'; }

// The words of Text: separated by blanks, or by one comma when the decimal separator is
// not a comma.
std::vector<std::string> Words(const std::string& Text, bool CommaSeparates) {
  std::vector<std::string> W;
  std::string Cur;
  // Empty words are dropped, so ", " separates once and ParseGoTo can read the first character of
  // a word.
  auto Flush = [&] {
    if (!Cur.empty()) W.push_back(Cur);
    Cur.clear();
  };
  for (char C : Text) {
    // A semicolon splits under either setting: with a decimal comma, "1000,5; 2000" gives "1000,5"
    // and "2000".
    if (IsBlank(C) || (CommaSeparates && C == ',') || C == ';')
      Flush();
    else
      Cur += C;
  }
  Flush();
  return W;
}

double ParseCoordinate(std::string S, const std::string& Decimal, const char* What) {
  // "1,000,5" becomes "1.000.5", where parsing stops at the second point and the word is refused.
  if (Decimal != ".")
    for (size_t P; (P = S.find(Decimal)) != std::string::npos;) S.replace(P, Decimal.size(), ".");
  // std::from_chars takes a minus sign but no plus.
  const char* Begin = S.data() + (!S.empty() && S[0] == '+' ? 1 : 0);
  const char* End = S.data() + S.size();
  double V = 0;
  const auto [Ptr, Err] = std::from_chars(Begin, End, V, std::chars_format::general);
  if (Err == std::errc::result_out_of_range)
    throw EGoToError(std::string("The ") + What + " " + S + " is too large");
  // from_chars also reads "inf" and "nan", which isfinite turns away.
  if (Err != std::errc() || Ptr != End || !std::isfinite(V))
    throw EGoToError(std::string("The ") + What + " \"" + S + "\" is not a number");
  return V;
}
}  // namespace

TGoToTarget ParseGoTo(const std::string& Text, int TriangleCount, const std::string& Decimal) {
  const std::vector<std::string> W = Words(Text, Decimal != ",");
  TGoToTarget T;
  if (W.size() == 1) {
    const std::string& S = W[0];
    const char* Begin = S.data() + (S[0] == '+' ? 1 : 0);
    const char* End = S.data() + S.size();
    long long N = 0;
    const auto [Ptr, Err] = std::from_chars(Begin, End, N);
    if (Err == std::errc() && Ptr == End) {
      if (N < 1 || N > TriangleCount)
        throw EGoToError(TriangleCount == 0
                             ? "The model has no triangles"
                             : "There is no triangle " + S + ": the numbers go from 1 to " +
                                   std::to_string(TriangleCount));
      T.IsTriangle = true;
      T.Triangle = static_cast<int>(N);
      return T;
    }
    // On overflow Ptr still passes all the digits, so this is a number throughout, merely too
    // long.
    if (Err == std::errc::result_out_of_range && Ptr == End)
      throw EGoToError("There is no triangle " + S + ": the numbers go from 1 to " +
                       std::to_string(TriangleCount));
    throw EGoToError("\"" + S + "\" is neither a triangle number nor an easting, northing pair");
  }
  if (W.size() != 2) throw EGoToError("Enter a triangle number, or an easting and a northing");
  T.X = ParseCoordinate(W[0], Decimal, "easting");
  T.Y = ParseCoordinate(W[1], Decimal, "northing");
  return T;
}
