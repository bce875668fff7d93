/*
 * Finds a program file's embedded version block by walking its ELF section headers, then answers
 * path lookups in a copy of that block held in memory. The file functions each open the file,
 * locate the section and check the block's signature and total size; a stream error ends as 0 or
 * false, like a file with no block. TVersionResource asks for the size, fetches the block and
 * looks up the fixed part, so its text methods can rely on a usable block. Those methods go back
 * through VerQueryValue, which needs no file and hands out views into the caller's bytes.
 */
#include "VerUtils.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>

#include "LittleEndian.h"
#include "ResText.h"
#include "Streams.h"
#include "VersionBlock.h"

namespace {

// Reads Count bytes at Offset, or fails when the file is shorter.
bool ReadAt(TStream& F, std::uint64_t Offset, void* Buffer, std::size_t Count) {
  // Offsets come from the file itself and may be huge; this check also keeps the conversion to a
  // signed position in range.
  if (Offset > static_cast<std::uint64_t>(F.Size())) return false;
  F.SetPosition(static_cast<std::int64_t>(Offset));
  return F.Read(Buffer, Count) == Count;
}

// Field access for both ELF classes and byte orders.
class TElfFields {
 public:
  // Both flags come from the ELF identification bytes, so one set of reads serves all four
  // layouts.
  TElfFields(bool Is64, bool BigEndian) : F64(Is64), FBig(BigEndian) {}
  bool Is64() const { return F64; }
  std::uint64_t Get(const std::uint8_t* P, int Size) const {
    std::uint64_t V = 0;
    // The index is mirrored for big-endian data so that the lowest byte is taken first: bytes 12
    // 34 (hex) give 0x34, then 0x12 << 8, making 0x1234.
    for (int i = 0; i < Size; ++i) V |= std::uint64_t(P[FBig ? Size - 1 - i : i]) << (8 * i);
    return V;
  }
  // Address-sized field: 8 bytes in 64-bit files, 4 in 32-bit ones.
  std::uint64_t Addr(const std::uint8_t* P) const { return Get(P, F64 ? 8 : 4); }

