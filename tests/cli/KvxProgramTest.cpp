/*
 * Pins what the program does with a command line before a command takes over: version and help go
 * to standard output with status 0, mistakes go to the error stream with status 1, and "--" ends
 * the search for help.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CliRun.h"
#include "KVXVersion.h"

namespace {

TEST(KvxProgram, VersionAndHelpGoToStandardOutput) {
  const TCliRun Version = RunKvxLine({"--version"});
  EXPECT_EQ(Version.Status, 0);
  EXPECT_EQ(Version.Out, std::string("kvx ") + KVX_VERSION_TEXT + "\n");
  for (const char* Help : {"--help", "-h", "help"}) {
    const TCliRun R = RunKvxLine({Help});
    EXPECT_EQ(R.Status, 0) << Help;
    EXPECT_NE(R.Out.find("Usage: kvx <command>"), std::string::npos) << Help;
    EXPECT_EQ(R.Err, "") << Help;
  }
}

// An empty command line counts as a mistake: it prints the usage too, but on the error stream and
// with status 1, unlike help that was asked for.
TEST(KvxProgram, MistakesAreErrorsNamingWhatWasWrong) {
  struct {
    std::vector<std::string> Args;
    const char* Message;
  } const Cases[] = {
      {{}, "Usage: kvx"},
      {{"--frobnicate"}, "kvx: unknown option --frobnicate\n"},
      {{"frobnicate", "a.kvx"}, "kvx: unknown command frobnicate\n"},
  };
  for (const auto& C : Cases) {
    const TCliRun R = RunKvxLine(C.Args);
    EXPECT_EQ(R.Status, 1) << C.Message;
    EXPECT_EQ(R.Out, "") << C.Message;
    EXPECT_NE(R.Err.find(C.Message), std::string::npos) << R.Err;
  }
}

TEST(KvxProgram, HelpIsAskedForOnlyBeforeTheEndOfOptions) {
  EXPECT_TRUE(kvxcli::AsksForHelp({"a.kvx", "--help"}));
  EXPECT_TRUE(kvxcli::AsksForHelp({"-h"}));
  EXPECT_FALSE(kvxcli::AsksForHelp({"--", "--help"}));
  EXPECT_FALSE(kvxcli::AsksForHelp({"a.kvx"}));
}

}  // namespace
