// The whole-model check's speed, each figure a ratio against a measurement of the same
// run:
//   all       every check (health rules and the whole-model check) against the load
//   growth    the whole-model check per triangle on the large model against the small
//             one: near 1 when the cost grows linearly; and the same for the plan
//             overlap test alone (the grid and the pair tests, from the progress
//             reports: 20 when it starts, 60 when the next test starts)
//   phases    where the time of all checks goes (best of the repeats per phase), from
//             the progress reports: first read and health rules, plan overlap, sides
//             and vertices, links, near-duplicates, the rest
//   modelcheck_bench LARGE.kvx SMALL.kvx [REPEATS]
//
// The loads repeated in one process after the first reuse the blocks the model before
// gave back (the pools keep them), while every check works in fresh memory, which the
// system clears first: "all" sets a check in fresh memory against a load in reused
// memory. The first load and check in a process, as a user meets them when the viewer
// opens a model and checks it, both work in fresh memory:
//   modelcheck_bench --first MODEL.kvx
// prints the wall and processor times of both and their ratios, for run.sh, which takes
// the medians over several processes. On a loaded machine the wall ratio depends on what
// the other processes take from the cores during each phase; the processor-time ratio
// (all threads' time) does not, and shows whether the work itself holds the target.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <iterator>
#include <string>
#include <vector>

#include "BenchTiming.h"
#include "KVXModelCheck.h"

namespace {
// The processor time of every thread of the process (user and system): what a phase
// costs, whatever other processes take from the cores meanwhile.
double ProcessCpuSeconds() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

struct TFigures {
  double Load, All, Whole, Overlap;
  double Phase[6];
  int Triangles;
};

TFigures Measure(const char* File, int Repeats) {
  TKelvaneTINModel Model;
  TFigures F{};
  F.Load = BestSeconds(Repeats, [&] { Model.LoadFromFile(File); });
  F.Triangles = Model.Triangles().Count();
  std::size_t Found = 0;
  F.All = BestSeconds(Repeats, [&] {
    std::vector<TModelFinding> Findings;
    CheckKVXModel(Model, Findings);
    Found = Findings.size();
  });
  const TModelCheckInput In = ModelCheckInputOf(Model);
  F.Whole = BestSeconds(Repeats, [&] {
    std::vector<TModelFinding> Findings;
    CheckWholeModel(Model, In, Findings);
  });
  F.Overlap = 1e30;
  for (int i = 0; i < Repeats; ++i) {
    using TClock = std::chrono::steady_clock;
    TClock::time_point From, To;
    TModelCheckControl C;
    C.OnProgress = [&](int P) {
      if (P >= 20 && From == TClock::time_point()) From = TClock::now();
      if (P >= 60 && To == TClock::time_point()) To = TClock::now();
    };
    std::vector<TModelFinding> Findings;
    CheckWholeModel(Model, In, Findings, C);
    F.Overlap = std::min(F.Overlap, std::chrono::duration<double>(To - From).count());
  }
  // The progress marks at which each phase of all checks ends.
  constexpr int Marks[6] = {20, 60, 75, 82, 95, 100};
  std::fill(std::begin(F.Phase), std::end(F.Phase), 1e30);
  for (int i = 0; i < Repeats; ++i) {
    using TClock = std::chrono::steady_clock;
    TClock::time_point At[7];
    At[0] = TClock::now();
    int Next = 0;
    TModelCheckControl C;
    C.OnProgress = [&](int P) {
      while (Next < 6 && P >= Marks[Next]) At[++Next] = TClock::now();
    };
    std::vector<TModelFinding> Findings;
    CheckKVXModel(Model, Findings, C);
    for (int k = 0; k < Next; ++k)
      F.Phase[k] = std::min(F.Phase[k], std::chrono::duration<double>(At[k + 1] - At[k]).count());
  }
  std::printf(
      "%s: %d triangles, %zu findings, load %.3f s, all checks %.3f s, whole %.3f s, overlap "
      "%.3f s\n",
      File, F.Triangles, Found, F.Load, F.All, F.Whole, F.Overlap);
  std::printf(
      "  phases: read+health %.3f, overlap %.3f, sides+vertices %.3f, links %.3f, "
      "near-duplicates %.3f, rest %.3f s\n",
      F.Phase[0], F.Phase[1], F.Phase[2], F.Phase[3], F.Phase[4], F.Phase[5]);
  return F;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--first") {
    TKelvaneTINModel Model;
    const double Cpu0 = ProcessCpuSeconds();
    const double Load = BestSeconds(1, [&] { Model.LoadFromFile(argv[2]); });
    const double Cpu1 = ProcessCpuSeconds();
    const double All = BestSeconds(1, [&] {
      std::vector<TModelFinding> Findings;
      CheckKVXModel(Model, Findings);
    });
    const double Cpu2 = ProcessCpuSeconds();
    std::printf(
        "first load: %.3f s (cpu %.3f s), all checks: %.3f s (cpu %.3f s), cpu ratio %.2f, "
        "ratio %.2f\n",
        Load, Cpu1 - Cpu0, All, Cpu2 - Cpu1, (Cpu2 - Cpu1) / (Cpu1 - Cpu0), All / Load);
    return 0;
  }
  if (argc < 3) {
    std::fprintf(stderr,
                 "usage: modelcheck_bench LARGE.kvx SMALL.kvx [REPEATS]\n"
                 "       modelcheck_bench --first MODEL.kvx\n");
    return 1;
  }
  const int Repeats = argc > 3 ? std::atoi(argv[3]) : 3;
  const TFigures Large = Measure(argv[1], Repeats), Small = Measure(argv[2], Repeats);
  std::printf("all checks / load (large), the loads after the first in reused memory: %.2f\n",
              Large.All / Large.Load);
  std::printf("growth per triangle, large / small: %.2f (near-linear: near 1)\n",
              (Large.Whole / Large.Triangles) / (Small.Whole / Small.Triangles));
  std::printf("overlap growth per triangle, large / small: %.2f (near-linear: near 1)\n",
              (Large.Overlap / Large.Triangles) / (Small.Overlap / Small.Triangles));
  return 0;
}
