#include <gtest/gtest.h>

#include <cmath>

#include "MeshFixtures.h"
#include "Profile.h"

namespace {

constexpr double E0 = 500000, N0 = 4000000;

// The grid's plane Z = X + 2Y (relative to the origin) at a sample.
double GridZ(const TProfileSample& S) { return (S.X - E0) + 2 * (S.Y - N0); }

void ExpectOnePieceOnThePlane(const std::vector<TProfileSample>& P, size_t Count) {
  ASSERT_EQ(P.size(), Count);
  for (size_t i = 0; i < P.size(); ++i) {
    EXPECT_NEAR(P[i].Z, GridZ(P[i]), 1e-9) << i;
    EXPECT_EQ(P[i].StartsPiece, i == 0) << i;
    if (i > 0) {
      EXPECT_GT(P[i].Distance, P[i - 1].Distance) << i;
    }
  }
}

TEST(Profile, SamplesEverySideCrossingOnThePlane) {
  for (const bool Clockwise : {false, true}) {
    TTriangleMesh M;
    FillGrid(M, 4, 4, E0, N0, 1, Clockwise);
    const auto P = SectionProfile(M, {{E0 + 0.5, N0 + 0.25}, {E0 + 3.7, N0 + 3.1}});
    // Start, three columns, three rows, end; the diagonals are not crossed.
    ExpectOnePieceOnThePlane(P, 8);
    EXPECT_NEAR(P.back().Distance, std::hypot(3.2, 2.85), 1e-9);
  }
}

TEST(Profile, ThroughACornerAndAlongSides) {
  TTriangleMesh M;
  FillGrid(M, 4, 4, E0, N0, 1, false);
  // Across the corner (1, 1): one sample there, at its own height.
  auto P = SectionProfile(M, {{E0 + 0.5, N0 + 1.5}, {E0 + 1.5, N0 + 0.5}});
  ExpectOnePieceOnThePlane(P, 3);
  EXPECT_EQ(P[1].X, E0 + 1);
  EXPECT_EQ(P[1].Y, N0 + 1);
  EXPECT_EQ(P[1].Z, 3);
  // Along the cells' diagonals, which are triangle sides: the corners on the way.
  P = SectionProfile(M, {{E0 + 0.5, N0 + 0.5}, {E0 + 3.5, N0 + 3.5}});
  ExpectOnePieceOnThePlane(P, 5);
  for (int k = 1; k <= 3; ++k) EXPECT_EQ(P[k].Z, 3 * k) << k;
  // A polyline bending at a corner, ending on the model's edge.
  P = SectionProfile(M, {{E0 + 0.5, N0 + 0.5}, {E0 + 1, N0 + 1}, {E0 + 1, N0 + 4}});
  ExpectOnePieceOnThePlane(P, 5);
  EXPECT_EQ(P.back().Z, 9);
}

TEST(Profile, GapsWhereTheLineLeavesTheModelAndComesBack) {
  TTriangleMesh M;
  // Two unit squares one unit apart, each of two triangles.
  FillMesh(M,
           {{E0, N0, 0},
            {E0 + 1, N0, 1},
            {E0 + 1, N0 + 1, 3},
            {E0, N0 + 1, 2},
            {E0 + 2, N0, 2},
            {E0 + 3, N0, 3},
            {E0 + 3, N0 + 1, 5},
            {E0 + 2, N0 + 1, 4}},
           {{0, 1, 2}, {0, 2, 3}, {4, 5, 6}, {4, 6, 7}});
  LinkNeighbours(M);
  // Starting off the model too.
  const auto P = SectionProfile(M, {{E0 - 1, N0 + 0.25}, {E0 + 3.5, N0 + 0.25}});
  ASSERT_EQ(P.size(), 6u);
  const double Distances[] = {1, 1.25, 2, 3, 3.25, 4};
  const bool Starts[] = {true, false, false, true, false, false};
  for (size_t i = 0; i < P.size(); ++i) {
    EXPECT_DOUBLE_EQ(P[i].Distance, Distances[i]) << i;
    EXPECT_EQ(P[i].StartsPiece, Starts[i]) << i;
    EXPECT_DOUBLE_EQ(P[i].Z, (P[i].X - E0) + 2 * (P[i].Y - N0)) << i;
  }
  // Wholly off the model: nothing.
  EXPECT_TRUE(SectionProfile(M, {{E0 + 1.2, N0 + 2}, {E0 + 1.8, N0 + 3}}).empty());
  EXPECT_TRUE(SectionProfile(M, {{E0, N0}, {NAN, N0}}).empty());
}

}  // namespace
