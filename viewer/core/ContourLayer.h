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
  // options and no Stop came since. Previous work is cancelled.
  void Start(const TTriangleMesh& Mesh, const TContourOptions& Options);
  // Cancels the worker, waits for it, and forgets the set: the mesh may change now.
  void Stop();
  // Takes the worker's set when it belongs to the current generation; true if one landed.
  bool Land();
  // Waits for the worker to finish (tests and benchmarks; the viewer never blocks on it).
  void Wait();

  bool Running() const { return FWorker.joinable() && !FFinished.load(); }
  // The landed set, or null while none is.
  const TContourSet* Lines() const { return FLines ? &*FLines : nullptr; }
  const TContourOptions& Options() const { return FOptions; }

  // Draws the landed lines that meet the view: index lines with pen Scale*2 (Scale is the
  // surface's pixels per screen pixel), and their levels as labels where they fit
  // without overlapping one another.
  void Draw(TMapViewCore& Map) const;

 private:
  void Join();

  TContourOptions FOptions;
  bool FHaveOptions = false;
  std::optional<TContourSet> FLines;
  std::thread FWorker;
  std::atomic<bool> FCancel{false}, FFinished{false};
  std::mutex FLock;                     // guards the two below
  std::optional<TContourSet> FPending;  // the worker's finished set
  unsigned FPendingGeneration = 0;
  unsigned FGeneration = 0;  // the user-interface thread's; the worker gets a copy
};

// A contour level as its label shows it: up to 10 significant digits, so that sums of
// a decimal interval read as typed (0.30000000000000004 shows as 0.3).
std::string ContourLabel(double Level);