 private:
  bool F64, FBig;
};

struct TFileRange {
  std::uint64_t Offset = 0, Size = 0;
};

// The file range of the ELF section called Name; every offset and count is checked against
// the file's size before anything is allocated from it.
std::optional<TFileRange> FindElfSection(TStream& F, std::string_view Name) {
  std::uint8_t H[64];
  // 52 bytes is the whole 32-bit header and enough to learn the class; a 64-bit file is read again
  // below for its full 64.
  if (!ReadAt(F, 0, H, 52) || std::memcmp(H,
                                          "\x7f"
                                          "ELF",
                                          4) != 0)
    return std::nullopt;
  if ((H[4] != 1 && H[4] != 2) || (H[5] != 1 && H[5] != 2)) return std::nullopt;
  const TElfFields E(H[4] == 2, H[5] == 2);
  if (E.Is64() && !ReadAt(F, 0, H, 64)) return std::nullopt;
  const std::uint64_t FileSize = static_cast<std::uint64_t>(F.Size());
  const std::uint64_t ShOff = E.Is64() ? E.Get(H + 0x28, 8) : E.Get(H + 0x20, 4);
  const int At = E.Is64() ? 0x3A : 0x2E;  // e_shentsize, e_shnum, e_shstrndx follow each other
  const std::uint64_t EntSize = E.Get(H + At, 2);
  std::uint64_t Count = E.Get(H + At + 2, 2);
  std::uint64_t StrIndex = E.Get(H + At + 4, 2);
  const std::uint64_t MinEntSize = E.Is64() ? 64 : 40;
  // Room for one whole header is required here because section 0 may be read before the count is
  // known.
  if (ShOff == 0 || EntSize < MinEntSize || ShOff > FileSize || FileSize - ShOff < EntSize)
    return std::nullopt;

  // Offsets of the fields used, within one section header.
  const int OffField = E.Is64() ? 0x18 : 0x10, SizeField = E.Is64() ? 0x20 : 0x14,
            LinkField = E.Is64() ? 0x28 : 0x18;
  std::uint8_t S[64];
  // Loads one header into the shared buffer S, overwriting the one before, so fields must be taken
  // out before the next call. The file's own entry size sets the stride, but only the standard
  // part is read, which fits S even when entries are larger.
  auto Header = [&](std::uint64_t Index) {
    return ReadAt(F, ShOff + Index * EntSize, S, static_cast<std::size_t>(MinEntSize));
  };
  // Many sections: the real count and string-table index live in section 0.
  if (Count == 0 || StrIndex == 0xFFFF) {
    if (!Header(0)) return std::nullopt;
    if (Count == 0) Count = E.Addr(S + SizeField);
    if (StrIndex == 0xFFFF) StrIndex = E.Get(S + LinkField, 4);
  }
  // Dividing keeps Index * EntSize within the file for every later index, with no overflow. A
  // count still 0 is refused too, since any StrIndex is >= 0.
  if (Count > (FileSize - ShOff) / EntSize || StrIndex >= Count) return std::nullopt;

  if (!Header(StrIndex)) return std::nullopt;
  const std::uint64_t StrOff = E.Addr(S + OffField), StrSize = E.Addr(S + SizeField);
  if (StrOff > FileSize || StrSize > FileSize - StrOff) return std::nullopt;
  std::vector<char> Names(static_cast<std::size_t>(StrSize));
  if (!ReadAt(F, StrOff, Names.data(), Names.size())) return std::nullopt;

  // Section 0 is the reserved null entry, so the search starts at 1.
  for (std::uint64_t i = 1; i < Count; ++i) {
    if (!Header(i)) return std::nullopt;
    const std::uint64_t NameAt = E.Get(S, 4);
    if (NameAt >= Names.size()) continue;
    const char* N = Names.data() + NameAt;
    // The length is bounded by the rest of the table, so a last name without its terminating zero
    // cannot run past Names. Equal lengths are needed first: a longer name that merely starts with
    // Name does not match.
    if (strnlen(N, Names.size() - NameAt) != Name.size() ||
        Name.compare(0, Name.size(), N, Name.size()) != 0)
      continue;
    const std::uint32_t Type = static_cast<std::uint32_t>(E.Get(S + 4, 4));
    if (Type == 8) return std::nullopt;  // SHT_NOBITS: no bytes in the file
    TFileRange R{E.Addr(S + OffField), E.Addr(S + SizeField)};
    if (R.Offset > FileSize || R.Size > FileSize - R.Offset) return std::nullopt;
    return R;
  }
  return std::nullopt;
}

// Where the version block lies in the file, sized by its own header.
std::optional<TFileRange> LocateVersionBlock(TStream& F) {
  auto Section = FindElfSection(F, kvx::VersionSectionName);
  if (!Section || Section->Size < 16) return std::nullopt;
  std::uint8_t H[16];
  if (!ReadAt(F, Section->Offset, H, sizeof H)) return std::nullopt;
  if (std::memcmp(H, kvx::VersionBlockSignature.data(), 8) != 0) return std::nullopt;
  // The section may be larger than the block; the range returned covers only the block, whose
  // 16-byte header is the least it can hold.
  const std::uint32_t Total = LE32(H + 8);
  if (Total < 16 || Total > Section->Size) return std::nullopt;
  return TFileRange{Section->Offset, Total};
}

// Body's result type must have an empty value that means failure, because a stream error returns
// {}. Other exceptions pass through.
template <class Fn>
auto WithFile(const std::string& FileName, Fn Body) -> decltype(Body(std::declval<TStream&>())) {
  try {
    TFileStream F(FileName, TFileStream::fmOpenRead);
    return Body(F);
  } catch (const EStreamError&) {
    return {};
  }
}

// Folds ASCII letters only, so the result does not depend on the locale.
char AsciiUpper(char C) { return C >= 'a' && C <= 'z' ? static_cast<char>(C - 'a' + 'A') : C; }

bool SamePath(std::string_view A, const std::uint8_t* B, std::size_t BLength) {
  if (A.size() != BLength) return false;
  for (std::size_t i = 0; i < BLength; ++i)
    if (AsciiUpper(A[i]) != AsciiUpper(static_cast<char>(B[i]))) return false;
  return true;
}

}  // namespace

std::uint32_t GetFileVersionInfoSize(const std::string& FileName) {
  return WithFile(FileName, [](TStream& F) -> std::uint32_t {
    auto R = LocateVersionBlock(F);
    return R ? static_cast<std::uint32_t>(R->Size) : 0;
  });
}

bool GetFileVersionInfo(const std::string& FileName, std::uint32_t Size, std::uint8_t* Data) {
  return WithFile(FileName, [&](TStream& F) -> bool {
    auto R = LocateVersionBlock(F);
    // The file is opened afresh here, so the block is located again and must still have exactly
    // the size Data was allocated for.
    return R && R->Size == Size && ReadAt(F, R->Offset, Data, Size);
  });
}

