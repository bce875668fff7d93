#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Utils.h"

namespace {
struct TSeparatorGuard {
  explicit TSeparatorGuard(const char* Sep) { SetDecimalSeparator(Sep); }
  ~TSeparatorGuard() { SetDecimalSeparator("."); }
};
}  // namespace

TEST(Utils, NullValueIsTheWidenedSingle) {
  const std::uint32_t Bits = 0x85834649u;
  float F;
  std::memcpy(&F, &Bits, 4);
  EXPECT_EQ(NullValue, static_cast<double>(F));
  EXPECT_NE(NullValue, -1.2345E-35);  // the double literal is a different value
}

TEST(Utils, TrimZeros) {
  struct Case {
    const char* In;
    int Min;
    const char* Out;
  };
  const Case Cases[] = {
      {"12.3400", 0, "12.34"},
      {"12.000", 0, "12"},
      {"12.000", 1, "12.0"},
      {"1.2300E+05", 0, "1.23E+05"},
      {"1200", 0, "1200"},
      {"0.5", 3, "0.5"},
      {"-0.000", 0, "-0"},
      {"100.", 0, "100"},
      // Only the first 30 characters count.
      {"1234567890123456789012345678.10000", 0, "1234567890123456789012345678.1"},
  };
  for (const Case& C : Cases) EXPECT_EQ(TrimZeros(C.In, C.Min), C.Out) << C.In;
}

TEST(Utils, LocaleSeparator) {
  TSeparatorGuard G(",");
  EXPECT_EQ(FormatFloatOrNull(1.5, 2), "1,50");
  EXPECT_EQ(TrimZeros("1,500", 0), "1,5");
  EXPECT_EQ(TrimZeros("1.500", 0), "1.500");  // a full stop is not the separator now
}

TEST(Utils, FormatFloatOrNull) {
  EXPECT_EQ(FormatFloatOrNull(2, 2), "2.00");
  EXPECT_EQ(TrimZeros(FormatFloatOrNull(1.5, 2), 0), "1.5");
  EXPECT_EQ(FormatFloatOrNull(4123456.7894, 3), "4123456.789");
  EXPECT_EQ(FormatFloatOrNull(-0.0001, 2), "0.00");
  EXPECT_EQ(FormatFloatOrNull(NullValue, 3), "<Null>");
  // More digits before the separator than Digits + 10 switch to scientific notation.
  EXPECT_EQ(FormatFloatOrNull(1.5e12, 0), "1.5E12");
  EXPECT_EQ(FormatFloatOrNull(1234567890.0, 0), "1234567890");
}

TEST(Utils, ArrayExtremes) {
  EXPECT_EQ(MaxOfArray(std::vector<double>{3, 7, 7, -1}), 7);
  EXPECT_EQ(MinOfArray(std::vector<double>{3, 7, -1, -1}), -1);
  EXPECT_EQ(MaxIntOfArray(std::vector<std::int32_t>{-5}), -5);
  EXPECT_EQ(MinIntOfArray(std::vector<std::int32_t>{4, -2, 9}), -2);
  // Ties keep the earlier element: visible only with signed zeros.
  EXPECT_TRUE(std::signbit(MaxOfArray(std::vector<double>{-0.0, 0.0})));
}
