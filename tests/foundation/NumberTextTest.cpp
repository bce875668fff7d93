// The one number writer: each text reads back to exactly the value written, as a reader
// of doubles reads it (and, for binary32 values, rounds it to binary32 afterwards).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "NumberText.h"

// Values as a width-4 file gives them (binary32) and as a width-8 file or an offset plus
// a stored difference gives them (doubles): each kind by its own writer.
TEST(NumberText, ReadsBackToTheSameValue) {
  struct {
    double Value;
    bool Binary32;
    const char* Text;
  } const Cases[] = {
      {0.1f, true, "0.1"},
      {-0.1f, true, "-0.1"},
      {-123.456f, true, "-123.456"},
      {1e7 + 0.5, false, "10000000.5"},
      {static_cast<float>(1e7 + 0.5), true, "10000000"},
      {0.1, false, "0.1"},
      {4178562.6694984436, false, "4178562.6694984436"},
      {-3.4028234663852886e38, true, "-3.4028235e+38"},
      {1e-6f, true, "1e-06"},
      {123456789012345.6, false, "123456789012345.6"},
      {1.7976931348623157e308, false, "1.7976931348623157e+308"},
      {0, false, "0"},
      {0, true, "0"},
      {-HUGE_VAL, false, "-INF"},
      {NAN, false, "NaN"},
      {NAN, true, "NaN"},
      // Plan coordinates that happen to be binary32 values are doubles all the same:
      // the float's shortest text ("4178563.2", "512397.06") would move them.
      {4178563.25, false, "4178563.25"},
      {512397.0625, false, "512397.0625"},
      {1000000064, false, "1000000064"},
      {static_cast<double>(0.1f), false, "0.10000000149011612"},
      {-0.0, false, "-0"},
  };
  for (const auto& C : Cases) {
    const std::string T =
        C.Binary32 ? Binary32Text(static_cast<float>(C.Value)) : NumberText(C.Value);
    EXPECT_EQ(T, C.Text);
    const double Back = std::strtod(T.c_str(), nullptr);
    if (std::isnan(C.Value))
      EXPECT_TRUE(std::isnan(Back));
    else if (C.Binary32)
      EXPECT_EQ(static_cast<float>(Back), static_cast<float>(C.Value)) << T;
    else
      EXPECT_EQ(Back, C.Value) << T;
    EXPECT_EQ(std::signbit(Back), std::signbit(C.Value)) << T;
  }
  // Read as a double first and rounded to binary32 afterwards, as a reader of doubles
  // does: the double rounding must never land on another float.
  std::mt19937 Random(20261215);
  for (int i = 0; i < 200000; ++i) {
    const std::uint32_t Bits = Random();
    float F;
    std::memcpy(&F, &Bits, 4);
    if (!std::isfinite(F)) continue;
    const std::string T = Binary32Text(F);
    ASSERT_EQ(static_cast<float>(std::strtod(T.c_str(), nullptr)), F) << T;
  }
  // Doubles of every magnitude, and survey-sized ones on fine grids.
  std::mt19937_64 Random64(20261218);
  for (int i = 0; i < 200000; ++i) {
    const std::uint64_t Bits = Random64();
    double D;
    std::memcpy(&D, &Bits, 8);
    if (i % 2) D = std::ldexp(static_cast<double>(Bits >> 40), -12) + 4e6;
    if (!std::isfinite(D)) continue;
    const std::string T = NumberText(D);
    ASSERT_EQ(std::strtod(T.c_str(), nullptr), D) << T;
  }
}

// Plain decimals where survey data lives, an exponent only outside it.
TEST(NumberText, PlainDecimalsFromOneHundredThousandthToBelowTenToTheFifteen) {
  EXPECT_EQ(NumberText(4000000), "4000000");
  EXPECT_EQ(NumberText(1e-5), "0.00001");
  EXPECT_EQ(NumberText(9.5e-6), "9.5e-06");
  EXPECT_EQ(NumberText(1e14), "100000000000000");
  EXPECT_EQ(NumberText(1e15), "1e+15");
  EXPECT_EQ(Binary32Text(4000000.0f), "4000000");
}
