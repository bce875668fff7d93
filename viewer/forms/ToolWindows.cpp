#include "ToolWindows.h"

#include "HeaderInfo.h"
#include "HealthCheck.h"
#include "TriInfo.h"

TToolWindows::TToolWindows(QWidget* MainWindow)
    : FTriInfo(std::make_unique<TfrmTriInfo>(MainWindow)),
      FHeaderInfo(std::make_unique<TfrmHeaderInfo>(MainWindow)),
      FHealthCheck(std::make_unique<TfrmHealthCheck>(MainWindow)) {}

// The health check goes first, the triangle info last: the reverse of their creation.
TToolWindows::~TToolWindows() {
  FHealthCheck.reset();
  FHeaderInfo.reset();
  FTriInfo.reset();
}
