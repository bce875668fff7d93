#include <gtest/gtest.h>

#include "AviClip.h"
#include "AviWriter.h"
#include "TempDir.h"

namespace {

constexpr std::uint32_t K = 0xFF000000, R = 0xFFFF0000, G = 0xFF00FF00, B = 0xFF0000FF;

std::vector<std::uint32_t> DecodeAll(const TTestClip& C, int Frames) {
  TAviClip Clip(BuildAvi(C));
  TAviFrameDecoder D(Clip);
  for (int i = 0; i < Frames; ++i) D.DecodeNext();
  return D.Pixels();
}

TTestClip Rle(int W, int H, std::vector<std::vector<std::uint8_t>> Frames) {
  TTestClip C;
  C.Width = W, C.Height = H, C.Compression = 1, C.Frames = std::move(Frames);
  return C;
}

}  // namespace

TEST(AviClip, UncompressedFramesArePaddedRowsBottomUp) {
  TTestClip C;
  C.Width = 3, C.Height = 2;
  C.Frames = {Rgb8Frame(3, {{1, 2, 3}, {0, 1, 2}})};
  TAviClip Clip(BuildAvi(C));
  EXPECT_EQ(Clip.Width(), 3);
  EXPECT_EQ(Clip.Height(), 2);
  EXPECT_EQ(Clip.FrameCount(), 1);
  EXPECT_EQ(Clip.MicroSecPerFrame(), 1000u);
  EXPECT_EQ(DecodeAll(C, 1), (std::vector<std::uint32_t>{R, G, B, K, R, G}));

  // 24-bit frames stored top-down (negative height), blue-green-red, rows padded.
  TTestClip T;
  T.Width = 1, T.Height = -2, T.BitCount = 24, T.Palette.clear();
  T.Frames = {{0x30, 0x20, 0x10, 0xEE, 0x03, 0x02, 0x01, 0xEE}};
  EXPECT_EQ(DecodeAll(T, 1), (std::vector<std::uint32_t>{0xFF102030, 0xFF010203}));
}

TEST(AviClip, RunLengthFramesAndTheirEscapes) {
  // Rows bottom-up. Row 0: a run of 2 red, a run of 5 green cut at the edge (width 4).
  // Row 1: absolute run of 3 indices (padded to even), end of line.
  // Row 2: delta right 1 and up 1 into row 3, a run of 1 blue, end of frame.
  const std::vector<std::uint8_t> F0 = {2, 1, 5, 2, 0, 0,        //
                                        0, 3, 3, 2, 1, 0, 0, 0,  //
                                        0, 2, 1, 1, 1, 3, 0, 1};
  const auto P = DecodeAll(Rle(4, 4, {F0}), 1);
  // Top row first; untouched pixels keep palette entry 0 (black).
  EXPECT_EQ(P, (std::vector<std::uint32_t>{K, B, K, K,  //
                                           K, K, K, K,  //
                                           B, G, R, K,  //
                                           R, R, G, G}));
}

TEST(AviClip, DeltaFramesBuildOnThePreviousOneAndPlayLoops) {
  const std::vector<std::uint8_t> Key = {2, 1, 0, 0, 2, 1, 0, 1};  // all red
  const std::vector<std::uint8_t> Dot = {0, 2, 1, 0, 1, 3, 0, 1};  // one blue pixel
  TTestClip C = Rle(2, 2, {Key, Dot, {}});
  TAviClip Clip(BuildAvi(C));
  TAviFrameDecoder D(Clip);
  D.DecodeNext();
  EXPECT_EQ(D.Pixels(), (std::vector<std::uint32_t>{R, R, R, R}));
  D.DecodeNext();
  EXPECT_EQ(D.Pixels(), (std::vector<std::uint32_t>{R, R, R, B}));
  D.DecodeNext();  // an empty chunk repeats the frame
  EXPECT_EQ(D.Pixels(), (std::vector<std::uint32_t>{R, R, R, B}));
  EXPECT_EQ(D.NextFrame(), 3);
  D.DecodeNext();  // past the end: frame 0 again on a blank picture
  EXPECT_EQ(D.NextFrame(), 1);
  EXPECT_EQ(D.Pixels(), (std::vector<std::uint32_t>{R, R, R, R}));
}

