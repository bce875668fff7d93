#include <gtest/gtest.h>

#include "MeshFixtures.h"
#include "TriSides.h"
#include "TriStore.h"

TEST(TriStore, VertexBasics) {
  TTriVertex V(10, 20, 30);
  EXPECT_EQ(V.X, 10);
  EXPECT_EQ(V.Y, 20);
  EXPECT_EQ(V.Z, 30);
  EXPECT_EQ(V.Number, 0);
  const TPoint3D P = V.AsPoint();
  EXPECT_EQ(P.X, 10);
  EXPECT_EQ(P.Y, 20);
  EXPECT_EQ(P.Z, 30);

  // The tolerance is a squared distance and equality counts as near.
  TTriVertex W(11, 20, 30), Far(11.5, 20, 30);
  EXPECT_TRUE(V.SameAs(&W, 1));
  EXPECT_FALSE(V.SameAs(&Far, 1));
  EXPECT_TRUE(V.SameAs(&Far, 2.25));
  EXPECT_TRUE(V.SameAs(&V, -1));
  EXPECT_FALSE(V.IsNear(10, 20, 30, -1));
}

TEST(TriStore, Extents) {
  TTriangleMesh M;
  double MinX, MinY, MinZ, MaxX, MaxY, MaxZ;
  M.Vertices().GetExtents(MinX, MinY, MinZ, MaxX, MaxY, MaxZ);
  EXPECT_EQ(MinX, 1e99);
  EXPECT_EQ(MinY, 1e99);
  EXPECT_EQ(MinZ, 1e99);
  EXPECT_EQ(MaxX, -1e99);
  EXPECT_EQ(MaxY, -1e99);
  EXPECT_EQ(MaxZ, -1e99);
  FillMesh(M, {{500000, 4000010, 5}, {500020, 4000000, -3}, {499990, 4000005, 7}}, {});
  M.Vertices().GetExtents(MinX, MinY, MinZ, MaxX, MaxY, MaxZ);
  EXPECT_EQ(MinX, 499990);
  EXPECT_EQ(MaxX, 500020);
  EXPECT_EQ(MinY, 4000000);
  EXPECT_EQ(MaxY, 4000010);
  EXPECT_EQ(MinZ, -3);
  EXPECT_EQ(MaxZ, 7);
}

TEST(TriStore, SideLengths) {
  struct Case {
    std::vector<TXYZ> Corners;
    int Shortest, Longest;
    double ShortLen, LongLen;
  };
  const Case Cases[] = {
      // Sides 5 (1), 3 (2), 4 (3).
      {{{0, 0, 0}, {3, 4, 0}, {0, 4, 0}}, 2, 1, 3, 5},
      // Sides 2 and 3 equal and longest: the lower side wins.
      {{{0, 0, 0}, {2, 0, 0}, {1, 5, 0}}, 1, 2, 2, std::sqrt(26.0)},
      // Equilateral: side 1 is both.
      {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, 1, 1, std::sqrt(2.0), std::sqrt(2.0)},
      // Lengths are 3-D: in plan side 3 would be the shortest.
      {{{0, 0, 0}, {3, 0, 0}, {0, 1, 10}}, 1, 2, 3, std::sqrt(110.0)},
  };
  for (const Case& C : Cases) {
    TTriangleMesh M;
    FillMesh(M, C.Corners, {{0, 1, 2}});
    int S, L;
    double SL, LL;
    M.Triangles().Triangle(0)->SideLengths(S, L, SL, LL);
    EXPECT_EQ(S, C.Shortest);
    EXPECT_EQ(L, C.Longest);
    EXPECT_NEAR(SL, C.ShortLen, 1e-12);
    EXPECT_NEAR(LL, C.LongLen, 1e-12);
  }
}

TEST(TriStore, CornersAndSides) {
  TTriangleMesh M;
  FillMesh(M, {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}, {5, 5, 0}}, {{0, 1, 2}});
  const TTriangle& T = *M.Triangles().Triangle(0);
  TTriVertex *V1 = T.Vertex(1), *V2 = T.Vertex(2), *V3 = T.Vertex(3);
  EXPECT_EQ(T.CornerOf(V1), 1);
  EXPECT_EQ(T.CornerOf(V2), 2);
  EXPECT_EQ(T.CornerOf(V3), 3);
  EXPECT_EQ(T.CornerOf(M.Vertices().Vertex(3)), 3);  // not a corner
  EXPECT_EQ(T.SideOf(V1, V2), 1);
  EXPECT_EQ(T.SideOf(V2, V1), 1);
  EXPECT_EQ(T.SideOf(V2, V3), 2);
  EXPECT_EQ(T.SideOf(V3, V2), 2);
  EXPECT_EQ(T.SideOf(V3, V1), 3);
  EXPECT_EQ(T.SideOf(V1, V3), 3);
  EXPECT_FALSE(T.IsClockwise());
  EXPECT_EQ(T.Area(), 50);
  EXPECT_EQ(T.HeightAt(20, 20), NullValue);
}

