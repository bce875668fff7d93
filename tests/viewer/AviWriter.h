// Writes tiny AVI clips for the tests: one video stream and its frame chunks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Describes a clip for BuildAvi, which writes the values without checking them, so a test can
// spoil a single field to get an unplayable file. Frames holds the raw chunk bytes, already
// encoded to suit Compression and BitCount, and starts out empty.
struct TTestClip {
  int Width = 2, Height = 2;  // a negative height stores rows top-down
  int BitCount = 8;
  std::uint32_t Compression = 0;  // 0 uncompressed, 1 RLE8
  // Colours are 0xRRGGBB: black, red, green and blue. Clips of 24 bits clear the list.
  std::vector<std::uint32_t> Palette{0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
  // With 0 here the frame time has to come from Rate / Scale: 10 / 1 gives 100000 microseconds.
  std::uint32_t MicroSecPerFrame = 1000;
  std::uint32_t Scale = 1, Rate = 15;
  std::vector<std::vector<std::uint8_t>> Frames;
  std::string StreamType = "vids";
  bool SecondStream = false;
  bool PaletteChange = false;
};

namespace avi {

// Lowest byte first, as RIFF files want it: 40 becomes 28 00 00 00 in hex.
inline void Put32(std::vector<std::uint8_t>& B, std::uint32_t V) {
  for (int i = 0; i < 4; ++i) B.push_back(static_cast<std::uint8_t>(V >> (8 * i)));
}
inline void Put16(std::vector<std::uint8_t>& B, std::uint16_t V) {
  B.push_back(static_cast<std::uint8_t>(V));
  B.push_back(static_cast<std::uint8_t>(V >> 8));
}
// A byte at a time: GCC 12 misreads a range insert into an empty vector as an overflow
// when built for the thread sanitizer.
inline void PutId(std::vector<std::uint8_t>& B, const char* Id) {
  // Takes exactly four characters and no terminator, so shorter names need blanks, as in "AVI ".
  for (int i = 0; i < 4; ++i) B.push_back(static_cast<std::uint8_t>(Id[i]));
}

// The size field counts neither the eight header bytes nor the padding: three data bytes give a
// size of 3 but a chunk of 12 bytes. The zero byte keeps the next chunk on an even offset.
inline std::vector<std::uint8_t> Chunk(const char* Id, const std::vector<std::uint8_t>& Data) {
  std::vector<std::uint8_t> B;
  PutId(B, Id);
  Put32(B, static_cast<std::uint32_t>(Data.size()));
  B.insert(B.end(), Data.begin(), Data.end());
  if (Data.size() & 1) B.push_back(0);
  return B;
}

// The type is part of the data, so the list's size is four more than its content.
inline std::vector<std::uint8_t> List(const char* Type, const std::vector<std::uint8_t>& Content) {
  std::vector<std::uint8_t> Data;
  PutId(Data, Type);
  Data.insert(Data.end(), Content.begin(), Content.end());
  return Chunk("LIST", Data);
}

inline void Append(std::vector<std::uint8_t>& B, const std::vector<std::uint8_t>& More) {
  B.insert(B.end(), More.begin(), More.end());
}

// Type is passed apart from C so that BuildAvi can add a second stream of type "auds" from the
// same clip.
inline std::vector<std::uint8_t> StreamList(const TTestClip& C, const std::string& Type) {
  std::vector<std::uint8_t> Strh;
  PutId(Strh, Type.c_str());
  PutId(Strh, C.Compression == 1 ? "mrle" : "DIB ");
  for (int i = 0; i < 3; ++i) Put32(Strh, 0);  // flags, priority+language, initial frames
  Put32(Strh, C.Scale);
  Put32(Strh, C.Rate);
  Put32(Strh, 0);  // start
  // The fields so far take 36 bytes; zeros fill the header up to 56.
  Put32(Strh, static_cast<std::uint32_t>(C.Frames.size()));
  while (Strh.size() < 56) Strh.push_back(0);

  std::vector<std::uint8_t> Strf;
  Put32(Strf, 40);
  Put32(Strf, static_cast<std::uint32_t>(C.Width));
  // A negative height keeps its sign in two's complement: -2 is stored as FE FF FF FF.
  Put32(Strf, static_cast<std::uint32_t>(C.Height));
  Put16(Strf, 1);
  Put16(Strf, static_cast<std::uint16_t>(C.BitCount));
  Put32(Strf, C.Compression);
  for (int i = 0; i < 3; ++i) Put32(Strf, 0);  // image size, resolution
  Put32(Strf, static_cast<std::uint32_t>(C.Palette.size()));
  Put32(Strf, 0);
  for (std::uint32_t Colour : C.Palette) {
    // Stored blue, green, red and a zero byte, the reverse of how the number reads.
    Strf.push_back(static_cast<std::uint8_t>(Colour));
    Strf.push_back(static_cast<std::uint8_t>(Colour >> 8));
    Strf.push_back(static_cast<std::uint8_t>(Colour >> 16));
    Strf.push_back(0);
  }
  std::vector<std::uint8_t> Content = Chunk("strh", Strh);
  Append(Content, Chunk("strf", Strf));
  return List("strl", Content);
}

}  // namespace avi

// Works from the inside out, because each chunk's size must be known before its header is written:
// stream lists go into hdrl, frames into movi, and both into the RIFF chunk.
inline std::vector<std::uint8_t> BuildAvi(const TTestClip& C) {
  using namespace avi;
  std::vector<std::uint8_t> Avih;
  Put32(Avih, C.MicroSecPerFrame);
  for (int i = 0; i < 3; ++i) Put32(Avih, 0);
  Put32(Avih, static_cast<std::uint32_t>(C.Frames.size()));
  Put32(Avih, 0);
  Put32(Avih, C.SecondStream ? 2 : 1);
  Put32(Avih, 0);
  Put32(Avih, static_cast<std::uint32_t>(C.Width));
  // The main header gets the height without its sign; the stream format alone tells that rows run
  // top-down.
  Put32(Avih, static_cast<std::uint32_t>(C.Height < 0 ? -C.Height : C.Height));
  while (Avih.size() < 56) Avih.push_back(0);

  std::vector<std::uint8_t> Hdrl = Chunk("avih", Avih);
  Append(Hdrl, StreamList(C, C.StreamType));
  if (C.SecondStream) Append(Hdrl, StreamList(C, "auds"));

  std::vector<std::uint8_t> Movi;
  // Comes ahead of the frames and is not counted in the frame totals of the headers.
  if (C.PaletteChange) Append(Movi, Chunk("00pc", {0, 1, 0, 0, 1, 2, 3, 0}));
  for (const auto& F : C.Frames) Append(Movi, Chunk(C.Compression == 1 ? "00dc" : "00db", F));

  std::vector<std::uint8_t> Body;
  PutId(Body, "AVI ");
  Append(Body, List("hdrl", Hdrl));
  Append(Body, List("movi", Movi));
  Append(Body, Chunk("JUNK", {1, 2, 3}));
  return Chunk("RIFF", Body);
}

// An uncompressed 8-bit frame from palette indices given top row first; rows are stored
// bottom-up and padded to four bytes.
inline std::vector<std::uint8_t> Rgb8Frame(int Width,
                                           const std::vector<std::vector<std::uint8_t>>& TopDown) {
  // Rounds up to a multiple of four: width 3 gives 4, width 5 gives 8.
  const std::size_t Stride = (static_cast<std::size_t>(Width) + 3) / 4 * 4;
  std::vector<std::uint8_t> F;
  for (auto Row = TopDown.rbegin(); Row != TopDown.rend(); ++Row) {
    std::vector<std::uint8_t> R = *Row;
    // The filler lies outside the four default colours, so padding read as pixels would not pass
    // for black. The rows {1, 2, 3} and {0, 1, 2} become 00 01 02 EE 01 02 03 EE.
    R.resize(Stride, 0xEE);
    F.insert(F.end(), R.begin(), R.end());
  }
  return F;
}
