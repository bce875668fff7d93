// The three tool windows, created after the main window in this order: triangle info,
// file header, health check.
#pragma once

#include <memory>

#include "ToolLinks.h"

class QWidget;

class TToolWindows {
 public:
  explicit TToolWindows(QWidget* MainWindow);
  ~TToolWindows();
  ITriangleInfo* TriInfo() const { return FTriInfo.get(); }
  IHeaderInfo* HeaderInfo() const { return FHeaderInfo.get(); }
  IHealthCheck* HealthCheck() const { return FHealthCheck.get(); }

 private:
  std::unique_ptr<ITriangleInfo> FTriInfo;
  std::unique_ptr<IHeaderInfo> FHeaderInfo;
  std::unique_ptr<IHealthCheck> FHealthCheck;
};
