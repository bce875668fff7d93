// Little-endian fields of files read as bytes, whatever the machine's own byte order.
#pragma once

#include <cstdint>

inline std::uint16_t LE16(const std::uint8_t* P) {
  return static_cast<std::uint16_t>(P[0] | P[1] << 8);
}
inline std::uint32_t LE32(const std::uint8_t* P) {
  return std::uint32_t(P[0]) | std::uint32_t(P[1]) << 8 | std::uint32_t(P[2]) << 16 |
         std::uint32_t(P[3]) << 24;
}
