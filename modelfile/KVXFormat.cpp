#include "KVXFormat.h"

#include <cstring>

namespace kvx {
std::string HeaderName(const TKVXFileHeader& H) {
  const char* N = H.DTMModelInternalName;
  const void* Zero = std::memchr(N, 0, NameSize);
  return std::string(N, Zero ? static_cast<const char*>(Zero) - N : NameSize);
}

bool SignatureMatches(const TKVXFileHeader& H) {
  return std::memcmp(H.FileSignature, Signature, SignatureCheckedBytes) == 0;
}
}  // namespace kvx

void WriteReal(TStream& Stream, int Width, double Value) {
  if (Width == 4) {
    const float F = static_cast<float>(Value);
    Stream.WriteBuffer(&F, 4);
  } else {
    Stream.WriteBuffer(&Value, 8);
  }
}

double ReadReal(TStream& Stream, int Width) {
  if (Width == 4) {
    float F;
    Stream.ReadBuffer(&F, 4);
    return F;
  }
  double D;
  Stream.ReadBuffer(&D, 8);
  return D;
}

void WriteNumber(TStream& Stream, std::int32_t Value, int Width) {
  if (Width == 2) {
    const auto V = static_cast<std::int16_t>(static_cast<std::uint16_t>(Value & 0xFFFF));
    Stream.WriteBuffer(&V, 2);
  } else {
    Stream.WriteBuffer(&Value, 4);
  }
}

std::int32_t ReadNumber(TStream& Stream, int Width) {
  if (Width == 2) {
    std::int16_t V;
    Stream.ReadBuffer(&V, 2);
    return V;
  }
  std::int32_t V;
  Stream.ReadBuffer(&V, 4);
  return V;
}
