/*
 * Pins down how terrain text becomes numbers and corners. Tables of text and expected result drive
 * ParseDecimal on its own, then TCoordReader through Walk, which turns a whole input into a string
 * of events that can be compared at once. The last tests check the reader's first scan, which
 * decides whether line feeds end lines and where the input stops. That scan has to run before
 * corners are read, since both answers shape what counts as a line.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "CoordReader.h"

TEST(NumberParser, AcceptsPlainDecimalsOnly) {
  struct Case {
    const char* Text;
    bool Ok;
    double Value;
  } Cases[] = {
      {"4178560.5", true, 4178560.5},
      {"-12", true, -12},
      {"+3.25", true, 3.25},
      {".5", true, 0.5},
      {"7.", true, 7},
      {"1e3", true, 1000},
      {"2.5E-2", true, 0.025},
      {"-0", true, -0.0},
      {"1e-400", true, 0},
      {"0.1", true, 0.1},
      {"123456789012345678901234", true, 1.2345678901234568e23},
      {"inf", false, 0},
      {"nan", false, 0},
      {"1,5", false, 0},
      {"0x10", false, 0},
      {"", false, 0},
      {"-", false, 0},
      {".", false, 0},
      {"1e", false, 0},
      {"1e+", false, 0},
      {"1.2.3", false, 0},
      {"x", false, 0},
      {"1e999", false, 0},
      {"++1", false, 0},
      {"12abc", false, 0},
      {"1E400", false, 0},
  };
  for (const Case& C : Cases) {
    // A value no case expects, so a parse that reports success without storing a result is caught.
    double V = -99;
    const std::string T = C.Text;
    EXPECT_EQ(ParseDecimal(T.data(), T.data() + T.size(), V), C.Ok) << C.Text;
    if (C.Ok) {
      EXPECT_EQ(V, C.Value) << C.Text;
      // -0.0 == 0.0 holds, so the comparison above cannot see a lost minus sign on "-0".
      EXPECT_EQ(std::signbit(V), std::signbit(C.Value)) << C.Text;
    }
  }
}

TEST(NumberParser, FastPathAgreesWithCorrectRounding) {
  // Values that a naive digit-by-digit conversion gets wrong in the last bit.
  const char* Texts[] = {"4000003.3333333",        "0.3",        "512387.7500",
                         "9007199254740993",       "123.456e-5", "1.7976931348623157e308",
                         "2.2250738585072014e-308"};
  for (const char* T : Texts) {
    double V;
    // ASSERT rather than EXPECT, because V is uninitialised if the parse fails.
    ASSERT_TRUE(ParseDecimal(T, T + std::strlen(T), V)) << T;
    // strtod is the reference for rounding. 9007199254740993 is 2^53 + 1, halfway between two
    // doubles, and must go to the even one, 9007199254740992.
    EXPECT_EQ(V, std::strtod(T, nullptr)) << T;
  }
}

namespace {
// Reads corners the way the converter does; returns one string per event.
std::string Walk(const std::string& Input) {
  TCoordReader R(Input.data(), Input.size());
  R.ScanForLineMode();
  std::string Out;
  int Line = 0;
  while (!R.AtEnd()) {
    ++Line;
    // Must be asked before reading: ReadNumber runs on over line ends, so an empty line would be
    // swallowed without its E event.
    if (R.LineIsEmpty()) {
      R.SkipLine();
      Out += "E" + std::to_string(Line) + " ";
      continue;
    }
    double Y, X, Z;
    // && keeps the order northing-style Y, X, Z and stops at the first bad number, so later ones
    // are not read.
    if (!(R.ReadNumber(Y) && R.ReadNumber(X) && R.ReadNumber(Z)))
      return Out + "ERR" + std::to_string(Line);
    // Drops whatever follows the third number, so the next pass starts on a fresh line.
    R.SkipLine();
    char Buf[64];
    std::snprintf(Buf, sizeof Buf, "%g,%g,%g ", Y, X, Z);
    Out += Buf;
  }
  return Out;
}
}  // namespace

TEST(CoordReader, LineRules) {
  struct Case {
    const char* Name;
    std::string Input, Events;
  } Cases[] = {
      {"CR LF lines", "1 2 3\r\n4 5 6\r\n", "1,2,3 4,5,6 "},
      {"lone CR", "1 2 3\r4 5 6", "1,2,3 4,5,6 "},
      {"empty lines are counted", "1 2 3\r\n\r\n\r\n4 5 6\r\n", "1,2,3 E2 E3 4,5,6 "},
      {"blank-only line is not empty", "1 2 3\r\n  \t\r\n4 5 6\r\n", "1,2,3 4,5,6 "},
      {"rest of line skipped", "1 2 3 9 9 junk\r\n4 5 6\r\n", "1,2,3 4,5,6 "},
      {"numbers run on", "1 2\r\n3 junk\r\n4 5 6\r\n", "1,2,3 4,5,6 "},
      {"lone LF is a blank where CRs exist", "1\n2\n3\r\n4 5 6\n\r\n", "1,2,3 4,5,6 "},
      {"LF-only files end lines at LF", "1 2 3\n\n4 5 6\n", "1,2,3 E2 4,5,6 "},
      {"Ctrl-Z ends the input",
       "1 2 3\r\n\x1a"
       "4 5 6\r\n",
       "1,2,3 "},
      {"Ctrl-Z inside a number",
       "1 2 3\x1a"
       "9\r\n",
       "1,2,3 "},
      {"no line end at the end", "1 2 3\r\n4 5 6", "1,2,3 4,5,6 "},
      {"last line of blanks is a corner at 0", "1 2 3\r\n   ", "1,2,3 0,0,0 "},
      {"CR after Ctrl-Z does not count", "1 2 3\n4 5 6\n\x1a\r", "1,2,3 4,5,6 "},
      {"bad number", "1 2 3\r\n4 x 6\r\n", "1,2,3 ERR2"},
      // A number is at most 64 characters: the 65th starts the next one.
      {"64-character tokens", std::string(60, '0') + "12345 2\r\n", "1234,5,2 "},
  };
  for (const Case& C : Cases) EXPECT_EQ(Walk(C.Input), C.Events) << C.Name;
}

// A single CR before the end switches the whole text to CR line ends, even when it comes after a
// lone LF.
TEST(CoordReader, LineFeedsOnlyWhenNoCarriageReturnBeforeTheEnd) {
  const std::string WithCR = "1 2 3\n4 5 6\r\n";
  TCoordReader A(WithCR.data(), WithCR.size());
  EXPECT_FALSE(A.ScanForLineMode());
  const std::string WithoutCR = "1 2 3\n4 5 6\n";
  TCoordReader B(WithoutCR.data(), WithoutCR.size());
  EXPECT_TRUE(B.ScanForLineMode());
}

// A large text is scanned in parts at once: the first Ctrl-Z anywhere ends it, and only
// a carriage return before that end counts.
TEST(CoordReader, LargeTextsEndAtTheFirstCtrlZWhereverItIs) {
  std::string Text(40u << 20, ' ');
  // LFs sit at 99, 199 and so on; none of the positions overwritten below decides the result by
  // being an LF.
  for (size_t i = 99; i < Text.size(); i += 100) Text[i] = '\n';
  const size_t CtrlZ = (20u << 20) + 7, LaterCR = 30u << 20;
  Text[LaterCR] = '\r';
  Text[CtrlZ] = 26;
  // A second, later Ctrl-Z: a scan that took whichever one it met first could report this one
  // instead of the lowest.
  Text[(36u << 20) + 1] = 26;
  TCoordReader A(Text.data(), Text.size());
  EXPECT_TRUE(A.ScanForLineMode());
  EXPECT_EQ(A.Limit(), static_cast<std::int64_t>(CtrlZ));

  Text[(17u << 20) + 3] = '\r';  // before the end, in another part
  TCoordReader B(Text.data(), Text.size());
  EXPECT_FALSE(B.ScanForLineMode());
  EXPECT_EQ(B.Limit(), static_cast<std::int64_t>(CtrlZ));
}
