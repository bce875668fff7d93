/*
 * Runs the converter on one small text and checks how each option changes what is printed, and how
 * options are told from file names. Run replaces Output each time, so Lines() always speaks of the
 * latest run. Statuses are 0 for success and for usage or version requests, 1 for mistakes and
 * unreadable input.
 */
#include "ConverterFixture.h"
#include "KVXVersion.h"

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
    // Four triangles of 3 corners make 12. The distinct points are 0 0, 0 10, 10 10, 10 0, 5 5 and
    // 20 20, so 6, counting the one that only the dropped triangle uses. The side 0 0 to 10 10 has
    // three triangles, and the other two sides of each are open, 3 x 2 = 6. The last triangle lies
    // on a straight line but is kept, since its corners differ.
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
    // HeaderOf in the fixture reads 149 bytes as the header, so the file must hold more than that.
    EXPECT_GT(fs::file_size(Dir / "a.kvx"), 149u);
  }
  const std::string Bad = Write("bad.txt", "0 0 1\nx y z\n");
  EXPECT_EQ(Run({"--quiet", Bad}), 1);
  EXPECT_NE(Output.find("Error reading line 2"), std::string::npos) << Output;
  EXPECT_EQ(Run({"-q", (Dir / "missing.txt").string()}), 1);
  EXPECT_FALSE(Output.empty());
}

TEST_F(ConversionOptions, OptionsAnywhereAmongTheNames) {
  const std::string In = Write("a.txt", Text);
  const std::string Out = (Dir / "b").string();
  const std::string Summary =
      "Summary: 12 corners read, 6 vertices after merging, 1 degenerate triangles dropped, "
      "6 open sides, 1 non-manifold sides";
  // The cases fix which option wins: -q silences -v in either order, but never an unknown option.
  // The first unknown option is the one named, even when --version comes before it. --quiet=1 is
  // unknown because the option takes no value.
  struct {
    std::vector<std::string> Args;
    int Status;
    std::vector<std::string> Tail;  // the last lines printed
  } const Cases[] = {
      {{In, "-v", Out}, 0, {"3 triangles written to " + Out + ".kvx", Summary}},
      {{"--summary", In, "--", Out}, 0, {"3 triangles written to " + Out + ".kvx", Summary}},
      {{In, "-q", Out, "-v"}, 0, {}},
      {{"-v", "-q"}, 0, {}},
      {{In, "--frob", "-q", "--quiet=1"},
       1,
       {"ASCII to Kelvane KVX Converter", "Unknown option --frob"}},
      {{"-v", "--quiet=1", In}, 1, {"ASCII to Kelvane KVX Converter", "Unknown option --quiet=1"}},
      {{"--version", "-x", In}, 1, {"ASCII to Kelvane KVX Converter", "Unknown option -x"}},
      {{"-v", "--"}, 1, {"ASCII to Kelvane KVX Converter", "No input file named"}},
      {{"-q", "--surface", "s", "--help"}, 0, {}},
      {{"-v", "--version", "-q"}, 0, {}},
      {{"-v", "--version"}, 0, {"CoordsToKVX " KVX_VERSION_TEXT}},
  };
  for (const auto& C : Cases) {
    const std::string Named = ::testing::PrintToString(C.Args);
    EXPECT_EQ(Run(C.Args), C.Status) << Named << Output;
    const std::vector<std::string> L = Lines();
    if (C.Status == 1) {  // the mistake, then the whole usage
      ASSERT_GE(L.size(), 3u) << Named;
      // For a mistake, Tail holds the first two lines, not the last, because the long usage
      // follows them.
      EXPECT_EQ(std::vector<std::string>(L.begin(), L.begin() + 2), C.Tail) << Named;
      EXPECT_EQ(L.back(), "  --              ends the options: later arguments are file names");
    } else {
      ASSERT_GE(L.size(), C.Tail.size()) << Named;
      EXPECT_EQ(std::vector<std::string>(L.end() - C.Tail.size(), L.end()), C.Tail) << Named;
      // An empty Tail would match the end of any output, so this is what makes the silent cases
      // count.
      EXPECT_EQ(Output.empty(), C.Tail.empty()) << Named << Output;
    }
  }
  EXPECT_TRUE(fs::exists(Dir / "b.kvx"));
  // No case that succeeds leaves the output name to the default, so an a.kvx here would come from
  // a run that should have failed.
  EXPECT_FALSE(fs::exists(Dir / "a.kvx"));

  // Options alone print the short usage, as no arguments at all do.
  ASSERT_EQ(Run({}), 0);
  const std::string Bare = Output;
  EXPECT_EQ(Bare.find("Options:"), std::string::npos);
  for (const std::vector<std::string>& Alone : {std::vector<std::string>{"-v"}, {"--summary"}}) {
    EXPECT_EQ(Run(Alone), 0);
    EXPECT_EQ(Output, Bare);
  }

  // After "--" even the option names are file names, in any place.
  ASSERT_EQ(chdir(Dir.c_str()), 0);
  Write("-q", Text);
  // The first -v is still an option and brings the summary line; after "--", "-q" is the input and
  // "-v" the output, which gets .kvx added.
  EXPECT_EQ(Run({"-v", "--", "-q", "-v"}), 0) << Output;
  EXPECT_EQ(Lines(), (std::vector<std::string>{"ASCII to Kelvane KVX Converter",
                                               "3 triangles written to -v.kvx", Summary}));
  ASSERT_EQ(chdir("/"), 0);
}

}  // namespace
