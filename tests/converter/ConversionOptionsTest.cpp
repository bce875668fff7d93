#include "ConverterFixture.h"

namespace {

using ConversionOptions = ConverterRun;

// Two triangles sharing a side, one repeated corner-for-corner line as a degenerate
// triangle, and a third triangle on the shared side (a non-manifold side).
const char* const Text =
    "0 0 1\n0 10 1\n10 10 1\n\n"
    "0 0 1\n10 10 1\n10 0 1\n\n"
    "0 0 1\n0 0 1\n5 5 1\n\n"
    "0 0 1\n10 10 1\n20 20 1\n";

TEST_F(ConversionOptions, WithoutOptionsTheOutputIsAsBefore) {
  const std::string In = Write("a.txt", Text);
  ASSERT_EQ(Run({In}), 0) << Output;
  EXPECT_EQ(Output, "ASCII to Kelvane KVX Converter\n3 triangles written to " +
                        (Dir / "a.kvx").string() + "\n");
}

TEST_F(ConversionOptions, SummaryAddsOneLine) {
  const std::string In = Write("a.txt", Text);
  for (const char* Opt : {"--summary", "-v"}) {
    ASSERT_EQ(Run({Opt, In}), 0) << Output;
    ASSERT_EQ(Lines().size(), 3u) << Output;
    EXPECT_EQ(Lines()[1], "3 triangles written to " + (Dir / "a.kvx").string());
    EXPECT_EQ(Lines()[2],
              "Summary: 12 corners read, 6 vertices after merging, 1 degenerate triangles dropped, "
              "6 open sides, 1 non-manifold sides");
  }
}

TEST_F(ConversionOptions, QuietPrintsNothingOnSuccessButStillTheError) {
  const std::string In = Write("a.txt", Text);
  for (const char* Opt : {"--quiet", "-q"}) {
    ASSERT_EQ(Run({In, Opt}), 0);
    EXPECT_EQ(Output, "");
    EXPECT_GT(fs::file_size(Dir / "a.kvx"), 149u);
  }
  const std::string Bad = Write("bad.txt", "0 0 1\nx y z\n");
  EXPECT_EQ(Run({"--quiet", Bad}), 1);
  EXPECT_NE(Output.find("Error reading line 2"), std::string::npos) << Output;
  EXPECT_EQ(Run({"-q", (Dir / "missing.txt").string()}), 1);
  EXPECT_FALSE(Output.empty());
}

}  // namespace
