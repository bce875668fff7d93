// The texts the tool windows compute without a display: header values, code names and
// typed triangle numbers.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "HeaderInfoCore.h"
#include "TriInfoCore.h"
#include "Utils.h"

namespace {

// The separator set here outlives the call, so the destructor puts the point back even when a test
// ends early. It sets a point, not the value found before, so guards must not be nested.
struct TSeparatorGuard {
  explicit TSeparatorGuard(const std::string& Sep) { SetDecimalSeparator(Sep); }
  ~TSeparatorGuard() { SetDecimalSeparator("."); }
};

// Fixed notation runs from 1E-5 up to, but not including, 1E15, and the choice falls after
// rounding to 15 digits: 9.999999999999999e-6 has 16 nines, rounds to 1E-5 and so prints as
// 0.00001.
TEST(FormatGeneral, ShortestTextWithFifteenDigits) {
  const struct {
    double Value;
    const char* Text;
  } Cases[] = {
      {0, "0"},
      {-0.0, "0"},
      {12.5, "12.5"},
      {100, "100"},
      {-2.25, "-2.25"},
      {1e-6, "1E-6"},
      {0.00001, "0.00001"},  // the smallest magnitude in fixed notation
      {0.000012345, "0.000012345"},
      {-3.5e-7, "-3.5E-7"},
      {4000010.125, "4000010.125"},
      {1.0 / 3, "0.333333333333333"},
      {2.0 / 3, "0.666666666666667"},
      {0.1 + 0.2, "0.3"},  // rounded to 15 digits first
      {999999999999999, "999999999999999"},
      {1e15, "1E15"},
      {1234567890123456, "1.23456789012346E15"},
      {1.5e20, "1.5E20"},
      {1e99, "1E99"},
      {-1e99, "-1E99"},
      {9.999999999999999e-6, "0.00001"},  // rounds up into fixed notation
      {std::numeric_limits<double>::infinity(), "INF"},
      {-std::numeric_limits<double>::infinity(), "-INF"},
      {std::nan(""), "NAN"},
  };
  // Texts are compared, not numbers, so the NaN row can match although NaN equals nothing.
  for (const auto& C : Cases) EXPECT_EQ(FormatGeneral(C.Value), C.Text) << C.Value;
}

TEST(FormatGeneral, UsesTheDecimalSeparator) {
  // The guard needs a name: an unnamed temporary would restore the point before the first
  // expectation runs.
  TSeparatorGuard Comma(",");
  EXPECT_EQ(FormatGeneral(12.5), "12,5");
  EXPECT_EQ(FormatGeneral(100), "100");
  EXPECT_EQ(FormatGeneral(2.5e-9), "2,5E-9");
}

TEST(CodeName, OneBasedNamesOrTheCodeInParentheses) {
  // The rows below keep pointers into this string, so it has to outlive them unchanged.
  const std::string Units = "Metres,Feet,US Survey Feet";
  const struct {
    int Code;
    const char* List;
    const char* Name;
  } Cases[] = {
      {1, Units.c_str(), "Metres"},
      {2, Units.c_str(), "Feet"},
      {3, Units.c_str(), "US Survey Feet"},
      {0, Units.c_str(), "(0)"},
      {4, Units.c_str(), "(4)"},
      {255, Units.c_str(), "(255)"},
      {-1, Units.c_str(), "(-1)"},
      {1, "Linear", "Linear"},
      {2, "Linear", "(2)"},
      {2, "a,,c", ""},
      {3, "a,,c", "c"},
      {1, "", ""},
  };
  for (const auto& C : Cases) EXPECT_EQ(CodeName(C.Code, C.List), C.Name) << C.Code << C.List;
}

// The length is passed because the literals contain zero bytes, and a field filled to its last
// byte has no terminator to stop at. Byte FC is a Latin-1 u-umlaut, which takes the two bytes C3
// BC in UTF-8.
TEST(HeaderChars, UpToTheFirstZeroByteAsUtf8) {
  EXPECT_EQ(HeaderChars("KVG\0xyz", 7), "KVG");
  EXPECT_EQ(HeaderChars("ABCDEFGH", 8), "ABCDEFGH");
  EXPECT_EQ(HeaderChars("\0ABC", 4), "");
  EXPECT_EQ(HeaderChars("M\xFCller", 6), "M\xC3\xBCller");
}

// Valid means only that the text is a number that fits an int: 0 and -4 pass, though no triangle
// has them, while 2147483648 is one too large.
TEST(ParseTriangleNumber, WholeDecimalNumbersOnly) {
  const struct {
    const char* Text;
    bool Valid;
    int Value;
  } Cases[] = {
      {"12", true, 12},         {" 7 ", true, 7},  {"+3", true, 3},
      {"-4", true, -4},         {"0", true, 0},    {"2147483647", true, 2147483647},
      {"2147483648", false, 0}, {"", false, 0},    {"  ", false, 0},
      {"12a", false, 0},        {"1.5", false, 0}, {"abc", false, 0},
      {"+", false, 0},          {"1 2", false, 0}, {"0x10", false, 0},
  };
  for (const auto& C : Cases) {
    // No row expects -99, so a parse that reports success without storing a value fails.
    int V = -99;
    EXPECT_EQ(ParseTriangleNumber(C.Text, V), C.Valid) << C.Text;
    if (C.Valid) {
      EXPECT_EQ(V, C.Value) << C.Text;
    }
  }
}

}  // namespace
