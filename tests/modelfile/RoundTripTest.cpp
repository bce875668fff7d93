// Files written by the converter load back with the converter's own model: the same
// vertices (up to the offsets and binary32 rounding the format implies), corners,
// neighbours, edges and start points, numbered 1..n.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <sstream>

#include "Converter.h"
#include "CoordReader.h"
#include "HealthRules.h"
#include "KVXModel.h"
#include "TINModel.h"
#include "TempDir.h"

namespace fs = std::filesystem;

namespace {
// Gives the value expected back after V has gone through the file: the offset comes off, the rest
// is rounded to binary32 when Width is 4, and the offset goes back on. For 500020.123456789 with
// offset 500000 only 20.123456789 is rounded, an error of about a millionth; rounding the full
// value would move it in steps of 1/32. The callers compare with exact equality, so the order of
// these operations matters.
double Stored(double V, double Offset, int Width) {
  const double Rel = V - Offset;
  return (Width == 4 ? static_cast<double>(static_cast<float>(Rel)) : Rel) + Offset;
}

// Converts Txt with the converter's run into Kvx, and builds the converter's model of
// the same text for comparison.
std::unique_ptr<conv::TKelvaneTINModel> Convert(const std::string& Txt, const std::string& Kvx) {
  std::ostringstream Out;
  // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function returning
  // void. The converter's output is shown when the run fails.
  EXPECT_EQ(RunCoordsToKVX({Txt, Kvx}, Out), 0) << Out.str();
  const auto Text = ReadWholeFile(Txt);
  TCoordReader Reader(reinterpret_cast<const char*>(Text.data()), Text.size());
  return BuildModelFromText(Reader, Txt, Out);
}

// Walks both models by number: M's lists are indexed from 0, the converter's from 1, so number n
// sits at position n - 1. Each list's counts are asserted equal before its loop, so neither side
// is indexed past its end.
void ExpectSameModel(const TKelvaneTINModel& M, const conv::TKelvaneTINModel& C) {
  const TKVXFileHeader& H = M.Header();
  ASSERT_EQ(M.Vertices().Count(), C.Vertices.Count());
  for (int n = 1; n <= C.Vertices.Count(); ++n) {
    const TTriVertex* V = M.Vertices().Vertex(n - 1);
    const conv::TKVXVertex* W = C.Vertices.VertexByNumber(n);
    ASSERT_EQ(V->Number, n);
    ASSERT_EQ(V->X, Stored(W->X, H.EastingOffsetValue, H.VertexCoordinateSize)) << n;
    ASSERT_EQ(V->Y, Stored(W->Y, H.NorthingOffsetValue, H.VertexCoordinateSize)) << n;
    // Heights have no offset and their own width, separate from the one for X and Y.
    ASSERT_EQ(V->Z, Stored(W->Z, 0, H.VertexValueSize)) << n;
  }
  ASSERT_EQ(M.Triangles().Count(), C.Triangles.Count());
  for (int n = 1; n <= C.Triangles.Count(); ++n) {
    const TTriangle* T = M.Triangles().Triangle(n - 1);
    const conv::TKVXTriangle* U = C.Triangles.TriangleByNumber(n);
    ASSERT_EQ(T->Number, n);
    for (int K = 1; K <= 3; ++K) {
      ASSERT_EQ(T->Vertex(K)->Number, U->VertexNumber[K - 1]) << n;
      const TTriangle* N = T->Neighbour(K);
      // An open side is a null pointer in the loaded model and -1 in the converter's.
      ASSERT_EQ(N ? N->Number : -1, U->NeighbourNumber[K - 1]) << n;
    }
  }
  ASSERT_EQ(M.Edges().Count(), C.Edges.Count());
  for (int n = 1; n <= C.Edges.Count(); ++n)
    ASSERT_EQ(M.Edges().Edge(n - 1)->Number, C.Edges.EdgeByNumber(n));
  ASSERT_EQ(M.StartPoints().Count(), C.StartPoints.Count());
  // Without this, two empty lists would pass and the loop below would check nothing.
  ASSERT_GT(C.StartPoints.Count(), 0);
  for (int n = 1; n <= C.StartPoints.Count(); ++n) {
    const TKVXStartPoint* S = M.StartPoints().StartPoint(n - 1);
    const conv::TKVXStartPoint* P = C.StartPoints.StartPointByNumber(n);
    EXPECT_EQ(S->X, Stored(P->X, H.EastingOffsetValue, H.VertexCoordinateSize));
    EXPECT_EQ(S->Y, Stored(P->Y, H.NorthingOffsetValue, H.VertexCoordinateSize));
    EXPECT_EQ(S->Triangle->Number, P->TriangleNumber);
  }
  EXPECT_EQ(M.ModelName(), "");
}
}  // namespace

