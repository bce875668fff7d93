// Hand-made models for the export tests, loaded into the viewer's model.
#pragma once

#include <vector>

#include "TINModel.h"
#include "modelfile/KVXFixture.h"

inline void LoadFixture(TKelvaneTINModel& M, const TFixture& F) {
  const std::vector<std::uint8_t> Bytes = F.Bytes();
  TMemoryStream S(Bytes.data(), Bytes.size());
  M.LoadFromStream(S);
}

// Two triangles on survey coordinates, a 4 m by 3 m rectangle on a plane rising 3 m to
// the east: plan area 12, 3-D area 15 exactly.
inline TFixture TiltedPair() {
  TFixture F;
  F.Vertices = {{500000, 4000000, 100},
                {500004, 4000000, 103},
                {500004, 4000003, 103},
                {500000, 4000003, 100}};
  F.Triangles = {{1, 2, 3, -1, -1, 2}, {1, 3, 4, 1, -1, -1}};
  F.Edges = {1, 2};
  F.Name = "Pair";
  return F;
}

// Four triangles around a centre point, their corners started at different places so
// that every side position holds a neighbour somewhere.
inline TFixture Fan() {
  TFixture F;
  F.Vertices = {{0, 0, 1}, {20, 0, 2}, {20, 20, 3}, {0, 20, 4}, {10, 10, 5}};
  F.Triangles = {
      {1, 2, 5, -1, 2, 4}, {5, 2, 3, 1, -1, 3}, {3, 4, 5, -1, 4, 2}, {4, 5, 1, 3, 1, -1}};
  F.Edges = {1, 2, 3, 4};
  F.Name = "Fan";
  return F;
}
