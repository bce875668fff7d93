/*
 * Rewrites one terminal line with two percentages while a text is converted. The constructor sets
 * FStream only for a long text on a terminal, and while it is null the other calls write nothing.
 * Finish and EndLine clear it, so the line is ended once, whichever comes first.
 */
#include "ConvertProgress.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>

TProgressOutput& ConverterProgressOutput() {
  static TProgressOutput Output{
      &std::cerr, [] { return ::isatty(STDERR_FILENO) == 1; },
      [] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
      }};
  return Output;
}

TConvertProgress::TConvertProgress(std::int64_t TextBytes) : FTextBytes(TextBytes) {
  const TProgressOutput& O = ConverterProgressOutput();
  // A MinBytes of zero or more also keeps Percent from dividing by zero.
  if (TextBytes <= O.MinBytes || !O.Stream || !O.IsTerminal || !O.IsTerminal()) return;
  FStream = O.Stream;
  FStart = O.Seconds();
  Update(0, 0);
}

TConvertProgress::~TConvertProgress() { EndLine(); }

void TConvertProgress::EndLine() {
  if (FStream && FRead >= 0) *FStream << '\n' << std::flush;
  FStream = nullptr;
}

int TConvertProgress::Percent(std::int64_t Bytes) const {
  // Rounds down: 199 of 200 bytes give 99, so 100 means the whole text.
  return static_cast<int>(std::clamp<std::int64_t>(Bytes, 0, FTextBytes) * 100 / FTextBytes);
}

void TConvertProgress::Update(std::int64_t Read, std::int64_t Merged) {
  if (!FStream) return;
  const int R = Percent(Read), M = Percent(Merged);
  // Calls within the same percent write nothing.
  if (R == FRead && M == FMerged) return;
  FRead = R;
  FMerged = M;
  *FStream << "\rRead " << R << "%, merged " << M << "%" << std::flush;
}

void TConvertProgress::Finish() {
  if (!FStream) return;
  Update(FTextBytes, FTextBytes);
  char Time[32];
  std::snprintf(Time, sizeof Time, "%.1f", ConverterProgressOutput().Seconds() - FStart);
  *FStream << " in " << Time << " s\n" << std::flush;
  FStream = nullptr;  // the line is ended
}