TEST(AviClip, FrameTimeFallsBackToTheStreamRate) {
  TTestClip C = Rle(1, 1, {{1, 1, 0, 1}});
  C.MicroSecPerFrame = 0, C.Scale = 1, C.Rate = 10;
  EXPECT_EQ(TAviClip(BuildAvi(C)).MicroSecPerFrame(), 100000u);
}

// Anything but a silent clip of uncompressed or RLE8 frames, whole, is refused.
TEST(AviClip, UnplayableClipsAreRefused) {
  auto Base = [] { return Rle(2, 2, {{2, 1, 0, 0, 2, 1, 0, 1}}); };
  struct TCase {
    const char* Name;
    void (*Change)(TTestClip&);
  };
  const TCase Cases[] = {
      {"other codec", [](TTestClip& C) { C.Compression = 0x64697663; }},
      {"RLE4", [](TTestClip& C) { C.Compression = 2, C.BitCount = 4; }},
      {"16-bit", [](TTestClip& C) { C.Compression = 0, C.BitCount = 16; }},
      {"sound", [](TTestClip& C) { C.StreamType = "auds"; }},
      {"second stream", [](TTestClip& C) { C.SecondStream = true; }},
      {"no frames", [](TTestClip& C) { C.Frames.clear(); }},
      {"palette change", [](TTestClip& C) { C.PaletteChange = true; }},
      {"zero width", [](TTestClip& C) { C.Width = 0; }},
      {"huge", [](TTestClip& C) { C.Width = 100000, C.Height = 100000; }},
      {"out of proportion", [](TTestClip& C) { C.Width = 1000, C.Height = 1000; }},
      {"top-down RLE", [](TTestClip& C) { C.Height = -2; }},
      {"palette too big", [](TTestClip& C) { C.Palette.resize(257); }},
  };
  for (const TCase& Case : Cases) {
    TTestClip C = Base();
    Case.Change(C);
    EXPECT_THROW(TAviClip{BuildAvi(C)}, EAviError) << Case.Name;
  }
  // Truncated anywhere, or not an AVI file at all.
  const std::vector<std::uint8_t> Good = BuildAvi(Base());
  for (std::size_t Cut = 0; Cut < Good.size(); ++Cut)
    EXPECT_THROW(TAviClip({Good.begin(), Good.begin() + static_cast<std::ptrdiff_t>(Cut)}),
                 EAviError)
        << Cut;
  std::vector<std::uint8_t> Wave = Good;
  std::copy_n("WAVE", 4, Wave.begin() + 8);
  EXPECT_THROW(TAviClip{Wave}, EAviError);
  EXPECT_THROW(TAviClip::FromFile("/nonexistent/Klogo.avi"), EAviError);
}

TEST(AviClip, DamagedFramesFailWhenDecoded) {
  TTestClip Short;
  Short.Width = 4, Short.Height = 2, Short.Frames = {{1, 2, 3, 0}};  // one row of two
  TTestClip CutLiteral = Rle(4, 1, {{0, 4, 1, 2}});                  // 4 literals, 2 given
  TTestClip CutDelta = Rle(4, 2, {{0, 2, 1}});
  for (const TTestClip& C : {Short, CutLiteral, CutDelta}) {
    TAviClip Clip(BuildAvi(C));
    TAviFrameDecoder D(Clip);
    EXPECT_THROW(D.DecodeNext(), EAviError);
  }
  // Data that stops without an end-of-frame simply ends the frame; a delta off the
  // picture ends it too.
  EXPECT_EQ(DecodeAll(Rle(2, 1, {{1, 1}}), 1), (std::vector<std::uint32_t>{R, K}));
  EXPECT_EQ(DecodeAll(Rle(2, 1, {{0, 2, 9, 9, 1, 2}}), 1), (std::vector<std::uint32_t>{K, K}));
}

TEST(AviClip, ReadsFiles) {
  TTempDir Dir;
  WriteFileBytes(Dir.File("Klogo.avi"), BuildAvi(Rle(2, 2, {{2, 1, 0, 0, 2, 1, 0, 1}})));
  EXPECT_EQ(TAviClip::FromFile(Dir.File("Klogo.avi"))->FrameCount(), 1);
}
