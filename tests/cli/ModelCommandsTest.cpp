/*
 * Runs "kvx info" and "kvx export" on small fixture models written to a scratch folder. The info
 * tests look for whole printed lines, and the export tests look at how each output file begins.
 * The failure tests check the message and then the disk: old outputs, the model and the number of
 * files must be as before. RunKvxLine keeps the two output streams apart, so a message on the
 * wrong one fails.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "CliRun.h"
#include "TempDir.h"
#include "interchange/ExportFixtures.h"

namespace {

bool Contains(const std::string& Text, const std::string& Part) {
  return Text.find(Part) != std::string::npos;
}

TEST(KvxInfo, ShowsHeaderCountsExtentsAreasAndElevations) {
  TTempDir Dir;
  const std::string Model = Dir.File("pair.kvx");
  WriteFileBytes(Model, TiltedPair().Bytes());
  const TCliRun R = RunKvxLine({"info", "--", Model});
  ASSERT_EQ(R.Status, 0) << R.Err;
  EXPECT_EQ(R.Err, "");
  // Each line is matched with its padding and newline, so 12 cannot pass for 12.5 or 120. The
  // areas can be worked out by hand: the plan is 4 by 3, so 12; rising 3 along the side of 4 makes
  // that side 5 long, so the surface is 5 x 3 = 15.
  for (const char* Line : {
           "  DTMModelInternalName       Pair\n",
           "  CoordinateUnits            Metres\n",
           "  MinimumEasting             500000\n",
           "  NumberOfTriangles          2\n",
           "  Vertices                   4\n",
           "  Triangles                  2\n",
           "  Edge triangles             2\n",
           "  Start points               0\n",
           "  Easting                    500000 .. 500004\n",
           "  Northing                   4000000 .. 4000003\n",
           "  Elevation                  100 .. 103\n",
           "  2-D (plan)                 12\n",
           "  3-D                        15\n",
       })
    EXPECT_TRUE(Contains(R.Out, Line)) << Line << "in\n" << R.Out;
}

// kvx info writes the header's doubles and the measured extents as text that reads back
// to them exactly (the File Header window shows fifteen digits).
TEST(KvxInfo, RealsReadBackExactly) {
  TTempDir Dir;
  TFixture F = TiltedPair();
  // More digits than a double holds; the expected 4178563.012345679 is enough to get the same
  // double back. Fifteen digits would give 4178563.01234568, about 1e-9 away, while doubles of
  // this size are about 4.7e-10 apart.
  F.OffsetN = 4178563.0123456789;
  F.OffsetE = 512397.06254321;
  // 0.0625 and 0.25 are exact in binary, so the maximum easting can be expected as written. Only
  // this vertex moves, which is why the minimum stays 500000.
  F.Vertices[0] = {512397.0625, 4178563.25, 100};
  const std::string Model = Dir.File("pair.kvx");
  WriteFileBytes(Model, F.Bytes());
  const TCliRun R = RunKvxLine({"info", Model});
  ASSERT_EQ(R.Status, 0) << R.Err;
  for (const char* Line : {
           "  NorthingOffsetValue        4178563.012345679\n",
           "  EastingOffsetValue         512397.06254321\n",
           "  Easting                    500000 .. 512397.0625\n",
       })
    EXPECT_TRUE(Contains(R.Out, Line)) << Line << "in\n" << R.Out;
}

TEST(KvxExport, WritesTheFormatTheExtensionOrOptionNames) {
  TTempDir Dir;
  const std::string Model = Dir.File("fan.kvx");
  WriteFileBytes(Model, Fan().Bytes());
  // Args leaves out the command and the model, and File is the bare output name that the loop
  // looks for. The cases with --format show that it wins over the extension: e.2dm is written as
  // XML. The extension's case does not matter, as b.LandXML shows.
  struct {
    std::vector<std::string> Args;
    const char* File;
    const char* Starts;
  } const Cases[] = {
      {{"a.xml"}, "a.xml", "<?xml"},
      {{"b.LandXML"}, "b.LandXML", "<?xml"},
      {{"c.2dm"}, "c.2dm", "MESH2D\n"},
      {{"--format", "2dm", "d.txt"}, "d.txt", "MESH2D\n"},
      {{"--format=landxml", "e.2dm"}, "e.2dm", "<?xml"},
      {{"--", "-f.2dm"}, "-f.2dm", "MESH2D\n"},
      {{"g.geojson"}, "g.geojson", "{\"type\":\"FeatureCollection\""},
      {{"--format", "geojson", "h.json"}, "h.json", "{\"type\":\"FeatureCollection\""},
  };
  for (const auto& C : Cases) {
    // "export [options] [--] MODEL OUT", OUT in the test's folder.
    std::vector<std::string> Args = {"export"};
    for (const std::string& A : C.Args) {
      // The model goes in just before the output name, which becomes a full path. So "--format 2dm
      // d.txt" turns into "export --format 2dm MODEL DIR/d.txt".
      if (A == C.File) Args.push_back(Model);
      Args.push_back(A == C.File ? Dir.File(C.File) : A);
    }
    const TCliRun R = RunKvxLine(Args);
    EXPECT_EQ(R.Status, 0) << C.File << ": " << R.Err;
    EXPECT_EQ(ReadFileText(Dir.File(C.File)).rfind(C.Starts, 0), 0u) << C.File;
  }
  // The contours of kvx contours without options: the automatic interval.
  ASSERT_EQ(RunKvxLine({"contours", Model, Dir.File("c.geojson")}).Status, 0);
  EXPECT_EQ(ReadFileText(Dir.File("g.geojson")), ReadFileText(Dir.File("c.geojson")));
  EXPECT_NE(ReadFileText(Dir.File("g.geojson")).find("\"elevation\":"), std::string::npos);
}

TEST(KvxExport, MistakesAreErrorsAndTheOldFileStays) {
  TTempDir Dir;
  const std::string Model = Dir.File("fan.kvx"), Text = Dir.File("not-a-model.kvx");
  WriteFileBytes(Model, Fan().Bytes());
  WriteFileText(Text, std::string(40, '\n') + std::string(200, '1'));  // past a header's size
  const std::string Old = Dir.File("old.xml");
  WriteFileText(Old, "old contents");
  // Here Args is the whole command line. Most cases name Old as the output, so a command that
  // opened it before checking its input or options would destroy the contents compared below.
  struct {
    std::vector<std::string> Args;
    const char* Message;
  } const Cases[] = {
      {{"export", Text, Old}, "File is not a Kelvane TIN Model."},
      {{"export", Dir.File("missing.kvx"), Old}, "missing.kvx"},
      {{"export", Model, Dir.File("out.txt")}, "the extension names no format"},
      {{"export", "--format", "dxf", Model, Old}, "unknown format dxf"},
      {{"export", "--format"}, "option --format needs a value"},
      {{"export", "--frobnicate", Model, Old}, "kvx export: unknown option --frobnicate\n"},
      {{"export", Model}, "expected a model file and an output file"},
      {{"export", Model, Dir.Path().string() + "/sub.xml/"}, "sub.xml"},
      {{"export", Model, Model}, "fan.kvx"},
      {{"info", Text}, "File is not a Kelvane TIN Model."},
      {{"info", "--frobnicate", Model}, "kvx info: unknown option --frobnicate\n"},
      {{"info"}, "expected one model file"},
  };
  // Must exist before the loop runs: the case ending in "/sub.xml/" is meant to meet a real folder
  // under a name whose extension would otherwise select a format.
  std::filesystem::create_directory(Dir.File("sub.xml"));
  // Guards the case where the model is also the output: an export written over it would very
  // likely change its size.
  const auto ModelSize = std::filesystem::file_size(Model);
  for (const auto& C : Cases) {
    const TCliRun R = RunKvxLine(C.Args);
    EXPECT_EQ(R.Status, 1) << C.Message;
    EXPECT_EQ(R.Out, "") << C.Message;
    EXPECT_TRUE(Contains(R.Err, C.Message)) << R.Err;
    EXPECT_EQ(ReadFileText(Old), "old contents") << C.Message;
    EXPECT_EQ(std::filesystem::file_size(Model), ModelSize) << C.Message;
  }
  // Each message names the file once, whether or not the reason names it too.
  for (const std::string& Unreadable : {Text, Dir.File("missing.kvx"), Dir.Path().string()}) {
    const TCliRun R = RunKvxLine({"info", Unreadable});
    // First and last match at the same place means the name occurs at most once. Both searches
    // also agree when it is absent, so the next check is needed as well.
    EXPECT_EQ(R.Err.find(Unreadable), R.Err.rfind(Unreadable)) << R.Err;
    EXPECT_NE(R.Err.find(Unreadable), std::string::npos) << R.Err;
  }
  // Nothing new in the folder: the model, the text, the old file and the folder.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Dir.Path()), {}), 4);
}

TEST(KvxModelCommands, AnswerHelpOnStandardOutput) {
  for (const char* Command : {"info", "export"})
    for (const char* Help : {"--help", "-h"}) {
      const TCliRun R = RunKvxLine({Command, Help});
      EXPECT_EQ(R.Status, 0);
      EXPECT_TRUE(Contains(R.Out, std::string("Usage: kvx ") + Command)) << R.Out;
      EXPECT_EQ(R.Err, "");
    }
  const TCliRun All = RunKvxLine({"--help"});
  // The spaces around each name pick out its entry in the command list, not the same letters
  // inside a longer word.
  EXPECT_TRUE(Contains(All.Out, "  info ") && Contains(All.Out, "  export ")) << All.Out;
}

}  // namespace

// A hostile model whose vertices are not finite points: kvx info measures what it can
// (no area for such triangles), kvx export refuses it by the first such vertex, and
// nothing on disk changes.
TEST(KvxExport, AModelWithAVertexThatIsNotFiniteIsRefused) {
  TTempDir Dir;
  TFixture F = TiltedPair();
  for (auto& V : F.Vertices) V = {NAN, NAN, NAN};
  const std::string Model = Dir.File("nan.kvx"), Old = Dir.File("old.xml");
  WriteFileBytes(Model, F.Bytes());
  WriteFileText(Old, "old contents");
  const TCliRun Info = RunKvxLine({"info", Model});
  EXPECT_EQ(Info.Status, 0) << Info.Err;
  EXPECT_TRUE(Contains(Info.Out, "  2-D (plan)                 NaN\n")) << Info.Out;
  // One output exists and the other does not, so the refusal must neither replace a file nor
  // create one. The two names also select different formats, so the check must not belong to one
  // writer alone.
  for (const std::string& Out : {Old, Dir.File("new.2dm")}) {
    const TCliRun R = RunKvxLine({"export", Model, Out});
    EXPECT_EQ(R.Status, 1) << Out;
    EXPECT_TRUE(Contains(R.Err,
                         "kvx export: Vertex 1 is not a finite point (easting NaN, "
                         "northing NaN, elevation NaN)"))
        << R.Err;
  }
  EXPECT_EQ(ReadFileText(Old), "old contents");
  EXPECT_FALSE(std::filesystem::exists(Dir.File("new.2dm")));
}