bool VerQueryValue(std::span<const std::uint8_t> Block, std::string_view Path,
                   std::span<const std::uint8_t>& Value) {
  if (Block.size() < 16 || std::memcmp(Block.data(), kvx::VersionBlockSignature.data(), 8) != 0)
    return false;
  // Neither the buffer's end nor the block's stated size may be passed, so the smaller one limits
  // the walk.
  const std::uint64_t End = std::min<std::uint64_t>(Block.size(), LE32(Block.data() + 8));
  const std::uint32_t Count = LE32(Block.data() + 12);
  std::uint64_t Pos = 16;
  // Every entry takes at least 8 bytes, so a wrong count ends at the block's end.
  for (std::uint32_t i = 0; i < Count && Pos + 8 <= End; ++i) {
    const std::uint64_t PathLength = LE16(Block.data() + Pos);
    const std::uint64_t ValueLength = LE32(Block.data() + Pos + 4);
    const std::uint64_t PathAt = Pos + 8;
    // Path and value are both padded to 4 bytes. For the fixed part at Pos 16 with path length 1,
    // the path is at 24, the 20-byte value at 28 and the next entry at 48.
    const std::uint64_t ValueAt = PathAt + kvx::detail::Align4(PathLength);
    // Subtracting from End avoids a sum; since ValueAt lies past the padded path, this covers the
    // path bytes as well.
    if (ValueAt > End || ValueLength > End - ValueAt) return false;
    if (SamePath(Path, Block.data() + PathAt, PathLength)) {
      // The first matching entry wins, and an empty value still counts as found. The view lasts
      // only as long as Block's memory.
      Value = Block.subspan(ValueAt, ValueLength);
      return true;
    }
    Pos = ValueAt + kvx::detail::Align4(ValueLength);
  }
  return false;
}

std::string TranslationPath(std::span<const std::uint8_t> VersionInfo) {
  std::span<const std::uint8_t> T;
  if (!VerQueryValue(VersionInfo, "\\VarFileInfo\\Translation", T) || T.size() < 4) return "";
  char Buf[32];
  // Language 0x0409 with code page 0x04B0 gives "\StringFileInfo\040904B0".
  std::snprintf(Buf, sizeof Buf, "\\StringFileInfo\\%04X%04X", LE16(T.data()), LE16(T.data() + 2));
  return Buf;
}

std::string FormatStr(const std::string& Fmt, const std::string& Arg) {
  std::string R;
  bool Done = false;
  // Only Fmt is scanned, so percent signs inside Arg stay as they are. "%% %s %s" with "a" gives
  // "% a %s": a second "%s" or a lone "%" is copied unchanged.
  for (std::size_t i = 0; i < Fmt.size(); ++i) {
    if (Fmt[i] == '%' && i + 1 < Fmt.size()) {
      if (Fmt[i + 1] == '%') {
        R += '%', ++i;
        continue;
      }
      if (Fmt[i + 1] == 's' && !Done) {
        R += Arg, ++i, Done = true;
        continue;
      }
    }
    R += Fmt[i];
  }
  return R;
}

TVersionResource::TVersionResource(const std::string& FileName) {
  if (const std::uint32_t Size = GetFileVersionInfoSize(FileName)) {
    FVersionInfo.resize(Size);
    // Emptying the block after a failed read makes Init raise the same error as for a file without
    // one.
    if (!GetFileVersionInfo(FileName, Size, FVersionInfo.data())) FVersionInfo.clear();
  }
  Init(FileName);
}

TVersionResource::TVersionResource(std::vector<std::uint8_t> Block, const std::string& FileName)
    : FVersionInfo(std::move(Block)) {
  Init(FileName);
}

void TVersionResource::Init(const std::string& FileName) {
  std::span<const std::uint8_t> Fixed;
  if (FVersionInfo.empty() || !VerQueryValue(FVersionInfo, "\\", Fixed) ||
      Fixed.size() < kvx::FixedFileInfoSize) {
    FVersionInfo.clear();
    throw EVersionInfoError(
        FormatStr(ResourceTextDef(6608, "No version info found in %s."), FileName));
  }
  // Points into FVersionInfo, which must not be resized or replaced from here on. The size check
  // above makes words 0 to 4 readable.
  FFixedInfo = Fixed.data();
}

std::string TVersionResource::StringValue(const std::string& Name) const {
  std::span<const std::uint8_t> V;
  if (!VerQueryValue(FVersionInfo, TranslationPath(FVersionInfo) + "\\" + Name, V)) return "";
  const auto* Text = reinterpret_cast<const char*>(V.data());
  return std::string(Text, strnlen(Text, V.size()));
}

std::string TVersionResource::FileVersionText() const {
  std::string S = StringValue("FileVersion");
  return S.empty() ? FixedFileVersionText() : S;
}

// Index counts 32-bit words: 0 is the signature, 1 and 2 the file version, 3 and 4 the product
// version.
std::uint32_t TVersionResource::FixedWord(int Index) const { return LE32(FFixedInfo + 4 * Index); }

std::string TVersionResource::FixedFileVersionText() const {
  const std::uint32_t MS = FixedWord(1), LS = FixedWord(2);
  return std::to_string(MS >> 16) + "." + std::to_string(MS & 0xFFFF) + "." +
         std::to_string(LS >> 16) + "." + std::to_string(LS & 0xFFFF);
}
