// Hand-made KVX files for the reader tests, written field by field with the format's
// codecs, with the freedoms a reader must accept: any widths, records longer than their
// fields, sections in any order, and bytes before the model.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "KVXFormat.h"
#include "Streams.h"

struct TFixture {
  struct TVertex {
    double X, Y, Z;
  };
  struct TStart {
    double X, Y;
    int Triangle;
  };
  std::vector<TVertex> Vertices;
  std::vector<std::array<int, 6>> Triangles;  // corner numbers 1..3, then neighbours
  std::vector<int> Edges;
  std::vector<TStart> StartPoints;
  double OffsetE = 0, OffsetN = 0;
  int CoordWidth = 8, ValueWidth = 8, VNumWidth = 4, TNumWidth = 4;
  // Extra bytes after the fields of each record of the four sections.
  std::array<int, 4> Padding = {0, 0, 0, 0};
  // Sections in file order: 0 vertices, 1 triangles, 2 edges, 3 start points.
  std::array<int, 4> Order = {0, 1, 2, 3};
  int Prefix = 0;  // bytes before the header
  std::string Name;

  // Two triangles on survey coordinates, linked across their shared side; both are
  // boundary triangles; one start point in each.
  static TFixture Square() {
    TFixture F;
    F.OffsetE = 500010;
    F.OffsetN = 4000010;
    F.Vertices = {{500000, 4000000, 101.25},
                  {500020, 4000000, 102.5},
                  {500020, 4000020, 103.75},
                  {500000, 4000020, 100.125}};
    F.Triangles = {{1, 2, 3, -1, -1, 2}, {1, 3, 4, 1, -1, -1}};
    F.Edges = {1, 2};
    F.StartPoints = {{500013.5, 4000006.25, 1}, {500006.5, 4000013.75, 2}};
    F.Name = "Square";
    return F;
  }

  std::vector<std::uint8_t> Bytes(TKVXFileHeader* HeaderOut = nullptr) const {
    const int RB = kvx::RealBytes(CoordWidth), ZB = kvx::RealBytes(ValueWidth);
    const int VB = kvx::NumberBytes(VNumWidth), TB = kvx::NumberBytes(TNumWidth);
    TKVXFileHeader H{};
    H.FileMajorVersion = 1;
    std::memcpy(H.FileSignature, kvx::Signature, sizeof H.FileSignature);
    std::memcpy(H.DTMModelInternalName, Name.data(), std::min<size_t>(Name.size(), 32));
    H.CoordinateUnits = H.VertexValueUnits = H.InterpolationMethod = 1;
    H.NorthingOffsetValue = OffsetN;
    H.EastingOffsetValue = OffsetE;
    H.MinimumNorthing = H.MinimumEasting = 1e99;
    H.MaximumNorthing = H.MaximumEasting = -1e99;
    // Copies of the packed fields: std::min and std::max take references.
    for (const TVertex& V : Vertices) {
      H.MinimumNorthing = std::min(double(H.MinimumNorthing), V.Y);
      H.MaximumNorthing = std::max(double(H.MaximumNorthing), V.Y);
      H.MinimumEasting = std::min(double(H.MinimumEasting), V.X);
      H.MaximumEasting = std::max(double(H.MaximumEasting), V.X);
    }
    H.VertexCoordinateSize = static_cast<std::uint8_t>(CoordWidth);
    H.VertexValueSize = static_cast<std::uint8_t>(ValueWidth);
    H.VertexNumberSize = static_cast<std::uint8_t>(VNumWidth);
    H.TriangleNumberSize = static_cast<std::uint8_t>(TNumWidth);
    H.NumberOfVertices = static_cast<int>(Vertices.size());
    H.VertexRecordSize = static_cast<std::int16_t>(2 * RB + ZB + Padding[0]);
    H.NumberOfTriangles = static_cast<int>(Triangles.size());
    H.TriangleRecordSize = static_cast<std::int16_t>(3 * VB + 3 * TB + Padding[1]);
    H.NumberOfEdgeRecords = static_cast<int>(Edges.size());
    H.EdgeRecordSize = static_cast<std::int16_t>(TB + Padding[2]);
    H.NumberOfStartPoints = static_cast<int>(StartPoints.size());
    H.StartPointRecordSize = static_cast<std::int16_t>(2 * RB + TB + Padding[3]);

    TMemoryStream S;
    for (int i = 0; i < Prefix; ++i) S.WriteBuffer("J", 1);
    S.WriteBuffer(&H, kvx::HeaderSize);
    auto Pad = [&](int N) {
      for (int i = 0; i < N; ++i) S.WriteBuffer("\xAB", 1);
    };
    for (const int Section : Order) {
      const auto Here = static_cast<std::int32_t>(S.Position());
      switch (Section) {
        case 0:
          H.StartOffsetOfVertices = Here;
          for (const TVertex& V : Vertices) {
            WriteReal(S, CoordWidth, V.Y - OffsetN);
            WriteReal(S, CoordWidth, V.X - OffsetE);
            WriteReal(S, ValueWidth, V.Z);
            Pad(Padding[0]);
          }
          break;
        case 1:
          H.StartOffsetOfTriangles = Here;
          for (const auto& T : Triangles) {
            for (int k = 0; k < 3; ++k) WriteNumber(S, T[k], VNumWidth);
            for (int k = 3; k < 6; ++k) WriteNumber(S, T[k], TNumWidth);
            Pad(Padding[1]);
          }
          break;
        case 2:
          H.StartOffsetOfEdgeList = Here;
          for (const int E : Edges) {
            WriteNumber(S, E, TNumWidth);
            Pad(Padding[2]);
          }
          break;
        case 3:
          H.StartOffsetOfStartPoints = Here;
          for (const TStart& P : StartPoints) {
            WriteReal(S, CoordWidth, P.Y - OffsetN);
            WriteReal(S, CoordWidth, P.X - OffsetE);
            WriteNumber(S, P.Triangle, TNumWidth);
            Pad(Padding[3]);
          }
          break;
      }
    }
    S.SetPosition(Prefix);
    S.WriteBuffer(&H, kvx::HeaderSize);
    if (HeaderOut) *HeaderOut = H;
    return S.Bytes();
  }
};

// A header field patched in place, at its offset in the record.
template <class T>
void Patch(std::vector<std::uint8_t>& Bytes, size_t Offset, T Value) {
  std::memcpy(Bytes.data() + Offset, &Value, sizeof Value);
}