TEST(RoundTrip, ConverterFilesLoadBack) {
  const TTempDir Tmp;
  const fs::path& Dir = Tmp.Path();
  struct Case {
    const char* Name;
    std::string Input;          // a text file, or make_terrain options
    int CoordWidth, TNumWidth;  // what the converter must have chosen
    bool Clean;                 // a plain grid: no health problems
  };
  const Case Cases[] = {
      {"sample terrain", std::string(KVX_SOURCE_DIR) + "/examples/sample-terrain.txt", 4, 2, false},
      {"shuffled jittered round grid", "--cells 24 --shuffle --jitter --round --perturb", 4, 2,
       false},
      {"plain grid", "--cells 16", 4, 2, true},
      {"wide grid with many triangles", "--size 200x90 --spacing 12 --shuffle", 8, 4, true},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    std::string Txt = C.Input;
    // True only when the input starts with "--"; any other input is used as a path as it stands.
    if (Txt.rfind("--", 0) == 0) {
      Txt = (Dir / "terrain.txt").string();
      const std::string Cmd = std::string(MAKE_TERRAIN_EXE) + " " + Txt + " " + C.Input;
      ASSERT_EQ(std::system(Cmd.c_str()), 0);
    }
    const std::string Kvx = (Dir / "terrain.kvx").string();
    const auto Reference = Convert(Txt, Kvx);
    ASSERT_TRUE(Reference);
    TKelvaneTINModel M;
    M.LoadFromFile(Kvx);
    // ExpectSameModel rounds by the widths in the loaded header, so it would accept an unexpected
    // width; the choice is therefore checked here.
    EXPECT_EQ(M.Header().VertexCoordinateSize, C.CoordWidth);
    EXPECT_EQ(M.Header().TriangleNumberSize, C.TNumWidth);
    ExpectSameModel(M, *Reference);

    // The loaded mesh is searchable: the index agrees with the scan at random points
    // and at two hundred vertices (corners lie on shared sides).
    double MinX, MinY, MinZ, MaxX, MaxY, MaxZ;
    M.Vertices().GetExtents(MinX, MinY, MinZ, MaxX, MaxY, MaxZ);
    std::mt19937_64 Rng(5);
    // Reaches 5% beyond the extents on each side, so the two searches must also agree on points
    // outside the mesh.
    std::uniform_real_distribution<double> U(-0.05, 1.05);
    for (int i = 0; i < 300; ++i) {
      const double X = MinX + U(Rng) * (MaxX - MinX), Y = MinY + U(Rng) * (MaxY - MinY);
      double Z1 = 0, Z2 = 0;
      ASSERT_EQ(M.FindTriangle(X, Y, Z1), M.FindTriangleLinear(X, Y, Z2));
      ASSERT_EQ(Z1, Z2);
    }
    // The + 1 keeps the step above zero for small models and the visits at 200 or fewer: 1000
    // vertices give step 6 and 167 visits.
    for (int i = 0; i < M.Vertices().Count(); i += M.Vertices().Count() / 200 + 1) {
      const TTriVertex* V = M.Vertices().Vertex(i);
      double Z1 = 0, Z2 = 0;
      ASSERT_EQ(M.FindTriangle(V->X, V->Y, Z1), M.FindTriangleLinear(V->X, V->Y, Z2));
    }
    if (C.Clean) {
      THealthCheckRows R;
      EXPECT_EQ(CheckModel(M.Header(), M, R), 0) << (R.Rows.empty() ? "" : R.Rows[0].Problem);
    }
  }
  // When an assertion returns early, the destructor of Tmp removes the folder instead; after this
  // line it finds nothing left to remove.
  fs::remove_all(Dir);
}
