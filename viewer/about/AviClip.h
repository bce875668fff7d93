// Reader for the simple clips an animation control plays: a RIFF AVI file holding one
// video stream (no sound) of uncompressed (8- or 24-bit) or RLE8-compressed frames.
// Anything else is refused with EAviError; the caller then shows no animation.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Baseobj.h"

class EAviError : public Exception {
  using Exception::Exception;
};

// The parsed clip: frame size, timing, palette and where each frame's data lies. It owns
// the file's bytes; frames are decoded by TAviFrameDecoder.
class TAviClip : public TBaseObject {
 public:
  // Clips are small logos; larger files or frames are refused rather than allocated.
  static constexpr std::int64_t MaxFileSize = 16 << 20;
  static constexpr int MaxDimension = 1024;
  // A frame may not have more pixels than this many times the file's size: run-length data
  // needs about one byte per 127 pixels, so a real clip stays far below it.
  static constexpr int MaxPixelsPerFileByte = 128;

  enum class TCoding { Rgb8, Rgb24, Rle8 };
  struct TFrameData {
    std::size_t Offset, Size;
  };

  // Parses Bytes; raises EAviError when they are not a playable clip.
  explicit TAviClip(std::vector<std::uint8_t> Bytes);
  // Reads and parses a file; raises EAviError for a missing, unreadable or unplayable file.
  static std::unique_ptr<TAviClip> FromFile(const std::string& FileName);
  const char* ClassName() const override { return "TAviClip"; }

  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  int FrameCount() const { return static_cast<int>(FFrames.size()); }
  // Display time of one frame.
  std::uint32_t MicroSecPerFrame() const { return FMicroSecPerFrame; }
  TCoding Coding() const { return FCoding; }
  bool BottomUp() const { return FBottomUp; }
  // 256 colours as 0xFFRRGGBB (entries the file does not give are black).
  const std::vector<std::uint32_t>& Palette() const { return FPalette; }
  const TFrameData& Frame(int Index) const { return FFrames.at(static_cast<std::size_t>(Index)); }
  const std::uint8_t* Bytes() const { return FBytes.data(); }

 private:
  void ParseHeaderList(std::size_t Begin, std::size_t End);
  void ParseStreamFormat(std::size_t Data, std::size_t Size);
  void ParseMovieList(std::size_t Begin, std::size_t End, bool InRecord);

  std::vector<std::uint8_t> FBytes;
  int FWidth = 0, FHeight = 0;
  bool FBottomUp = true;
  TCoding FCoding = TCoding::Rgb8;
  std::uint32_t FMicroSecPerFrame = 0;
  int FStreams = 0;
  std::vector<std::uint32_t> FPalette;
  std::vector<TFrameData> FFrames;
};

// Decodes a clip's frames in order onto one picture: run-length frames may change only
// part of it, so each frame builds on the one before.
class TAviFrameDecoder {
 public:
  explicit TAviFrameDecoder(const TAviClip& Clip);

  // Back to a blank picture; the next frame decoded is frame 0.
  void Restart();
  // Decodes frame NextFrame() and advances; raises EAviError for a damaged frame.
  void DecodeNext();
  int NextFrame() const { return FNext; }
  // The picture, top row first, as 0xAARRGGBB.
  const std::vector<std::uint32_t>& Pixels() const { return FPixels; }

 private:
  void DecodeRgb(const std::uint8_t* Data, std::size_t Size);
  void DecodeRle8(const std::uint8_t* Data, std::size_t Size);
  // Pixel (X, Row) with Row counted in the file's row order.
  void Put(int X, int Row, std::uint32_t Colour);

  const TAviClip& FClip;
  std::vector<std::uint32_t> FPixels;
  int FNext = 0;
};
