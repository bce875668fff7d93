#include <gtest/gtest.h>

#include "KVXFormat.h"

// Decoding from memory follows the codecs' width rules exactly.
TEST(FieldDecode, AgreesWithTheCodecs) {
  const double Reals[] = {0.0, -0.0, 999.9999, -1000.0, 4000012.345678901, 1e-300, 3.4e38};
  for (const int Width : {4, 8, 7, 0}) {
    for (const double V : Reals) {
      TMemoryStream S;
      WriteReal(S, Width, V);
      S.SetPosition(0);
      const double Want = ReadReal(S, Width);
      const double Got = kvx::DecodeReal(S.Bytes().data(), Width);
      EXPECT_EQ(std::memcmp(&Got, &Want, sizeof Got), 0) << Width << " " << V;
    }
  }
  const std::int32_t Numbers[] = {0, -1, 32767, -32768, 65535, 2000000, INT32_MIN};
  for (const int Width : {2, 4, 3}) {
    for (const std::int32_t N : Numbers) {
      TMemoryStream S;
      WriteNumber(S, N, Width);
      S.SetPosition(0);
      EXPECT_EQ(kvx::DecodeNumber(S.Bytes().data(), Width), ReadNumber(S, Width))
          << Width << " " << N;
    }
  }
}
