// One QApplication for the widget tests (offscreen; ctest sets QT_QPA_PLATFORM).
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QSettings>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

class TQtEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int Argc = 1;
    static char Name[] = "viewer_tests";
    static char* Argv[] = {Name, nullptr};
    App = new QApplication(Argc, Argv);
    // The viewer's settings go to a folder of this process's own, never the user's.
    std::string Folder = (std::filesystem::temp_directory_path() / "kvx-settings-XXXXXX").string();
    if (::mkdtemp(Folder.data())) {
      SettingsFolder = Folder;
      for (auto Scope : {QSettings::UserScope, QSettings::SystemScope})
        QSettings::setPath(QSettings::NativeFormat, Scope, QString::fromStdString(Folder));
    }
  }
  void TearDown() override {
    delete App;
    if (!SettingsFolder.empty()) std::filesystem::remove_all(SettingsFolder);
  }

 private:
  QApplication* App = nullptr;
  std::string SettingsFolder;
};

const auto* const Registered = ::testing::AddGlobalTestEnvironment(new TQtEnvironment);

}  // namespace
