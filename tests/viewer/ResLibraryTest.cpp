// A numbered-text library beside the program replaces texts everywhere they are looked up.
#include <gtest/gtest.h>

#include <filesystem>

#include "About.h"
#include "Biglist.h"
#include "ResComps.h"
#include "ResText.h"
#include "TempDir.h"
#include "Utils.h"

namespace {

// Chooses the library before any text is looked up, as the programs do at start-up.
class TLibraryEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    Dir = std::filesystem::temp_directory_path() / ("kvx-library-" + std::to_string(::getpid()));
    std::filesystem::create_directories(Dir);
    WriteFileText((Dir / "kvxtexts.txt").string(),
                  "# Spanish texts\n"
                  "6112=Indice de lista fuera de rango\n"
                  "6527=<Nulo>\n"
                  "8210=Versi\xC3\xB3n\n"
                  "8215=Acerca de\n"
                  "8217=Acerca de %s\n"
                  "8214=Aceptar\n"
                  "900=" +
                      std::string(1020, 'a') + "\xC3\xB1\xC3\xB1\xC3\xB1\xC3\xB1\xC3\xB1\n");
    OwnStringTable()[999] = "kvxtexts.txt";
    InitResourceModule(Dir.string());
  }
  void TearDown() override {
    DoneResourceModule();
    OwnStringTable().erase(999);
    std::filesystem::remove_all(Dir);
  }
  std::filesystem::path Dir;
};

const auto* const Registered = ::testing::AddGlobalTestEnvironment(new TLibraryEnvironment);

}  // namespace

TEST(ResourceLibrary, ReplacesMessagesOfBothPrograms) {
  ASSERT_TRUE(ResourceLibraryLoaded());
  TBigList List;
  try {
    List.Items(3);
    FAIL() << "no list index error";
  } catch (const EListError& E) {
    EXPECT_EQ(std::string(E.what()), "Indice de lista fuera de rango (TBigList)");
  }
  EXPECT_EQ(FormatFloatOrNull(NullValue, 3), "<Nulo>");
  // Not in the library: the default text.
  EXPECT_EQ(ResourceTextDef(6608, "No version info found in %s."), "No version info found in %s.");
}

TEST(ResourceLibrary, CutsLongTextsAtWholeCharacters) {
  // 1025 characters, 1030 bytes: 1023 characters are 1026 bytes.
  EXPECT_EQ(ResourceText(900), std::string(1020, 'a') + "\xC3\xB1\xC3\xB1\xC3\xB1");
}

TEST(ResourceLibrary, ReplacesTheAboutBoxDesignTexts) {
  TTempDir Dir;
  WriteFileText(Dir.File("KVXViewer"), "no version information");
  TfrmAboutBox Box(nullptr, Dir.File("KVXViewer"));
  EXPECT_EQ(Box.lblVersion->text(), "Versi\xC3\xB3n");
  EXPECT_EQ(Box.btnOK->text(), "Aceptar");
  EXPECT_EQ(Box.windowTitle(), "Acerca de");
  EXPECT_EQ(Box.lblOS->text(), "For Windows 95,98,2000 and XP   ");  // no entry 8213
  // The label re-sized itself to the replaced text.
  EXPECT_EQ(Box.lblVersion->width(), Box.lblVersion->sizeHint().width());
}
