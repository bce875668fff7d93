// The converter's progress for a person waiting at a terminal: how much of the text has
// been read and merged, as percentages on one standard-error line that is rewritten in
// place, and the time taken at the end. Shown only when standard error is a terminal and
// the text is big enough to wait for; otherwise nothing at all is written, so scripts
// and standard output see no change.
#pragma once

#include <cstdint>
#include <functional>
#include <ostream>

// Where the progress goes and when it is shown; tests replace these.
struct TProgressOutput {
  std::ostream* Stream;                // standard error
  std::function<bool()> IsTerminal;    // whether a person is watching Stream
  std::function<double()> Seconds;     // a clock for the final time
  std::int64_t MinBytes = 50LL << 20;  // texts at most this long show nothing
};
TProgressOutput& ConverterProgressOutput();

class TConvertProgress {
 public:
  explicit TConvertProgress(std::int64_t TextBytes);
  ~TConvertProgress();
  TConvertProgress(const TConvertProgress&) = delete;
  TConvertProgress& operator=(const TConvertProgress&) = delete;

  bool Shown() const { return FStream != nullptr; }
  // The text is read and checked up to byte Read and merged up to byte Merged.
  void Update(std::int64_t Read, std::int64_t Merged);
  // Both passes are over: the line shows 100% and the time taken, and ends.
  void Finish();
  // Ends the line without the time, so that a message can follow on a line of its own.
  void EndLine();

 private:
  int Percent(std::int64_t Bytes) const;
  std::ostream* FStream = nullptr;
  std::int64_t FTextBytes;
  double FStart = 0;
  int FRead = -1, FMerged = -1;
};
