/*
 * Reads a silent AVI clip held in memory and decodes its frames to 32-bit pixels. TAviClip walks
 * the nested chunks once, checks sizes and format, and records where each frame's data lies
 * without copying it. TAviFrameDecoder then works through those frames in order on one picture
 * that it keeps between calls, since a frame may change only part of the one before. Clips or
 * frames that cannot be handled raise EAviError.
 */
#include "AviClip.h"

#include <cstring>

#include "LittleEndian.h"
#include "Streams.h"

namespace {

// P must have four readable bytes; callers check the size first.
bool IsId(const std::uint8_t* P, const char* Id) { return std::memcmp(P, Id, 4) == 0; }

[[noreturn]] void Fail(const std::string& Why) { throw EAviError("Not a playable clip: " + Why); }

// Visits the chunks between Begin and End: Visit(id, data offset, data size). A chunk that
// claims more bytes than its parent holds makes the file broken.
template <class Fn>
void ForEachChunk(const std::vector<std::uint8_t>& B, std::size_t Begin, std::size_t End,
                  Fn Visit) {
  // Begin must not exceed End, because the remaining length is computed unsigned. A chunk at 12
  // with 5 data bytes has its data at 20 and the next chunk at 26. If End is 25, the padding is
  // absent and the break below stops the subtraction from wrapping. A remainder under 8 bytes is
  // ignored.
  std::size_t Pos = Begin;
  while (End - Pos >= 8) {
    const std::size_t Size = LE32(&B[Pos + 4]);
    const std::size_t Data = Pos + 8;
    if (Size > End - Data) Fail("chunk beyond its end");
    Visit(&B[Pos], Data, Size);
    Pos = Data + Size + (Size & 1);  // chunks are padded to even sizes
    if (Pos > End) break;
  }
}

constexpr std::uint32_t BiRgb = 0, BiRle8 = 1;

}  // namespace

TAviClip::TAviClip(std::vector<std::uint8_t> Bytes) : FBytes(std::move(Bytes)) {
  const auto& B = FBytes;
  if (B.size() < 12 || !IsId(&B[0], "RIFF") || !IsId(&B[8], "AVI ")) Fail("no RIFF AVI header");
  const std::size_t RiffSize = LE32(&B[4]);
  // The RIFF size counts from offset 8 and includes the four bytes "AVI ". A file of 1000 bytes
  // can therefore claim at most 992, and bytes beyond the claimed size are not parsed.
  if (RiffSize < 4 || RiffSize > B.size() - 8) Fail("file shorter than its RIFF size");
  bool HaveHeader = false;
  ForEachChunk(B, 12, 8 + RiffSize,
               [&](const std::uint8_t* Id, std::size_t Data, std::size_t Size) {
                 if (!IsId(Id, "LIST") || Size < 4) return;
                 if (IsId(&B[Data], "hdrl")) {
                   ParseHeaderList(Data + 4, Data + Size);
                   HaveHeader = true;
                 } else if (IsId(&B[Data], "movi")) {
                   if (!HaveHeader) Fail("frames before the header");
                   ParseMovieList(Data + 4, Data + Size, false);
                 }
               });
  if (!HaveHeader || FStreams == 0) Fail("no video stream");
  if (FFrames.empty()) Fail("no frames");
}

std::unique_ptr<TAviClip> TAviClip::FromFile(const std::string& FileName) {
  std::vector<std::uint8_t> Bytes;
  try {
    TFileStream F(FileName, TFileStream::fmOpenRead);
    const std::int64_t Size = F.Size();
    // Tested before the buffer is allocated, so an oversized file costs no memory.
    if (Size < 0 || Size > MaxFileSize) Fail("file too large");
    Bytes.resize(static_cast<std::size_t>(Size));
    F.ReadBuffer(Bytes.data(), Bytes.size());
  } catch (const EStreamError& E) {
    // Stream errors change type here, so callers need to handle only EAviError for a clip that
    // will not open.
    throw EAviError(E.what());
  }
  return std::make_unique<TAviClip>(std::move(Bytes));
}

