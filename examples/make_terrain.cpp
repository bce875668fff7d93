// Writes a synthetic terrain as a coordinates file for CoordsToKVX: a regular grid of
// cells split into two triangles each, smooth elevations, CR LF line ends.
//
//   make_terrain OUTPUT [--cells N | --size COLSxROWS] [--spacing S] [--origin E,N]
//                [--shuffle] [--jitter] [--perturb] [--round] [--blank] [--seed N]
//
// --shuffle  writes the triangles in random order (and rotates their corners)
// --jitter   moves every written corner by up to 0.0004 in each axis, so repeated corners
//            differ but stay within the 0.001 merge tolerance of each other
// --perturb  moves each grid node by up to 1/8 of the spacing in each axis (the same for
//            every use); no triangle folds (needs a spacing of at least 0.05)
// --round    keeps only the cells inside the ellipse that fills the grid
// --blank    an empty line after every triangle
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

struct TOptions {
  std::string Output;
  int Cols = 100, Rows = 100;
  double Spacing = 2.0;
  double OriginE = 500000.0, OriginN = 4000000.0;
  bool Shuffle = false, Jitter = false, Perturb = false, Round = false, Blank = false;
  unsigned Seed = 1;
};

// How far --perturb moves a node, in each axis, as a share of the spacing. A triangle of
// the grid has legs s along an axis or a diagonal, and twice its area is s^2. Moving its
// corners by at most d*s in each axis changes that by at most (6 d + 8 d^2) s^2 (a
// diagonal leg against the moves: 4 d, an axis leg: 2 d, the moves against each other:
// 8 d^2), which stays below s^2 for d up to 0.14. At 1/8 a triangle keeps at least an
// eighth of its area, with room left for the text's four decimals and --jitter's 0.0004
// once the spacing is at least MinPerturbSpacing.
constexpr double PerturbShare = 0.125;
constexpr double MinPerturbSpacing = 0.05;

[[noreturn]] void Usage(bool Asked = false) {
  std::fputs(
      "Usage: make_terrain OUTPUT [--cells N | --size COLSxROWS] [--spacing S] [--origin E,N]\n"
      "                    [--shuffle] [--jitter] [--perturb] [--round] [--blank] [--seed N]\n"
      "A grid of N x N cells gives 2 N^2 triangles (--cells 1000: 2,000,000).\n"
      "  --shuffle  triangles in random order, their corners rotated\n"
      "  --jitter   every written corner moved by up to 0.0004 in each axis\n"
      "  --perturb  every grid node moved by up to 1/8 of the spacing in each axis; no\n"
      "             triangle folds (needs --spacing of at least 0.05)\n"
      "  --round    only the cells inside the ellipse that fills the grid\n"
      "  --blank    an empty line after every triangle\n",
      Asked ? stdout : stderr);
  std::exit(Asked ? 0 : 2);
}

TOptions Parse(int argc, char** argv) {
  TOptions O;
  for (int i = 1; i < argc; ++i) {
    const std::string A = argv[i];
    auto Next = [&]() -> const char* {
      if (i + 1 >= argc) Usage();
      return argv[++i];
    };
    if (A == "--cells")
      O.Cols = O.Rows = std::atoi(Next());
    else if (A == "--size") {
      if (std::sscanf(Next(), "%dx%d", &O.Cols, &O.Rows) != 2) Usage();
    } else if (A == "--spacing")
      O.Spacing = std::atof(Next());
    else if (A == "--origin") {
      if (std::sscanf(Next(), "%lf,%lf", &O.OriginE, &O.OriginN) != 2) Usage();
    } else if (A == "--shuffle")
      O.Shuffle = true;
    else if (A == "--jitter")
      O.Jitter = true;
    else if (A == "--perturb")
      O.Perturb = true;
    else if (A == "--round")
      O.Round = true;
    else if (A == "--blank")
      O.Blank = true;
    else if (A == "--seed")
      O.Seed = static_cast<unsigned>(std::atoi(Next()));
    else if (A == "--help" || A == "-h")
      Usage(true);
    else if (!A.empty() && A[0] == '-')
      Usage();
    else
      O.Output = A;
  }
  if (O.Output.empty() || O.Cols < 1 || O.Rows < 1 || !(O.Spacing > 0)) Usage();
  if (O.Perturb && !(O.Spacing >= MinPerturbSpacing)) {
    std::fprintf(stderr, "make_terrain: --perturb needs --spacing of at least %g\n",
                 MinPerturbSpacing);
    std::exit(2);
  }
  return O;
}

}  // namespace

