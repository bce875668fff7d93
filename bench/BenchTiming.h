// Timing shared by the benchmarks.
//
// BestSeconds: the best wall time of several runs, so that a busy moment of the machine
// does not count.
//
// AlternatedRatio: a ratio of two sides measured in turns (A, B, A, B, ...), one ratio
// per round, and the median of those ratios. When another process takes the cores for a
// while, it slows the runs of one or two rounds on both sides alike instead of all the
// runs of one side, and the median leaves those rounds out. The figure that the limits
// are set on.
#pragma once

#include <algorithm>
#include <chrono>
#include <vector>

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

// The median of Values (reorders them); 0 for none.
inline double Median(std::vector<double>& Values) {
  if (Values.empty()) return 0;
  std::sort(Values.begin(), Values.end());
  const size_t N = Values.size();
  return N % 2 ? Values[N / 2] : (Values[N / 2 - 1] + Values[N / 2]) / 2;
}

struct TAlternated {
  double Ratio;            // median over the rounds of A's time / B's time
  double A, B;             // median times of each side, seconds
  double Lowest, Highest;  // the spread of the rounds' ratios
};

// Rounds rounds of SetupA (untimed) and A (timed) and of SetupB (untimed) and B (timed);
// every other round B goes first, so that neither side always finds the caches as the
// other left them.
template <class FSetupA, class FA, class FSetupB, class FB>
TAlternated AlternatedRatio(int Rounds, FSetupA&& SetupA, FA&& A, FSetupB&& SetupB, FB&& B) {
  std::vector<double> Ratios, TA, TB;
  for (int i = 0; i < Rounds; ++i) {
    double SA = 0, SB = 0;
    const auto RunA = [&] {
      SetupA();
      SA = BestSeconds(1, A);
    };
    const auto RunB = [&] {
      SetupB();
      SB = BestSeconds(1, B);
    };
    if (i % 2 == 0) {
      RunA();
      RunB();
    } else {
      RunB();
      RunA();
    }
    TA.push_back(SA);
    TB.push_back(SB);
    Ratios.push_back(SA / SB);
  }
  TAlternated R{};
  R.Lowest = *std::min_element(Ratios.begin(), Ratios.end());
  R.Highest = *std::max_element(Ratios.begin(), Ratios.end());
  R.Ratio = Median(Ratios);
  R.A = Median(TA);
  R.B = Median(TB);
  return R;
}
