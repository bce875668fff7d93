// What the main window asks of its three tool windows, and what they ask back. The
// tool windows never select anything themselves: they raise OnSelectTriangle or
// OnZoomToTriangle, and the main window selects, repaints and calls ShowTriangle back.
//
// Triangle references held by a tool window are non-owning; the main window calls
// ResetTriangleInfo / CheckModel on every load, and a tool window must never reach a
// triangle of a model that has been cleared.
#pragma once

#include <functional>

class TTriangle;
class TKelvaneTINModel;
struct TKVXFileHeader;

// Events a tool window raises towards the main window.
struct TToolWindowEvents {
  // Select this triangle (none clears the selection).
  std::function<void(TTriangle*)> OnSelectTriangle;
  // Zoom to the selected triangle.
  std::function<void()> OnZoomToTriangle;
  // The user closed the window with its own close control; it is only hidden.
  std::function<void()> OnClose;
  // A check started on a worker thread (the main window then watches its progress).
  std::function<void()> OnCheckStarted;
};

class ITriangleInfo {
 public:
  virtual ~ITriangleInfo() = default;
  // The model whose triangles are shown; set once, the object lives for the whole run.
  virtual void SetModel(TKelvaneTINModel* Model) = 0;
  // Blank the window and empty its history (before every load).
  virtual void ResetTriangleInfo() = 0;
  virtual void ShowTriangle(TTriangle* Triangle) = 0;
  virtual TToolWindowEvents& Events() = 0;
  virtual void SetVisible(bool Visible) = 0;
  virtual bool IsVisible() const = 0;
};

class IHeaderInfo {
 public:
  virtual ~IHeaderInfo() = default;
  virtual void ShowHeader(const TKVXFileHeader& Header) = 0;
  virtual TToolWindowEvents& Events() = 0;
  virtual void SetVisible(bool Visible) = 0;
  virtual bool IsVisible() const = 0;
};

class IHealthCheck {
 public:
  virtual ~IHealthCheck() = default;
  // Runs the health check on the (freshly loaded) model and lists its problems. Called
  // after every load attempt, also a failed one, so no row outlives its triangle.
  virtual void CheckModel(TKelvaneTINModel& Model) = 0;
  // CheckModel for a model that is shown already: the rows may be filled later, from a
  // worker thread, so that the first picture does not wait for them.
  virtual void CheckShownModel(TKelvaneTINModel& Model) { CheckModel(Model); }
  // The model is about to be refilled or freed: every worker reading it stops first.
  virtual void ModelChanging() {}
  // How far the check running on a worker is, 0..100, or -1 when none runs.
  virtual int CheckPercent() const { return -1; }
  // Stops the running check; the window says so and can run it again.
  virtual void CancelCheck() {}
  virtual TToolWindowEvents& Events() = 0;
  virtual void SetVisible(bool Visible) = 0;
  virtual bool IsVisible() const = 0;
};