// Every side is drawn once: open sides by their triangle, shared ones by the first of the
// two in the list (a triangle beside itself draws that side).
TEST(TriStore, SideMaskDrawsEachSideOnce) {
  const std::uint8_t Open1 = SideOpenBit(1) | SideDrawnBit(1);
  struct TCase {
    int Own, N1, N2, N3;
    std::uint8_t Mask;
  } Cases[] = {
      {5, NoNeighbour, NoNeighbour, NoNeighbour, SidesOpenBits | SidesDrawnBits},
      {5, 4, 4, 4, 0},
      {5, 5, 6, 0, std::uint8_t(SideDrawnBit(1) | SideDrawnBit(2))},
      {0, NoNeighbour, -1, 7, std::uint8_t(Open1 | SideDrawnBit(3))},  // -1: not numbered
      {3, 2, NoNeighbour, 9, std::uint8_t(SideOpenBit(2) | SideDrawnBit(2) | SideDrawnBit(3))},
  };
  for (const TCase& C : Cases)
    EXPECT_EQ(SideMask(C.Own, C.N1, C.N2, C.N3), C.Mask) << C.Own << " " << C.N1 << " " << C.N2;
  // Two neighbours agree on which of them draws their shared side.
  for (int A = 0; A < 4; ++A)
    for (int B = 0; B < 4; ++B)
      if (A != B) {
        EXPECT_NE(SideMask(A, B, NoNeighbour, NoNeighbour) & SideDrawnBit(1),
                  SideMask(B, A, NoNeighbour, NoNeighbour) & SideDrawnBit(1));
      }
}

TEST(TriStore, OverlapsNeighbour) {
  // T = (0,0) (10,0) (0,10), anticlockwise; its side 2 runs (10,0)-(0,10). The fourth
  // point is the neighbour's opposite corner.
  struct Case {
    TXYZ Opposite;
    bool Want;
  };
  const Case Cases[] = {
      {{10, 10, 0}, false},  // across the side: a proper neighbour
      {{2, 2, 0}, true},     // folded back over T
      {{5, 5, 0}, true},     // on the line: counts as anticlockwise, as T's own corner
  };
  for (const Case& C : Cases) {
    TTriangleMesh M;
    FillMesh(M, {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}, C.Opposite}, {{0, 1, 2}, {2, 1, 3}});
    TTriangle* T = M.Triangles().Triangle(0);
    EXPECT_FALSE(T->OverlapsNeighbour(2));  // no neighbour yet
    T->SetNeighbour(2, M.Triangles().Triangle(1));
    EXPECT_EQ(T->OverlapsNeighbour(2), C.Want) << C.Opposite.X << "," << C.Opposite.Y;
  }
}

TEST(TriStore, FindTriangle) {
  // Two clockwise triangles sharing the side (0,0)-(10,10), and a third anticlockwise
  // one overlapping both.
  TTriangleMesh M;
  FillMesh(
      M, {{0, 0, 0}, {0, 10, 10}, {10, 10, 20}, {10, 0, 10}, {2, 2, 100}, {8, 2, 100}, {5, 8, 100}},
      {{0, 1, 2}, {0, 2, 3}, {4, 5, 6}});
  TTriangles& T = M.Triangles();
  double Z = -7;
  EXPECT_EQ(M.FindTriangle(20, 20, Z), nullptr);
  EXPECT_EQ(Z, -7);
  // On the shared side of two clockwise triangles: neither has it.
  EXPECT_EQ(M.FindTriangle(8, 8, Z), nullptr);
  EXPECT_EQ(Z, -7);
  EXPECT_EQ(M.FindTriangle(2, 6, Z), T.Triangle(0));
  EXPECT_DOUBLE_EQ(Z, 8);
  // Inside triangles 2 and 3: the earlier wins.
  EXPECT_EQ(M.FindTriangle(5, 3, Z), T.Triangle(1));
  EXPECT_DOUBLE_EQ(Z, 8);
  // On the shared side, inside the third: only the third has it.
  EXPECT_EQ(M.FindTriangle(5, 5, Z), T.Triangle(2));
  EXPECT_EQ(Z, 100);
}

TEST(TriStore, ClearKeepsTheLists) {
  TTriangleMesh M;
  FillGrid(M, 3, 3, 0, 0, 1, false);
  TTriVertices* V = &M.Vertices();
  TTriangles* T = &M.Triangles();
  double Z = 0;
  ASSERT_NE(M.FindTriangle(1.5, 1.2, Z), nullptr);
  M.Clear();
  EXPECT_EQ(&M.Vertices(), V);
  EXPECT_EQ(&M.Triangles(), T);
  EXPECT_EQ(V->Count(), 0);
  EXPECT_EQ(T->Count(), 0);
  EXPECT_EQ(M.FindTriangle(1.5, 1.2, Z), nullptr);
}

TEST(TriStore, ListErrors) {
  TTriangleMesh M;
  FillGrid(M, 1, 1, 0, 0, 1, false);
  try {
    M.Triangles().Triangle(2);
    FAIL();
  } catch (const EListError& E) {
    EXPECT_STREQ(E.what(), "List index out of bounds (TTriangles)");
  }
  try {
    M.Vertices().Vertex(-1);
    FAIL();
  } catch (const EListError& E) {
    EXPECT_STREQ(E.what(), "List index out of bounds (TTriVertices)");
  }
  // A vertex where a triangle belongs.
  M.Triangles().Add(M.Vertices().Vertex(0));
  EXPECT_THROW(M.Triangles().Triangle(2), EInvalidCast);
  M.Triangles().SetItem(2, nullptr);
}
