#include "ToolWindows.h"

#include <QWidget>

namespace {
// Placeholder windows until the real tool windows are wired in: hidden stay-on-top
// windows that accept every call.
template <class Interface>
class TPlaceholder : public Interface {
 public:
  // The window is a member yet also a Qt child of Main, so this object must be destroyed before
  // Main; otherwise Main would try to delete a member. Declaring the tool windows after the main
  // window gives that order.
  explicit TPlaceholder(QWidget* Main) : FWindow(Main, Qt::Tool | Qt::WindowStaysOnTopHint) {}
  TToolWindowEvents& Events() override { return FEvents; }
  void SetVisible(bool V) override { FWindow.setVisible(V); }
  bool IsVisible() const override { return FWindow.isVisible(); }

 protected:
  QWidget FWindow;
  TToolWindowEvents FEvents;
};

class TTriInfoPlaceholder : public TPlaceholder<ITriangleInfo> {
 public:
  using TPlaceholder::TPlaceholder;
  void SetModel(TKelvaneTINModel*) override {}
  void ResetTriangleInfo() override {}
  void ShowTriangle(TTriangle*) override {}
};
class THeaderPlaceholder : public TPlaceholder<IHeaderInfo> {
 public:
  using TPlaceholder::TPlaceholder;
  void ShowHeader(const TKVXFileHeader&) override {}
};
class THealthPlaceholder : public TPlaceholder<IHealthCheck> {
 public:
  using TPlaceholder::TPlaceholder;
  void CheckModel(TKelvaneTINModel&) override {}
};
}  // namespace

TToolWindows::TToolWindows(QWidget* MainWindow)
    : FTriInfo(std::make_unique<TTriInfoPlaceholder>(MainWindow)),
      FHeaderInfo(std::make_unique<THeaderPlaceholder>(MainWindow)),
      FHealthCheck(std::make_unique<THealthPlaceholder>(MainWindow)) {}

TToolWindows::~TToolWindows() = default;
