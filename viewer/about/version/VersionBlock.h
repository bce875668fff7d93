// The program's version information: a block of key/value strings and a four-part version,
// built at compile time into the executable's ".kvxversion" section and read back from the
// program file by TVersionResource (VerUtils.h).
//
// Block layout (little-endian, every item starting on a 4-byte boundary):
//   "KVXVINFO"                         8-byte signature
//   u32 TotalSize                      size of the whole block
//   u32 EntryCount
//   EntryCount entries of
//     u16 PathLength, u16 0, u32 ValueLength, Path bytes, padding, Value bytes, padding
// Values are found by path, as the version queries name them:
//   "\"                                  the fixed part, TFixedFileInfo's five u32 fields
//   "\VarFileInfo\Translation"           (language, code page) pairs of u16
//   "\StringFileInfo\LLLLCCCC\Key"        a string with its terminating zero, stored under
//                                        the first translation (upper-case hex digits)
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace kvx {

inline constexpr std::string_view VersionBlockSignature = "KVXVINFO";
inline constexpr std::uint32_t FixedInfoSignature = 0xFEEF04BD;
inline constexpr const char* VersionSectionName = ".kvxversion";

// The fixed part: the file and product versions, each as a most and least significant word.
struct TFixedFileInfo {
  std::uint32_t Signature;
  std::uint32_t FileVersionMS, FileVersionLS;
  std::uint32_t ProductVersionMS, ProductVersionLS;
};
inline constexpr std::size_t FixedFileInfoSize = 5 * 4;

struct TTranslation {
  std::uint16_t Language, CodePage;
};

struct TVersionString {
  std::string_view Key, Value;
};

struct TVersionValues {
  std::array<std::uint16_t, 4> FileVersion;
  std::array<std::uint16_t, 4> ProductVersion;
  std::span<const TTranslation> Translations;
  std::span<const TVersionString> Strings;
};

namespace detail {

constexpr std::size_t Align4(std::size_t N) { return (N + 3) & ~std::size_t(3); }

// "\StringFileInfo\" + 8 hex digits + "\" (or without digits when there is no translation).
constexpr std::size_t StringPathPrefixLength(const TVersionValues& V) {
  return 16 + (V.Translations.empty() ? 0 : 8) + 1;
}

constexpr std::size_t EntrySize(std::size_t PathLength, std::size_t ValueLength) {
  return 8 + Align4(PathLength) + Align4(ValueLength);
}

class TBlockWriter {
 public:
  constexpr explicit TBlockWriter(std::uint8_t* Out) : FOut(Out) {}
  constexpr void U8(std::uint8_t B) { FOut[FPos++] = B; }
  constexpr void U16(std::uint16_t W) {
    U8(static_cast<std::uint8_t>(W));
    U8(static_cast<std::uint8_t>(W >> 8));
  }
  constexpr void U32(std::uint32_t W) {
    U16(static_cast<std::uint16_t>(W));
    U16(static_cast<std::uint16_t>(W >> 16));
  }
  constexpr void Text(std::string_view S) {
    for (char C : S) U8(static_cast<std::uint8_t>(C));
  }
  constexpr void Pad() {
    while (FPos % 4 != 0) U8(0);
  }
  constexpr void Hex4(std::uint16_t W) {
    for (int Shift = 12; Shift >= 0; Shift -= 4)
      U8(static_cast<std::uint8_t>("0123456789ABCDEF"[(W >> Shift) & 15]));
  }
  constexpr std::size_t Position() const { return FPos; }

 private:
  std::uint8_t* FOut;
  std::size_t FPos = 0;
};

constexpr std::uint32_t High(const std::array<std::uint16_t, 4>& V) {
  return (std::uint32_t(V[0]) << 16) | V[1];
}
constexpr std::uint32_t Low(const std::array<std::uint16_t, 4>& V) {
  return (std::uint32_t(V[2]) << 16) | V[3];
}

}  // namespace detail

constexpr std::size_t VersionBlockSize(const TVersionValues& V) {
  using namespace detail;
  std::size_t N = 16 + EntrySize(1, FixedFileInfoSize);
  if (!V.Translations.empty()) N += EntrySize(24, 4 * V.Translations.size());
  for (const TVersionString& S : V.Strings)
    N += EntrySize(StringPathPrefixLength(V) + S.Key.size(), S.Value.size() + 1);
  return N;
}

// Writes the block into Out, which holds VersionBlockSize(V) bytes.
constexpr void WriteVersionBlock(const TVersionValues& V, std::uint8_t* Out) {
  using namespace detail;
  TBlockWriter W(Out);
  W.Text(VersionBlockSignature);
  W.U32(static_cast<std::uint32_t>(VersionBlockSize(V)));
  W.U32(static_cast<std::uint32_t>(1 + (V.Translations.empty() ? 0 : 1) + V.Strings.size()));

  W.U16(1), W.U16(0), W.U32(FixedFileInfoSize);
  W.Text("\\"), W.Pad();
  W.U32(FixedInfoSignature);
  W.U32(High(V.FileVersion)), W.U32(Low(V.FileVersion));
  W.U32(High(V.ProductVersion)), W.U32(Low(V.ProductVersion));

  if (!V.Translations.empty()) {
    W.U16(24), W.U16(0), W.U32(static_cast<std::uint32_t>(4 * V.Translations.size()));
    W.Text("\\VarFileInfo\\Translation");
    for (const TTranslation& T : V.Translations) W.U16(T.Language), W.U16(T.CodePage);
  }
  for (const TVersionString& S : V.Strings) {
    W.U16(static_cast<std::uint16_t>(StringPathPrefixLength(V) + S.Key.size())), W.U16(0);
    W.U32(static_cast<std::uint32_t>(S.Value.size() + 1));
    W.Text("\\StringFileInfo\\");
    if (!V.Translations.empty())
      W.Hex4(V.Translations[0].Language), W.Hex4(V.Translations[0].CodePage);
    W.Text("\\"), W.Text(S.Key), W.Pad();
    W.Text(S.Value), W.U8(0), W.Pad();
  }
}

// The block as a compile-time constant, for the section of the executable.
template <std::size_t N>
constexpr std::array<std::uint8_t, N> EncodeVersionBlock(const TVersionValues& V) {
  std::array<std::uint8_t, N> A{};
  WriteVersionBlock(V, A.data());
  return A;
}

// The block at run time (tests build blocks of their own).
inline std::vector<std::uint8_t> EncodeVersionBlock(const TVersionValues& V) {
  std::vector<std::uint8_t> B(VersionBlockSize(V));
  WriteVersionBlock(V, B.data());
  return B;
}

}  // namespace kvx
