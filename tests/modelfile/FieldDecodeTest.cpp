#include <gtest/gtest.h>

#include "KVXFormat.h"

// The codecs follow the width rules exactly, from memory and from a stream.
TEST(FieldDecode, AgreesWithTheCodecs) {
  const double Reals[] = {0.0, -0.0, 999.9999, -1000.0, 4000012.345678901, 1e-300, 3.4e38};
  for (const int Width : {4, 8, 7, 0}) {
    for (const double V : Reals) {
      TMemoryStream S;
      WriteReal(S, Width, V);
      S.SetPosition(0);
      // The width rule itself: binary32 for 4, binary64 for any other width.
      const double Want = Width == 4 ? static_cast<double>(static_cast<float>(V)) : V;
      EXPECT_EQ(S.Size(), Width == 4 ? 4 : 8) << Width;
      const double Got = kvx::DecodeReal(S.Bytes().data(), Width);
      EXPECT_EQ(std::memcmp(&Got, &Want, sizeof Got), 0) << Width << " " << V;
      const double Read = ReadReal(S, Width);
      EXPECT_EQ(std::memcmp(&Read, &Want, sizeof Read), 0) << Width << " " << V;
    }
  }
  const std::int32_t Numbers[] = {0, -1, 32767, -32768, 65535, 2000000, INT32_MIN};
  for (const int Width : {2, 4, 3}) {
    for (const std::int32_t N : Numbers) {
      TMemoryStream S;
      WriteNumber(S, N, Width);
      S.SetPosition(0);
      // int16 (the low 16 bits) for 2, int32 for any other width.
      const std::int32_t Want = Width == 2 ? static_cast<std::int16_t>(N & 0xFFFF) : N;
      EXPECT_EQ(kvx::DecodeNumber(S.Bytes().data(), Width), Want) << Width << " " << N;
      EXPECT_EQ(ReadNumber(S, Width), Want) << Width << " " << N;
    }
  }
}
