// The map's contour layer: contour lines traced on a worker thread, once per model and
// interval, and drawn through the map view's world drawing (screen and page alike).
//
// Threading: Start, Stop, Land and Draw run on the user-interface thread; the worker only
// reads the mesh and writes its finished set under a lock, then calls OnReady (on the
// worker thread; the host posts a call of Land to its own thread). Every Start and Stop
// begins a new generation: a set traced for an older one never lands. Stop cancels and
// waits for the worker, so the mesh may change once it returns.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "Contours.h"

class TMapViewCore;
class TTriangleMesh;

class TContourLayer {
 public:
  TContourLayer() = default;
  ~TContourLayer();
  TContourLayer(const TContourLayer&) = delete;
  TContourLayer& operator=(const TContourLayer&) = delete;

  // Called on the worker thread when a set is ready to Land.
  std::function<void()> OnReady;

  // Traces Mesh with Options unless the set shown (or being traced) is for the same
  // options and no Stop came since. Previous work is cancelled; the lines shown stay
  // until the new ones land.
  void Start(const TTriangleMesh& Mesh, const TContourOptions& Options);
  // Cancels the worker, waits for it, and forgets the set: the mesh may change now.
  void Stop();
  // Takes the worker's result when it belongs to the current generation; true if one
  // landed. A run that ran out of memory lands no lines: the previous ones stay, and
  // Problem says why; levels the mesh cannot take land an empty set with their problem.
  bool Land();
  // What went wrong in the run that landed last; empty when nothing did.
  const std::string& Problem() const { return FProblem; }
  // The tracing function (tests put one that runs out of memory).
  using TTracer = TContourSet (*)(const TTriangleMesh&, const TContourOptions&,
                                  const std::atomic<bool>*);
  void SetTracer(TTracer Tracer) { FTracer = Tracer; }
  // Waits for the worker to finish (tests and benchmarks; the viewer never blocks on it).
  void Wait();

  bool Running() const { return FWorker.joinable() && !FFinished.load(); }
  // The landed set, or null while none is, and the options it was traced at.
  const TContourSet* Lines() const { return FLines ? &*FLines : nullptr; }
  const TContourOptions& Options() const { return FLinesOptions; }

  // Draws the landed lines that meet the view: index lines with pen Scale*2 (Scale is the
  // surface's pixels per screen pixel), and their levels as labels where they fit
  // without overlapping one another.
  void Draw(TMapViewCore& Map) const;

 private:
  void Join();
  // Cancels the worker, waits for it and drops what it left; the landed set stays.
  void Cancel();

  // What a run hands over: its set (none when it ran out of memory) and its problem.
  struct TResult {
    std::optional<TContourSet> Set;
    std::string Problem;
    TContourOptions Options;
  };

  TTracer FTracer = TraceContours;
  TContourOptions FOptions;  // of the run shown or being traced
  bool FHaveOptions = false;
  std::optional<TContourSet> FLines;
  TContourOptions FLinesOptions;
  std::string FProblem;
  std::thread FWorker;
  std::atomic<bool> FCancel{false}, FFinished{false};
  std::mutex FLock;                 // guards the two below
  std::optional<TResult> FPending;  // the worker's finished run
  unsigned FPendingGeneration = 0;
  unsigned FGeneration = 0;  // the user-interface thread's; the worker gets a copy
};

// A contour level as its label shows it: up to 10 significant digits, so that sums of
// a decimal interval read as typed (0.30000000000000004 shows as 0.3).
std::string ContourLabel(double Level);
