/*
 * Runs "kvx check" in process on models written to a scratch folder and compares status, printed
 * text and CSV report. Each test starts from the square fixture, changes what the finding needs,
 * writes the bytes to a file and passes its path to RunKvxLine. Three statuses are told apart: 0
 * for a model without findings, 2 for findings, 1 when the run itself fails. A change to the
 * wording or order of findings has to be made here too.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "CliRun.h"
#include "TempDir.h"
#include "modelfile/KVXFixture.h"

namespace {

// GoogleTest builds a new object for each test, so each one has its own folder and may reuse names
// such as square.kvx.
class CheckCommand : public ::testing::Test {
 protected:
  std::string Model(const std::string& Name, const TFixture& F) {
    const std::string P = Dir.File(Name);
    WriteFileBytes(P, F.Bytes());
    return P;
  }
  // Reads bytes, not text lines, so line ends and a missing last newline count in the comparisons.
  static std::string Read(const std::string& P) {
    const auto B = ReadWholeFile(P);
    return std::string(B.begin(), B.end());
  }
  const TTempDir Dir;
};

TEST_F(CheckCommand, ACleanModelExitsZero) {
  const std::string M = Model("square.kvx", TFixture::Square());
  const TCliRun R = RunKvxLine({"check", M});
  EXPECT_EQ(R.Status, 0) << R.Err;
  EXPECT_EQ(R.Out, "No findings\n");
  EXPECT_EQ(R.Err, "");
}

TEST_F(CheckCommand, FindingsOfBothKindsExitTwoAndGoToTheReport) {
  TFixture F = TFixture::Square();
  F.Edges = {1};                // triangle 2 has open sides too
  F.StartPoints[0].X = 500001;  // start point 1 lies in triangle 2, not 1
  F.StartPoints[0].Y = 4000019;
  // Vertices are numbered from 1, so a fifth one after the square's four is reported as vertex 5.
  // The report expects it once, as unused, with no second finding for the limits.
  F.Vertices.push_back({500050, 4000050, 1});  // unused; also outside the header limits
  const std::string M = Model("bad.kvx", F);
  const std::string Csv = Dir.File("report.csv");
  const TCliRun R = RunKvxLine({"check", "--report", Csv, M});
  EXPECT_EQ(R.Status, 2) << R.Err;
  // The place given for triangle 2 fits the mean of its corners: on a square of side 20 the
  // offsets are 20/3 = 6.67 east and 40/3 = 13.33 north.
  EXPECT_EQ(R.Out,
            "Unused vertex, vertex 5: no triangle uses it (at 500050, 4000050)\n"
            "Boundary not listed, triangle 2: has an open side but is not in the boundary list "
            "(at 500006.6666666667, 4000013.3333333335)\n"
            "Start point outside, triangle 1: start point 1 at 500001, 4000019 is not on its "
            "triangle (at 500001, 4000019)\n"
            "3 findings: Unused vertex 1, Boundary not listed 1, Start point outside 1\n");
  // Same findings in the same order as the printed text. A column that does not apply stays empty,
  // hence ",,5" for a vertex without a triangle, and a detail that holds a comma is quoted.
  EXPECT_EQ(Read(Csv),
            "kind,triangle,vertex,easting,northing,detail\n"
            "Unused vertex,,5,500050,4000050,no triangle uses it\n"
            "Boundary not listed,2,,500006.6666666667,4000013.3333333335,has an open side but is "
            "not in the boundary list\n"
            "Start point outside,1,,500001,4000019,\"start point 1 at 500001, 4000019 is not on "
            "its triangle\"\n");
}

TEST_F(CheckCommand, HealthRuleRowsAreFindingsToo) {
  TFixture F = TFixture::Square();
  // A finding about a header field has neither triangle nor vertex number, so the line names the
  // field instead. Exactly one finding also means that the points themselves still fall inside the
  // limits.
  F.OffsetE = 0;  // outside the header's easting limits
  const TCliRun R = RunKvxLine({"check", Model("offset.kvx", F)});
  EXPECT_EQ(R.Status, 2);
  EXPECT_EQ(R.Out,
            "Outside header limits: EastingOffsetValue (at 0, 0)\n"
            "1 finding: Outside header limits 1\n");
}

// The converter takes the header limits from its input doubles and stores each point as
// offset plus a binary32 difference, which can round just outside a limit: a clean
// conversion must check clean. A point truly outside is still found.
TEST_F(CheckCommand, Binary32RoundingJustOutsideTheHeaderLimitsIsClean) {
  TFixture F = TFixture::Square();
  F.CoordWidth = 4;
  // Tenths have no exact binary32 form. With an offset of 500000, for example, the difference -0.3
  // is stored as about -0.300000012, which puts the point some 1.2e-8 below a limit of 499999.7.
  F.Vertices = {{499999.7, 3999999.7, 101.25},
                {500020.3, 3999999.7, 102.5},
                {500020.3, 4000020.3, 103.75},
                {499999.7, 4000020.3, 100.125}};
  const TCliRun Clean = RunKvxLine({"check", Model("rounded.kvx", F)});
  EXPECT_EQ(Clean.Status, 0) << Clean.Out;
  EXPECT_EQ(Clean.Out, "No findings\n");

  std::vector<std::uint8_t> Bytes = F.Bytes();
  // The maximum easting lowered by a tenth: points 2 and 3 now lie outside it.
  TKVXFileHeader H;
  // Copies the header out and back instead of casting the buffer, which need not be aligned for
  // the struct. Only HeaderSize bytes are written, so the data after the header stays as it was.
  std::memcpy(&H, Bytes.data(), kvx::HeaderSize);
  // The excess of 0.1 is far above binary32 rounding, whose step near 20.3 is about 2e-6, so an
  // allowance for rounding must not hide it.
  H.MaximumEasting = 500020.2;
  std::memcpy(Bytes.data(), &H, kvx::HeaderSize);
  const std::string Outside = Dir.File("outside.kvx");
  WriteFileBytes(Outside, Bytes);
  const TCliRun R = RunKvxLine({"check", Outside});
  EXPECT_EQ(R.Status, 2);
  EXPECT_NE(R.Out.find("Coordinates outside header limits, vertex 2:"), std::string::npos) << R.Out;
  EXPECT_NE(R.Out.find("Coordinates outside header limits, vertex 3:"), std::string::npos) << R.Out;
  EXPECT_NE(R.Out.find("2 findings"), std::string::npos) << R.Out;
}

TEST_F(CheckCommand, UnreadableModelExitsOneWithTheLoadersMessage) {
  const std::string NotModel = Dir.File("text.kvx");
  // Longer than a header, so that it is refused for its content and not for being too short.
  WriteFileText(NotModel,
                "hello, not a model at all, but long enough to hold a header ........"
                "............................................................................"
                "....................");
  const std::string Csv = Dir.File("keep.csv");
  WriteFileText(Csv, "old report\n");
  for (const std::string& M : {NotModel, Dir.File("missing.kvx"), Dir.Path().string()}) {
    const TCliRun R = RunKvxLine({"check", "--report", Csv, M});
    EXPECT_EQ(R.Status, 1) << M;
    EXPECT_EQ(R.Out, "") << M;
    // rfind with position 0 matches only at the very start, so this is a prefix test.
    EXPECT_EQ(R.Err.rfind("kvx check: " + M + ": ", 0), 0u) << R.Err;
    EXPECT_EQ(Read(Csv), "old report\n");  // a failed run loses nothing
  }
  const TCliRun R = RunKvxLine({"check", NotModel});
  EXPECT_EQ(R.Err, "kvx check: " + NotModel + ": File is not a Kelvane TIN Model.\n");
}

TEST_F(CheckCommand, ReportThatCannotReplaceItsTarget) {
  const std::string M = Model("square.kvx", TFixture::Square());
  // The model has no findings, so status 1 can come only from the report: a folder, the model
  // being checked and a device are all refused as targets.
  for (const std::string& Target : {Dir.Path().string(), M, std::string("/dev/null")}) {
    const TCliRun R = RunKvxLine({"check", "--report", Target, M});
    EXPECT_EQ(R.Status, 1) << Target;
    EXPECT_NE(R.Err, "") << Target;
  }
  EXPECT_EQ(RunKvxLine({"check", M}).Status, 0);  // the model is untouched
}

TEST_F(CheckCommand, OptionsHelpAndNames) {
  for (const char* H : {"--help", "-h"}) {
    const TCliRun R = RunKvxLine({"check", H});
    EXPECT_EQ(R.Status, 0);
    EXPECT_EQ(R.Out.rfind("Usage: kvx check", 0), 0u);
  }
  const TCliRun Unknown = RunKvxLine({"check", "--fast", "a.kvx"});
  EXPECT_EQ(Unknown.Status, 1);
  EXPECT_EQ(Unknown.Err.rfind("kvx check: unknown option --fast\n", 0), 0u) << Unknown.Err;
  EXPECT_EQ(RunKvxLine({"check"}).Status, 1);
  EXPECT_EQ(RunKvxLine({"check", "--report"}).Status, 1);
  EXPECT_EQ(RunKvxLine({"check", "a.kvx", "b.kvx"}).Status, 1);

  // A model whose name starts with "-", after "--".
  const std::string Dash = Dir.File("-m.kvx");
  WriteFileBytes(Dash, TFixture::Square().Bytes());
  // The name has to be relative to begin with a dash. The working folder belongs to the whole
  // process, so it is put back before Dir is removed; the checks between are EXPECT, which do not
  // leave the test early.
  const auto Was = std::filesystem::current_path();
  std::filesystem::current_path(Dir.Path());
  EXPECT_EQ(RunKvxLine({"check", "--", "-m.kvx"}).Status, 0);
  EXPECT_EQ(RunKvxLine({"check", "./-m.kvx"}).Status, 0);
  std::filesystem::current_path(Was);
  EXPECT_NE(RunKvxLine({"--help"}).Out.find("  check"), std::string::npos);
}

}  // namespace
