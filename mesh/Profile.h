// A section profile: the ground's height along a plan polyline, sampled where the line
// starts and ends, at each of its bends, and exactly where it crosses a triangle side
// (where the slope can change), so that straight pieces between samples are exact.
//
// The walk goes from triangle to triangle through neighbour links; a point search over
// the index is needed only to find the first triangle, to go on where a line passes
// through a corner or runs along a side, and to find where it comes back into the model
// after leaving it. No Qt; the mesh must not change while it runs.
#pragma once

#include <vector>

class TTriangleMesh;

struct TProfilePoint {
  double X, Y;
};

struct TProfileSample {
  double Distance;  // along the polyline from its first point
  double X, Y, Z;
  bool StartsPiece;  // the first sample, or the first after a stretch outside the model
};

// Samples in order of distance. Points not finite give an empty profile.
std::vector<TProfileSample> SectionProfile(const TTriangleMesh& Mesh,
                                           const std::vector<TProfilePoint>& Line);
