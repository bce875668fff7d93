// The KVX model file format: the 149-byte header record, the four field codecs and the
// width rules. Little-endian, no padding; both programs read and write through here.
//
// Layout: header at 0, then vertex, triangle, edge and start-point sections, each found
// by its start offset. Plan values are stored minus the header's offsets; elevations are
// stored as they are. Reals are binary32 (width 4) or binary64 (any other width);
// numbers are int16 (width 2, so 0xFFFF is -1) or int32 (any other width).
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>

#include "Streams.h"

static_assert(std::endian::native == std::endian::little,
              "the header record is used in memory as it lies in the file");

#pragma pack(push, 1)
struct TKVXFileHeader {
  std::uint8_t FileMajorVersion;
  std::uint8_t FileMinorVersion;
  char FileSignature[20];
  char DTMModelInternalName[32];
  std::uint8_t CoordinateUnits;
  std::uint8_t VertexValueUnits;
  std::uint8_t InterpolationMethod;
  double NorthingOffsetValue;
  double EastingOffsetValue;
  double MinimumNorthing;
  double MinimumEasting;
  double MaximumNorthing;
  double MaximumEasting;
  std::uint8_t VertexCoordinateSize;
  std::uint8_t VertexValueSize;
  std::uint8_t VertexNumberSize;
  std::uint8_t TriangleNumberSize;
  std::int32_t StartOffsetOfVertices;
  std::int32_t NumberOfVertices;
  std::int16_t VertexRecordSize;
  std::int32_t StartOffsetOfTriangles;
  std::int32_t NumberOfTriangles;
  std::int16_t TriangleRecordSize;
  std::int32_t StartOffsetOfEdgeList;
  std::int32_t NumberOfEdgeRecords;
  std::int16_t EdgeRecordSize;
  std::int32_t StartOffsetOfStartPoints;
  std::int32_t NumberOfStartPoints;
  std::int16_t StartPointRecordSize;
};
#pragma pack(pop)

namespace kvx {

inline constexpr int HeaderSize = 149;
static_assert(sizeof(TKVXFileHeader) == HeaderSize);

// "KVG TIN DTM FILE" and four zero bytes as written; a reader checks the 16 characters
// and the first zero byte only.
inline constexpr char Signature[20] = {'K', 'V', 'G', ' ', 'T', 'I', 'N', ' ', 'D', 'T',
                                       'M', ' ', 'F', 'I', 'L', 'E', 0,   0,   0,   0};
inline constexpr int SignatureCheckedBytes = 17;
inline constexpr std::uint8_t MajorVersion = 1;
inline constexpr std::uint8_t MinorVersion = 0;
inline constexpr int NameSize = 32;

// Unit and interpolation codes, 1-based; shown only, never interpreted.
inline constexpr std::uint8_t UnitMetres = 1;
inline constexpr std::uint8_t UnitFeet = 2;
inline constexpr std::uint8_t UnitUSSurveyFeet = 3;
inline constexpr std::uint8_t InterpolationLinear = 1;

// 999.9999 held in single precision: exactly 999.9998779296875.
inline constexpr float CoordinateSizeLimit = 999.9999f;

// Width rules of the writer.
inline int RealWidthFor(double Value) {
  return (Value < 0 ? -Value : Value) >= static_cast<double>(CoordinateSizeLimit) ? 8 : 4;
}
inline int NumberWidthFor(std::int64_t N) { return (N < 0 ? -N : N) > 32767 ? 4 : 2; }

// Bytes a value of this width occupies, as the codecs interpret widths.
inline int RealBytes(int Width) { return Width == 4 ? 4 : 8; }
inline int NumberBytes(int Width) { return Width == 2 ? 2 : 4; }

// The fields each record holds, in bytes, from the header's widths: what the writer
// stores as record sizes and the least a reader accepts.
inline int VertexRecordBytes(int CoordWidth, int ValueWidth) {
  return 2 * RealBytes(CoordWidth) + RealBytes(ValueWidth);
}
inline int TriangleRecordBytes(int VertexNumberWidth, int TriangleNumberWidth) {
  return 3 * NumberBytes(VertexNumberWidth) + 3 * NumberBytes(TriangleNumberWidth);
}
inline int EdgeRecordBytes(int TriangleNumberWidth) { return NumberBytes(TriangleNumberWidth); }
inline int StartPointRecordBytes(int CoordWidth, int TriangleNumberWidth) {
  return 2 * RealBytes(CoordWidth) + NumberBytes(TriangleNumberWidth);
}

// The field codecs on bytes in memory: binary32 for real width 4 (round to nearest, ties
// to even), else binary64; int16 (the low 16 bits) for number width 2, else int32.
// Little-endian, like the file (and this machine, see above). The caller has checked that
// the field's bytes exist.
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
// Returns the bytes written.
inline int EncodeReal(std::uint8_t* P, int Width, double Value) {
  if (Width == 4) {
    const float F = static_cast<float>(Value);
    std::memcpy(P, &F, 4);
    return 4;
  }
  std::memcpy(P, &Value, 8);
  return 8;
}
inline int EncodeNumber(std::uint8_t* P, int Width, std::int32_t Value) {
  if (Width == 2) {
    const auto V = static_cast<std::int16_t>(static_cast<std::uint16_t>(Value & 0xFFFF));
    std::memcpy(P, &V, 2);
    return 2;
  }
  std::memcpy(P, &Value, 4);
  return 4;
}

// Name up to its first zero byte, or all 32 bytes when there is none.
std::string HeaderName(const TKVXFileHeader& H);
bool SignatureMatches(const TKVXFileHeader& H);

}  // namespace kvx

// The codecs above on a stream.
void WriteReal(TStream& Stream, int Width, double Value);
double ReadReal(TStream& Stream, int Width);
// int16 (low 16 bits) for width 2, else int32.
void WriteNumber(TStream& Stream, std::int32_t Value, int Width);
std::int32_t ReadNumber(TStream& Stream, int Width);