int main(int argc, char** argv) {
  const TOptions O = Parse(argc, argv);
  std::mt19937_64 Rng(O.Seed);
  std::uniform_real_distribution<double> Unit(-1.0, 1.0);
  const int NX = O.Cols + 1, NY = O.Rows + 1;

  // Node positions; a node's elevation is a smooth function of where it lies.
  std::vector<double> E(static_cast<size_t>(NX) * NY), N(E.size()), Z(E.size());
  for (int r = 0; r < NY; ++r)
    for (int c = 0; c < NX; ++c) {
      const size_t i = static_cast<size_t>(r) * NX + c;
      double dx = 0, dy = 0;
      if (O.Perturb && c > 0 && c < NX - 1 && r > 0 && r < NY - 1) {
        dx = Unit(Rng) * PerturbShare * O.Spacing;
        dy = Unit(Rng) * PerturbShare * O.Spacing;
      }
      const double x = c * O.Spacing + dx, y = r * O.Spacing + dy;
      E[i] = O.OriginE + x;
      N[i] = O.OriginN + y;
      Z[i] = 120.0 + 15.0 * std::sin(x / 37.0) * std::cos(y / 53.0) + 0.02 * x - 0.015 * y +
             4.0 * std::sin((x + 2 * y) / 11.0);
    }

  // Two triangles per cell, the diagonal alternating like a survey grid.
  std::vector<std::uint32_t> Tri;
  Tri.reserve(static_cast<size_t>(O.Cols) * O.Rows * 6);
  for (int r = 0; r < O.Rows; ++r)
    for (int c = 0; c < O.Cols; ++c) {
      if (O.Round) {
        const double u = (c + 0.5) / O.Cols * 2 - 1, v = (r + 0.5) / O.Rows * 2 - 1;
        if (u * u + v * v > 1) continue;
      }
      const std::uint32_t a = r * NX + c, b = a + 1, d = a + NX, e = d + 1;
      if ((r + c) % 2 == 0)
        Tri.insert(Tri.end(), {a, d, e, a, e, b});
      else
        Tri.insert(Tri.end(), {a, d, b, b, d, e});
    }
  const size_t Count = Tri.size() / 3;
  std::vector<size_t> Order(Count);
  for (size_t i = 0; i < Count; ++i) Order[i] = i;
  if (O.Shuffle) std::shuffle(Order.begin(), Order.end(), Rng);

  std::FILE* F = std::fopen(O.Output.c_str(), "wb");
  if (!F) {
    std::perror(O.Output.c_str());
    return 1;
  }
  std::setvbuf(F, nullptr, _IOFBF, 1 << 20);
  std::uniform_int_distribution<int> Jit(-4, 4);  // units of 0.0001
  for (size_t t : Order) {
    const int Rot = O.Shuffle ? static_cast<int>(Rng() % 3) : 0;
    for (int k = 0; k < 3; ++k) {
      const size_t i = Tri[t * 3 + (k + Rot) % 3];
      double y = N[i], x = E[i], z = Z[i];
      if (O.Jitter) {
        y += Jit(Rng) * 1e-4;
        x += Jit(Rng) * 1e-4;
        z += Jit(Rng) * 1e-4;
      }
      std::fprintf(F, "%.4f %.4f %.4f\r\n", y, x, z);
    }
    if (O.Blank) std::fputs("\r\n", F);
  }
  if (std::fclose(F) != 0) {
    std::perror(O.Output.c_str());
    return 1;
  }
  std::fprintf(stderr, "%zu triangles written to %s\n", Count, O.Output.c_str());
  return 0;
}
