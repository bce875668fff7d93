// Elevation colours: the ground's height as a colour ramp with a light hillshade, drawn
// into a 32-bit pixel block the size of the map's draw rectangle, which the view then
// puts on its surface (screen or page) under the wireframe.
//
// The ramp is viridis (perceptually even, readable in grey and by most colour-blind
// readers), spanning the model's height range. Each triangle is filled smoothly: the
// height is interpolated across it from its corners and looked up in the ramp; the
// hillshade then darkens or lightens the whole triangle by how its plane faces a light
// from the north-west, 45 degrees up (a level triangle keeps the ramp colour).
//
// No Qt; the mesh must not change while shading runs.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "DrawSurface.h"

class TTriangle;
class TTriangleMesh;

// The ramp at T in 0..1 (clamped; NaN gives the lowest colour).
TColor ElevationRampColor(double T);

// 0xAARRGGBB, as the view's pixel blocks are; alpha 0 where no triangle covers a pixel.
inline std::uint32_t PackArgb(TColor C) {
  return 0xff000000u | (std::uint32_t(C.R) << 16) | (std::uint32_t(C.G) << 8) | C.B;
}
inline TColor UnpackArgb(std::uint32_t P) {
  return TColor{std::uint8_t(P >> 16), std::uint8_t(P >> 8), std::uint8_t(P)};
}

// Which part of the world the block shows: pixel (i, j) of a Width x Height block is the
// world point the view draws at device (i, j) of a draw rectangle of that size.
struct TShadeFrame {
  double ViewLeft = 0, ViewBottom = 0, ViewWidth = 1, ViewHeight = 1;
  int Width = 0, Height = 0;
};

struct TShadeOptions {
  double MinZ = 0, MaxZ = 0;  // the ramp's ends; an empty range takes the lowest colour
  bool Hillshade = true;
  // Above this many triangles the work is shared out on all cores (same picture).
  int SplitAbove = 200000;
  // When given and set (from any thread), the shading stops soon; the picture is then
  // unfinished and only good for throwing away.
  const std::atomic<bool>* Stop = nullptr;
};

struct TPixelBlock {
  int Width = 0, Height = 0;
  std::vector<std::uint32_t> Pixels;  // row by row from the top
  std::uint32_t At(int X, int Y) const { return Pixels[size_t(Y) * size_t(Width) + size_t(X)]; }
};

// The hillshade of triangle T as a factor times 256 (256: as bright as level ground),
// and of every triangle in list order: a view does not change it, so a paint can reuse
// what one pass over the mesh worked out.
std::uint16_t TriangleShade(const TTriangle& T);
std::vector<std::uint16_t> TriangleShades(const TTriangleMesh& Mesh);

// Each triangle's corners as vertex list positions, three per triangle in list order,
// read from the vertices' numbers; empty when those are not the list order (a mesh the
// filling code did not number). Like the shades, a view does not change it.
std::vector<std::int32_t> TriangleCorners(const TTriangleMesh& Mesh);

// Working memory one caller's shading passes hand on to the next, so a repaint does not
// ask the system for fresh pages. Apart from what it keeps about the mesh (checked against
// the mesh, its corner table and their sizes), its content between calls means nothing;
// drop it when the mesh's vertices change.
struct TShadeScratch {
  std::vector<double> Points;
  // Triangles First..End - 1 (list positions) that reach a band of rows.
  struct TRun {
    int First, End;
  };
  std::vector<std::vector<TRun>> Bands;
  // Northing spans of blocks of triangles, and the mesh and corner table they are of.
  struct TSpansOf {
    const void* Mesh = nullptr;
    const void* Corners = nullptr;
    size_t CornerCount = 0;
    int Vertices = 0;
    bool operator==(const TSpansOf&) const = default;
  };
  std::vector<double> Spans;
  TSpansOf SpansOf;
};

// Fills Out (resized to the frame, cleared to alpha 0) with the shaded triangles at the
// given list positions, or all of them when Positions is null. Shades, when given, is
// TriangleShades of the mesh; Corners, when given, TriangleCorners (the same picture,
// made faster for the whole mesh); Scratch, when given, is reused.
void ShadeTriangles(const TTriangleMesh& Mesh, const std::vector<int>* Positions,
                    const TShadeFrame& Frame, const TShadeOptions& Options, TPixelBlock& Out,
                    const std::vector<std::uint16_t>* Shades = nullptr,
                    const std::vector<std::int32_t>* Corners = nullptr,
                    TShadeScratch* Scratch = nullptr);

// The legend's ramp: a Width x Height block, lowest colour at the bottom.
TPixelBlock LegendRamp(int Width, int Height);