// Takes the frame time from the main header and the picture format from the single video stream.
// The stream's scale and rate are kept as a substitute for a missing frame time.
void TAviClip::ParseHeaderList(std::size_t Begin, std::size_t End) {
  const auto& B = FBytes;
  std::uint32_t Scale = 0, Rate = 0;
  ForEachChunk(B, Begin, End, [&](const std::uint8_t* Id, std::size_t Data, std::size_t Size) {
    if (IsId(Id, "avih")) {
      if (Size < 56) Fail("short main header");
      FMicroSecPerFrame = LE32(&B[Data]);
      return;
    }
    if (!IsId(Id, "LIST") || Size < 4 || !IsId(&B[Data], "strl")) return;
    // Set by the stream header and starting anew for each stream list, so a format chunk that
    // comes first is refused.
    bool Video = false;
    ForEachChunk(B, Data + 4, Data + Size,
                 [&](const std::uint8_t* SId, std::size_t SData, std::size_t SSize) {
                   if (IsId(SId, "strh")) {
                     if (SSize < 36) Fail("short stream header");
                     // The control plays silent clips with one video stream only.
                     if (!IsId(&B[SData], "vids")) Fail("a stream that is not video");
                     if (++FStreams > 1) Fail("more than one stream");
                     Scale = LE32(&B[SData + 20]);
                     Rate = LE32(&B[SData + 24]);
                     Video = true;
                   } else if (IsId(SId, "strf")) {
                     if (!Video) Fail("stream format before its header");
                     ParseStreamFormat(SData, SSize);
                   }
                 });
    // A parsed format has a width of at least 1, so 0 means that none was found.
    if (Video && FWidth == 0) Fail("video stream without format");
  });
  // Scale over rate is the seconds per frame: 1001 and 30000 give 33366 microseconds. The 64-bit
  // constant keeps the product from overflowing 32 bits.
  if (FMicroSecPerFrame == 0 && Rate != 0)
    FMicroSecPerFrame = static_cast<std::uint32_t>(1000000ull * Scale / Rate);
  if (FMicroSecPerFrame == 0) FMicroSecPerFrame = 66667;  // 15 frames a second
}

void TAviClip::ParseStreamFormat(std::size_t Data, std::size_t Size) {
  const std::uint8_t* F = &FBytes[Data];
  if (Size < 40) Fail("short bitmap header");
  const std::uint32_t HeaderSize = LE32(F);
  const auto Width = static_cast<std::int32_t>(LE32(F + 4));
  const auto Height = static_cast<std::int32_t>(LE32(F + 8));
  const int BitCount = LE16(F + 14);
  const std::uint32_t Compression = LE32(F + 16);
  const std::uint32_t ColoursUsed = LE32(F + 32);
  // Also guarantees that Size - HeaderSize, used for the palette below, cannot wrap.
  if (HeaderSize < 40 || HeaderSize > Size) Fail("bad bitmap header size");
  if (Compression == BiRle8 && BitCount == 8)
    FCoding = TCoding::Rle8;
  else if (Compression == BiRgb && BitCount == 8)
    FCoding = TCoding::Rgb8;
  else if (Compression == BiRgb && BitCount == 24)
    FCoding = TCoding::Rgb24;
  else
    Fail("unsupported frame coding");
  // Top-down frames (negative height) exist only uncompressed.
  FBottomUp = Height > 0;
  if (Height < 0 && FCoding == TCoding::Rle8) Fail("top-down run-length frames");
  // Widened before negating, because the most negative 32-bit height has no positive counterpart
  // in 32 bits.
  const std::int64_t H = Height < 0 ? -std::int64_t(Height) : Height;
  if (Width < 1 || Width > MaxDimension || H < 1 || H > MaxDimension) Fail("bad frame size");
  // Ties the picture buffer to the file's length, so a tiny file cannot demand a huge one.
  if (std::int64_t(Width) * H > MaxPixelsPerFileByte * static_cast<std::int64_t>(FBytes.size()))
    Fail("frame size out of proportion to the file");
  FWidth = Width;
  FHeight = static_cast<int>(H);

  // All 256 entries exist whatever the file supplies, so any index byte is valid. With 16 colours
  // given, entries 16 to 255 stay opaque black.
  FPalette.assign(256, 0xFF000000u);
  if (BitCount == 8) {
    const std::size_t Colours = ColoursUsed == 0 ? 256 : ColoursUsed;
    if (Colours > 256 || Colours * 4 > Size - HeaderSize) Fail("palette missing");
    for (std::size_t i = 0; i < Colours; ++i) {
      const std::uint8_t* Q = F + HeaderSize + 4 * i;  // blue, green, red, reserved
      // Stored bytes 10 20 30 00 in hex become 0xFF302010; the reserved byte is ignored and alpha
      // is full.
      FPalette[i] = 0xFF000000u | std::uint32_t(Q[2]) << 16 | std::uint32_t(Q[1]) << 8 | Q[0];
    }
  }
}

// Collects frames in file order. InRecord stops a "rec " list inside another from being entered,
// which limits the recursion to one level.
void TAviClip::ParseMovieList(std::size_t Begin, std::size_t End, bool InRecord) {
  const auto& B = FBytes;
  ForEachChunk(B, Begin, End, [&](const std::uint8_t* Id, std::size_t Data, std::size_t Size) {
    if (IsId(Id, "LIST")) {
      // Frames may be grouped in "rec " lists, one level deep.
      if (!InRecord && Size >= 4 && IsId(&B[Data], "rec "))
        ParseMovieList(Data + 4, Data + Size, true);
      return;
    }
    // Only stream 00 is of interest, as the header allows just one. "00db" and "00dc" are frames,
    // including empty ones; "00pc" is refused because the palette is read once, from the format.
    if (Id[0] != '0' || Id[1] != '0') return;
    if ((Id[2] == 'd' && Id[3] == 'b') || (Id[2] == 'd' && Id[3] == 'c'))
      FFrames.push_back({Data, Size});
    else if (Id[2] == 'p' && Id[3] == 'c')
      Fail("palette changes");
  });
}

