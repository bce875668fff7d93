// One QApplication for the widget tests (offscreen; ctest sets QT_QPA_PLATFORM).
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

namespace {

class TQtEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int Argc = 1;
    static char Name[] = "viewer_tests";
    static char* Argv[] = {Name, nullptr};
    App = new QApplication(Argc, Argv);
  }
  void TearDown() override { delete App; }

 private:
  QApplication* App = nullptr;
};

const auto* const Registered = ::testing::AddGlobalTestEnvironment(new TQtEnvironment);

}  // namespace
