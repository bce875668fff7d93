// Progress and cancelling of a long piece of work (a load, a check) that one thread does
// while another watches: the worker reports its steps, the watcher reads how far it got
// and may ask it to stop. The worker stops at its next report, by EWorkCancelled, having
// changed nothing it was not building for itself.
#pragma once

#include <atomic>
#include <cstdint>

#include "Baseobj.h"

class EWorkCancelled : public Exception {
 public:
  EWorkCancelled() : Exception("Cancelled") {}
};

class TWorkProgress {
 public:
  virtual ~TWorkProgress() = default;

  // The worker's side: Done of Total steps are done. Throws EWorkCancelled once Cancel
  // has been called (here or from any other thread).
  void Step(std::int64_t Done, std::int64_t Total) {
    FDone.store(Done, std::memory_order_relaxed);
    FTotal.store(Total, std::memory_order_relaxed);
    Reported(Done, Total);
    if (Cancelled()) throw EWorkCancelled();
  }

  // The watcher's side.
  void Cancel() { FCancelled.store(true, std::memory_order_relaxed); }
  bool Cancelled() const { return FCancelled.load(std::memory_order_relaxed); }
  // How far the work is, 0..1; 0 before the first report.
  double Fraction() const {
    const std::int64_t Total = FTotal.load(std::memory_order_relaxed);
    const std::int64_t Done = FDone.load(std::memory_order_relaxed);
    if (Total <= 0) return 0;
    return Done <= 0 ? 0.0 : Done >= Total ? 1.0 : double(Done) / double(Total);
  }

 protected:
  // Every report, on the worker's thread, before the cancel check (a hook for callers
  // that want to see each step).
  virtual void Reported(std::int64_t /*Done*/, std::int64_t /*Total*/) {}

 private:
  std::atomic<bool> FCancelled{false};
  std::atomic<std::int64_t> FDone{0}, FTotal{0};
};
