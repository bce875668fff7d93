// Timing shared by the benchmarks: the best wall time of several runs, so that a busy
// moment of the machine does not count.
#pragma once

#include <algorithm>
#include <chrono>

template <class F>
double BestSeconds(int Repeats, F&& Run) {
  using TClock = std::chrono::steady_clock;
  double Best = 1e30;
  for (int i = 0; i < Repeats; ++i) {
    const auto T0 = TClock::now();
    Run();
    Best = std::min(Best, std::chrono::duration<double>(TClock::now() - T0).count());
  }
  return Best;
}
