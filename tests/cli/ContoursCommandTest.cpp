/*
 * Runs "kvx contours" on the sample model and compares the GeoJSON it writes with contours traced
 * directly by TraceContours. Further tests cover where options may stand and how they may be
 * spelled, and the messages for wrong arguments. The last one checks that a failed run neither
 * changes an existing output nor leaves a new file behind.
 */
#include <gtest/gtest.h>

#include <charconv>
#include <string>
#include <vector>

#include "CliRun.h"
#include "Contours.h"
#include "TINModel.h"
#include "TempDir.h"

namespace {

// An absolute path from the build's source folder, so the tests do not depend on the working
// folder. Tests only read this file, but one case names it as the output as well and relies on the
// command to refuse.
const std::string Sample = std::string(KVX_SOURCE_DIR) + "/examples/sample-terrain.kvx";

// The search resumes one character after each match, so overlapping matches count too: "aa" occurs
// twice in "aaa".
size_t CountOf(const std::string& Text, const std::string& What) {
  size_t N = 0;
  for (size_t At = Text.find(What); At != std::string::npos; At = Text.find(What, At + 1)) ++N;
  return N;
}

TEST(ContoursCommand, WritesEveryLineWithItsElevationAndExactCoordinates) {
  TTempDir Dir;
  const std::string Out = Dir.File("c.geojson");
  const TCliRun R = RunKvxLine({"contours", Sample, Out, "--interval", "2.5", "--base", "0.5"});
  ASSERT_EQ(R.Status, 0) << R.Err;
  EXPECT_EQ(R.Err, "");
  TKelvaneTINModel Model;
  Model.LoadFromFile(Sample);
  // The options must reach the tracer as these same doubles. 2.5 and 0.5 are exact in binary, so
  // reading them from text cannot add a difference.
  const TContourSet Set = TraceContours(Model, {2.5, 0.5});
  // Has to be ASSERT: front() on an empty list below would be undefined.
  ASSERT_FALSE(Set.Lines.empty());
  const std::string Text = ReadFileText(Out);
  EXPECT_EQ(Text.rfind("{\"type\":\"FeatureCollection\",\"features\":[", 0), 0u);
  EXPECT_EQ(CountOf(Text, "\"type\":\"LineString\""), Set.Lines.size());
  EXPECT_NE(R.Out.find(std::to_string(Set.Lines.size()) + " contour lines"), std::string::npos);
  // The first line's first point reads back to the very doubles traced.
  const TContourLine& L = Set.Lines.front();
  // 16 is the length of the text searched for, so At lands on the first character of the first
  // easting.
  const size_t At = Text.find("\"coordinates\":[[") + 16;
  double X = 0, Y = 0;
  const char* End = Text.data() + Text.size();
  // from_chars stops at the first character that is not part of the number, here the comma, and
  // the second call starts just after it. The comparisons are exact, so digits lost in writing
  // would fail them.
  const auto RX = std::from_chars(Text.data() + At, End, X);
  ASSERT_EQ(*RX.ptr, ',');
  std::from_chars(RX.ptr + 1, End, Y);
  EXPECT_EQ(X, L.Points[0].X);
  EXPECT_EQ(Y, L.Points[0].Y);
  EXPECT_EQ(CountOf(Text, "{\"elevation\":"), Set.Lines.size());
  // After "--" a name may start with a dash.
  const TCliRun Dashed = RunKvxLine({"contours", "--", Sample, Dir.File("-d.geojson")});
  EXPECT_EQ(Dashed.Status, 0) << Dashed.Err;
}

TEST(ContoursCommand, OptionsInEitherSpellingAndAnyPlace) {
  TTempDir Dir;
  const std::string Apart = Dir.File("apart.geojson"), Joined = Dir.File("joined.geojson");
  // Separate values with options between the names here, "=" and options after the names below.
  // Both runs must give the same file, byte for byte.
  ASSERT_EQ(RunKvxLine({"contours", "--base", "0.5", Sample, "--interval", "2.5", Apart}).Status,
            0);
  const TCliRun R = RunKvxLine({"contours", Sample, "--interval=2.5", Joined, "--base=0.5"});
  ASSERT_EQ(R.Status, 0) << R.Err;
  EXPECT_EQ(ReadFileText(Joined), ReadFileText(Apart));
  const TCliRun Bad = RunKvxLine({"contours", Sample, Joined, "--base=high"});
  EXPECT_EQ(Bad.Err, "kvx contours: --base needs a number, not high\n");
}

TEST(ContoursCommand, HelpAndMistakes) {
  for (const char* Help : {"--help", "-h"}) {
    const TCliRun R = RunKvxLine({"contours", Help});
    EXPECT_EQ(R.Status, 0);
    EXPECT_NE(R.Out.find("Usage: kvx contours"), std::string::npos);
  }
  EXPECT_NE(RunKvxLine({"--help"}).Out.find("contours"), std::string::npos);
  // Each case pairs an argument list with a fragment that must appear in the error text. "nan" is
  // listed because number parsers commonly accept it, so it needs a refusal of its own.
  struct {
    std::vector<std::string> Args;
    const char* Message;
  } const Cases[] = {
      {{"contours", Sample, "o.geojson", "--level", "3"}, "unknown option --level"},
      {{"contours", Sample, "o.geojson", "--interval", "0"}, "--interval needs a positive number"},
      {{"contours", Sample, "o.geojson", "--interval", "nan"}, "not nan"},
      {{"contours", Sample, "o.geojson", "--base"}, "--base needs a number"},
      {{"contours", Sample}, "needs a model and an output file"},
  };
  for (const auto& C : Cases) {
    const TCliRun R = RunKvxLine(C.Args);
    EXPECT_EQ(R.Status, 1) << C.Message;
    EXPECT_NE(R.Err.find(C.Message), std::string::npos) << R.Err;
  }
}

TEST(ContoursCommand, FailuresLeaveTheOutputAsItWas) {
  TTempDir Dir;
  const std::string Old = Dir.File("old.geojson");
  WriteFileText(Old, "precious");
  WriteFileText(Dir.File("bad.kvx"), "not a model at all");
  struct {
    std::vector<std::string> Args;
    const char* Message;
  } const Cases[] = {
      {{"contours", Dir.File("bad.kvx"), Old}, "bad.kvx: "},
      {{"contours", Dir.File("missing.kvx"), Old}, "missing.kvx"},
      {{"contours", Sample, Old, "--interval", "1e-12"}, "too small"},
      {{"contours", Sample, Old, "--base", "1e30"},
       "kvx contours: The contour base is too far from the heights for that interval.\n"},
      {{"contours", Sample, Dir.Path().string()}, ""},  // a folder is never replaced
      {{"contours", Sample, Sample}, ""},               // nor the model itself
  };
  // Args[2] is the output name in every case. Old is read again after each run, so the case that
  // damaged it is the one that reports.
  for (const auto& C : Cases) {
    const TCliRun R = RunKvxLine(C.Args);
    EXPECT_EQ(R.Status, 1) << C.Args[2];
    EXPECT_NE(R.Err.find(C.Message), std::string::npos) << R.Err;
    EXPECT_EQ(ReadFileText(Old), "precious");
  }
  // Only old.geojson and bad.kvx may remain, so a temporary file left by a failed run would be
  // noticed. The {} is a default directory_iterator, which is the end.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Dir.Path()), {}), 2);
}

}  // namespace