TAviFrameDecoder::TAviFrameDecoder(const TAviClip& Clip) : FClip(Clip) { Restart(); }

// Frames build on the picture left by earlier ones, so going back means starting over from a blank
// picture. With a palette, blank is its entry 0.
void TAviFrameDecoder::Restart() {
  const std::uint32_t Blank =
      FClip.Coding() == TAviClip::TCoding::Rgb24 ? 0xFF000000u : FClip.Palette()[0];
  FPixels.assign(static_cast<std::size_t>(FClip.Width()) * FClip.Height(), Blank);
  FNext = 0;
}

void TAviFrameDecoder::Put(int X, int Row, std::uint32_t Colour) {
  const int Y = FClip.BottomUp() ? FClip.Height() - 1 - Row : Row;
  FPixels[static_cast<std::size_t>(Y) * FClip.Width() + X] = Colour;
}

void TAviFrameDecoder::DecodeNext() {
  if (FNext >= FClip.FrameCount()) Restart();
  // The position advances before decoding, so after the first frame it is 1, which is that frame's
  // number counted from 1.
  const TAviClip::TFrameData& F = FClip.Frame(FNext++);
  // An empty chunk repeats the previous frame.
  if (F.Size == 0) return;
  if (FClip.Coding() == TAviClip::TCoding::Rle8)
    DecodeRle8(FClip.Bytes() + F.Offset, F.Size);
  else
    DecodeRgb(FClip.Bytes() + F.Offset, F.Size);
}

void TAviFrameDecoder::DecodeRgb(const std::uint8_t* Data, std::size_t Size) {
  const bool Rgb24 = FClip.Coding() == TAviClip::TCoding::Rgb24;
  const int W = FClip.Width(), H = FClip.Height();
  // Rows are padded to four bytes.
  const std::size_t Stride = ((static_cast<std::size_t>(W) * (Rgb24 ? 24 : 8) + 31) / 32) * 4;
  // One test covers all rows, so the loops below need none of their own.
  if (Size < Stride * H) throw EAviError("Not a playable clip: short frame");
  for (int Row = 0; Row < H; ++Row) {
    const std::uint8_t* P = Data + Stride * Row;
    for (int X = 0; X < W; ++X) {
      if (Rgb24) {
        const std::uint8_t* Q = P + 3 * X;  // blue, green, red
        Put(X, Row, 0xFF000000u | std::uint32_t(Q[2]) << 16 | std::uint32_t(Q[1]) << 8 | Q[0]);
      } else {
        Put(X, Row, FClip.Palette()[P[X]]);
      }
    }
  }
}

// Run-length frames: (count, index) runs, and escapes after a zero count: 0 end of line,
// 1 end of frame, 2 move right and up by the next two bytes, 3..255 that many literal
// indices padded to an even length. Pixels beyond the right edge are dropped; data that
// ends without an end-of-frame ends the frame.
void TAviFrameDecoder::DecodeRle8(const std::uint8_t* Data, std::size_t Size) {
  const int W = FClip.Width(), H = FClip.Height();
  const auto& Pal = FClip.Palette();
  int X = 0, Row = 0;
  std::size_t i = 0;
  // Needs a full pair of bytes and a row inside the frame; moving past the last row simply ends
  // the frame.
  while (i + 2 <= Size && Row < H) {
    const int Count = Data[i], Value = Data[i + 1];
    i += 2;
    if (Count > 0) {
      for (int k = 0; k < Count && X < W; ++k) Put(X++, Row, Pal[Value]);
      continue;
    }
    if (Value == 0) {
      X = 0, ++Row;
    } else if (Value == 1) {
      return;
    } else if (Value == 2) {
      if (i + 2 > Size) throw EAviError("Not a playable clip: cut run-length delta");
      // X may pass the right edge here. Pixels are then dropped until an end of line sets it back
      // to 0.
      X += Data[i], Row += Data[i + 1];
      i += 2;
    } else {
      // i never exceeds Size at this point, so the subtraction cannot wrap.
      if (Size - i < static_cast<std::size_t>(Value))
        throw EAviError("Not a playable clip: cut run-length data");
      for (int k = 0; k < Value; ++k)
        if (X < W) Put(X++, Row, Pal[Data[i + k]]);
      // Skips the literals and their padding: 3 indices take 4 bytes. If the padding is missing at
      // the very end, i passes Size by one and the loop condition ends the frame.
      i += Value + (Value & 1);
    }
  }
}
