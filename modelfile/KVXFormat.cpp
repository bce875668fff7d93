/*
 * Moves single reals and numbers between a stream and a small local buffer, leaving conversion to
 * the in-memory codecs, and examines the header's text fields.
 */
#include "KVXFormat.h"

#include <cstring>

namespace kvx {
std::string HeaderName(const TKVXFileHeader& H) {
  const char* N = H.DTMModelInternalName;
  const void* Zero = std::memchr(N, 0, NameSize);
  // A name filling all 32 bytes has no terminator, so the length is passed explicitly.
  return std::string(N, Zero ? static_cast<const char*>(Zero) - N : NameSize);
}

bool SignatureMatches(const TKVXFileHeader& H) {
  // The 17th byte compared is the zero, so a longer text beginning the same way fails.
  return std::memcmp(H.FileSignature, Signature, SignatureCheckedBytes) == 0;
}
}  // namespace kvx

void WriteReal(TStream& Stream, int Width, double Value) {
  std::uint8_t B[8];
  Stream.WriteBuffer(B, static_cast<size_t>(kvx::EncodeReal(B, Width, Value)));
}

double ReadReal(TStream& Stream, int Width) {
  std::uint8_t B[8];
  // Any width but 4, even 0, reads 8 bytes, as DecodeReal expects.
  Stream.ReadBuffer(B, static_cast<size_t>(kvx::RealBytes(Width)));
  return kvx::DecodeReal(B, Width);
}

void WriteNumber(TStream& Stream, std::int32_t Value, int Width) {
  std::uint8_t B[4];
  // At width 2, 40000 is stored as 0x9C40, which ReadNumber returns as -25536.
  Stream.WriteBuffer(B, static_cast<size_t>(kvx::EncodeNumber(B, Width, Value)));
}

std::int32_t ReadNumber(TStream& Stream, int Width) {
  std::uint8_t B[4];
  Stream.ReadBuffer(B, static_cast<size_t>(kvx::NumberBytes(Width)));
  return kvx::DecodeNumber(B, Width);
}
