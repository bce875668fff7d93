/*
 * Hands out task numbers from one shared atomic counter to the calling thread and its helpers. The
 * caller works too, then joins every helper before rethrowing the first error found in slot order.
 */
#include "Parallel.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <thread>
#include <vector>

unsigned TaskThreads() { return std::clamp(std::thread::hardware_concurrency(), 1u, 4u); }

void RunTasks(size_t Count, const std::function<void(size_t)>& Task) {
  if (Count == 0) return;
  std::atomic<size_t> Next{0};
  // The caller counts as a worker: 10 tasks on 4 threads start 3 helpers, a single task none.
  const size_t Helpers = std::min<size_t>(TaskThreads(), Count) - 1;
  std::vector<std::exception_ptr> Errors(Helpers + 1);
  auto Work = [&](size_t Thread) {
    try {
      for (size_t i; (i = Next.fetch_add(1)) < Count;) Task(i);
    } catch (...) {
      Errors[Thread] = std::current_exception();
      Next = Count;
    }
  };
  std::vector<std::thread> Threads;
  try {
    for (size_t t = 1; t <= Helpers; ++t) Threads.emplace_back(Work, t);
  } catch (...) {
    // No thread to be had: the threads already started and this one do the work.
  }
  Work(0);
  for (std::thread& T : Threads) T.join();
  for (const std::exception_ptr& E : Errors)
    if (E) std::rethrow_exception(E);
}
