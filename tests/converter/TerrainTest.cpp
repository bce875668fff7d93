// Whole-program properties on generated terrains: plain, shuffled and jittered inputs of
// the same grid must give the same mesh, fully linked.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

#include "Converter.h"
#include "KVXFormat.h"
#include "TempDir.h"

namespace fs = std::filesystem;

namespace {

struct TDecoded {
  TKVXFileHeader H{};
  std::vector<std::array<int, 3>> Corners, Neighbours;
  std::vector<int> Edges;
};

TDecoded Decode(const std::string& File) {
  auto Bytes = ReadWholeFile(File);
  TMemoryStream S(Bytes.data(), Bytes.size());
  TDecoded D;
  S.ReadBuffer(&D.H, kvx::HeaderSize);
  S.SetPosition(D.H.StartOffsetOfTriangles);
  for (int t = 0; t < D.H.NumberOfTriangles; ++t) {
    std::array<int, 3> C, N;
    for (int& V : C) V = ReadNumber(S, D.H.VertexNumberSize);
    for (int& V : N) V = ReadNumber(S, D.H.TriangleNumberSize);
    D.Corners.push_back(C);
    D.Neighbours.push_back(N);
  }
  S.SetPosition(D.H.StartOffsetOfEdgeList);
  for (int e = 0; e < D.H.NumberOfEdgeRecords; ++e)
    D.Edges.push_back(ReadNumber(S, D.H.TriangleNumberSize));
  return D;
}

}  // namespace

TEST(Terrain, PlainShuffledAndJitteredGridsGiveTheSameLinkedMesh) {
  const TTempDir Tmp;
  const fs::path& Dir = Tmp.Path();
  const int Cells = 40;
  for (const char* Options : {"", "--shuffle", "--shuffle --jitter", "--jitter --blank"}) {
    const std::string Txt = (Dir / "grid.txt").string();
    const std::string Cmd = std::string(MAKE_TERRAIN_EXE) + " " + Txt + " --cells " +
                            std::to_string(Cells) + " " + Options + " 2>/dev/null";
    ASSERT_EQ(std::system(Cmd.c_str()), 0);
    std::ostringstream Out;
    ASSERT_EQ(RunCoordsToKVX({Txt}, Out), 0) << Out.str();
    const TDecoded D = Decode((Dir / "grid.kvx").string());

    SCOPED_TRACE(Options);
    EXPECT_EQ(int{D.H.NumberOfVertices}, (Cells + 1) * (Cells + 1));
    ASSERT_EQ(int{D.H.NumberOfTriangles}, 2 * Cells * Cells);
    int Open = 0;
    std::set<int> WithOpenSide;
    for (int t = 0; t < D.H.NumberOfTriangles; ++t) {
      for (int k = 0; k < 3; ++k) {
        const int N = D.Neighbours[t][k];
        if (N == -1) {
          ++Open;
          WithOpenSide.insert(t + 1);
          continue;
        }
        // The neighbour uses both end vertices of the side and links back.
        const auto& Other = D.Corners[N - 1];
        const int Va = D.Corners[t][k], Vb = D.Corners[t][(k + 1) % 3];
        EXPECT_NE(std::find(Other.begin(), Other.end(), Va), Other.end());
        EXPECT_NE(std::find(Other.begin(), Other.end(), Vb), Other.end());
        const auto& Back = D.Neighbours[N - 1];
        EXPECT_NE(std::find(Back.begin(), Back.end(), t + 1), Back.end());
      }
    }
    EXPECT_EQ(Open, 4 * Cells);  // only the outline is open
    EXPECT_EQ(std::vector<int>(WithOpenSide.begin(), WithOpenSide.end()), D.Edges);
    EXPECT_EQ(int{D.H.NumberOfStartPoints},
              std::min(50, static_cast<int>(std::nearbyint(std::sqrt(2.0 * Cells * Cells) / 2))));
  }
  fs::remove_all(Dir);
}

// --perturb moves the grid's nodes but never folds a triangle: every triangle of the
// text turns the way the unmoved grid's do, whatever the seed and whatever else is
// asked for.
TEST(Terrain, PerturbedGridsFoldNoTriangle) {
  const TTempDir Tmp;
  const std::string Txt = (Tmp.Path() / "perturbed.txt").string();
  for (const char* Options :
       {"--seed 1", "--seed 2 --shuffle --jitter", "--seed 4 --spacing 0.05 --jitter"}) {
    SCOPED_TRACE(Options);
    const std::string Cmd = std::string(MAKE_TERRAIN_EXE) + " " + Txt + " --cells 300 --perturb " +
                            Options + " 2>/dev/null";
    ASSERT_EQ(std::system(Cmd.c_str()), 0);
    std::ifstream In(Txt);
    // Corners as written: northing easting elevation.
    double N[3], E[3], Z[3];
    int Triangles = 0, Folded = 0;
    while (In >> N[0] >> E[0] >> Z[0] >> N[1] >> E[1] >> Z[1] >> N[2] >> E[2] >> Z[2]) {
      const double Twice = (E[1] - E[0]) * (N[2] - N[0]) - (N[1] - N[0]) * (E[2] - E[0]);
      // The grid's triangles turn clockwise in easting, northing.
      if (!(Twice < 0)) ++Folded;
      ++Triangles;
    }
    EXPECT_EQ(Triangles, 2 * 300 * 300);
    EXPECT_EQ(Folded, 0);
  }
}

TEST(Terrain, MakeTerrainHelpGoesToStandardOutput) {
  const TTempDir Tmp;
  const std::string Out = (Tmp.Path() / "help.txt").string();
  const std::string Err = (Tmp.Path() / "err.txt").string();
  const std::string Cmd = std::string(MAKE_TERRAIN_EXE) + " --help >" + Out + " 2>" + Err;
  const int Status = std::system(Cmd.c_str());
  ASSERT_TRUE(WIFEXITED(Status));
  EXPECT_EQ(WEXITSTATUS(Status), 0);
  std::ifstream O(Out), E(Err);
  const std::string Said((std::istreambuf_iterator<char>(O)), {});
  const std::string Complained((std::istreambuf_iterator<char>(E)), {});
  EXPECT_EQ(Said.rfind("Usage: make_terrain OUTPUT", 0), 0u) << Said;
  EXPECT_NE(Said.find("--perturb"), std::string::npos);
  EXPECT_EQ(Complained, "");
  // A mistake is still told on standard error, with a failing status.
  const int Bad = std::system(
      (std::string(MAKE_TERRAIN_EXE) + " --frobnicate >" + Out + " 2>" + Err + "").c_str());
  EXPECT_NE(WEXITSTATUS(Bad), 0);
}
