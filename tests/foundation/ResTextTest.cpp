/*
 * Checks how numbered texts are looked up, from the parsing of a text library to the choice
 * between a loaded library, the program's own table and a caller's default. InitResourceModule and
 * DoneResourceModule switch state that later lookups share, so the order of calls matters in each
 * test.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "ResText.h"
#include "TempDir.h"

namespace fs = std::filesystem;

TEST(ResText, DefaultsWithoutLibrary) {
  InitResourceModule();
  EXPECT_FALSE(ResourceLibraryLoaded());
  EXPECT_EQ(ResourceText(6112), "");
  EXPECT_EQ(ResourceTextDef(6608, "No version info found in %s."), "No version info found in %s.");
}

TEST(ResText, ParseLibrary) {
  // Two entries survive: comments and the blank line are skipped, 70000 does not fit in 16 bits,
  // and x is no number.
  TStringTable T = ParseStringLibrary(
      "# comment\r\n6112=Listenindex\\tzu gro\xc3\x9f\r\n\n; other\n70000=too big\nx=bad\n"
      "6527=\\\\n\\n\n");
  EXPECT_EQ(T.size(), 2u);
  EXPECT_EQ(T[6112], "Listenindex\tzu gro\xc3\x9f");
  EXPECT_EQ(T[6527], "\\n\n");
}

TEST(ResText, LibraryNamedByString999TakesPrecedence) {
  const TTempDir Tmp;
  const fs::path& Dir = Tmp.Path();
  {
    std::ofstream F(Dir / "texts.txt");
    F << "6112=Index fuera de rango\n1=" << std::string(1500, 'a') << "\n";
  }
  OwnStringTable()[999] = "texts.txt";
  OwnStringTable()[7] = "own text";
  InitResourceModule(Dir.string());
  EXPECT_TRUE(ResourceLibraryLoaded());
  EXPECT_EQ(ResourceText(6112), "Index fuera de rango");
  EXPECT_EQ(ResourceText(6112 + 65536), "Index fuera de rango");  // numbers are 16-bit
  EXPECT_EQ(ResourceText(1).size(), 1023u);
  EXPECT_EQ(ResourceText(7), "");  // the library replaces the program's own table
  DoneResourceModule();
  EXPECT_EQ(ResourceText(7), "own text");

  // A named file that does not exist leaves the program's own texts, silently.
  OwnStringTable()[999] = "missing.txt";
  InitResourceModule(Dir.string());
  EXPECT_FALSE(ResourceLibraryLoaded());
  // The own table outlives the test, so its entries are taken out again.
  OwnStringTable().erase(999);
  OwnStringTable().erase(7);
  fs::remove_all(Dir);
}
