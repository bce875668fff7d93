// The field codecs' width rules applied to bytes already in memory, for readers that
// decode a whole file at once: 4 means binary32 and any other real width binary64;
// 2 means int16 and any other number width int32. Little-endian, like the file. The
// caller has checked that the field's bytes exist.
#pragma once

#include <cstdint>
#include <cstring>

inline double DecodeReal(const std::uint8_t* P, int Width) {
  if (Width == 4) {
    float F;
    std::memcpy(&F, P, 4);
    return F;
  }
  double D;
  std::memcpy(&D, P, 8);
  return D;
}

inline std::int32_t DecodeNumber(const std::uint8_t* P, int Width) {
  if (Width == 2) {
    std::int16_t V;
    std::memcpy(&V, P, 2);
    return V;
  }
  std::int32_t V;
  std::memcpy(&V, P, 4);
  return V;
}
