// Labels on the map at high zoom: each triangle's number at the centre of its inscribed
// circle once that circle is at least MinCircle screen pixels across, and optionally the
// elevations of its corners, one label per vertex however many such triangles share it
// (inside the first of them where it fits, near the corner).
// A label is placed only where it meets no label placed before it (numbers first, then
// elevations), so labels never overlap.
#pragma once

#include <vector>

#include "DrawSurface.h"

class TMapViewCore;
class TTriangleMesh;

// The boxes placed so far, on a grid of cells, so that a new box is checked only
// against the boxes in the cells it covers.
class TLabelGrid {
 public:
  TLabelGrid(int Width, int Height, int Cell = 32);
  // Places R when it meets no placed box (boxes that only touch do not meet); false
  // and nothing placed otherwise.
  bool Place(const TDeviceRect& R);
  // Whether a placed box holds the point: then any box holding it meets a placed one,
  // and Place would refuse it.
  bool Covered(int X, int Y) const;
  const std::vector<TDeviceRect>& Placed() const { return FBoxes; }

 private:
  int FCell, FCols, FRows;
  // Per cell a chain of the boxes in it: the cell's first link, each link its box and
  // the next link (-1 ends a chain). One allocation for all cells, not one per cell.
  std::vector<int> FFirst;
  struct TLink {
    int Box, Next;
  };
  std::vector<TLink> FLinks;
  std::vector<TDeviceRect> FBoxes;
};

struct TLabelOptions {
  double MinCircle = 30;  // client pixels across the inscribed circle (PaintScale)
  bool Numbers = true;    // the triangles' numbers
  // The elevations of the corners of those triangles, each vertex once.
  bool Elevations = false;
  TColor Color{0, 0, 0};
  double Density = 0;  // the model's triangles per square world unit; 0 when unknown
  // The scratch already holds what the mesh's TrianglesInRect gives for the view (the
  // wireframe asked the index just before), so the index is not asked again.
  bool ViewListed = false;
};

// Draws the labels of the mesh's triangles that can show one in the map's current view
// through its draw canvas; returns the number of labels drawn. Visits only the
// triangles the index finds in the view, and none when the view holds too many
// triangles for any to be that large.
int DrawMapLabels(TMapViewCore& Map, const TTriangleMesh& Mesh, const TLabelOptions& Options,
                  std::vector<int>& Scratch);
