// A corner text made into a model, written in each exchange format and converted back:
// the same model again. The formats keep vertex and triangle order, so the merge numbers
// the vertices as before and the vertex, triangle and edge sections come back byte for
// byte. The header's extents and the start points are worked out from the coordinates,
// which the file holds to binary32 precision about its offsets while the text held
// them in full: those agree to within that precision.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "Converter.h"
#include "Interchange.h"
#include "KVXFormat.h"
#include "KVXModel.h"
#include "ModelExport.h"
#include "TINModel.h"
#include "TempDir.h"

namespace {

// Where a generated terrain lies: its south-west corner, the grid's step, and how far
// (at most) every node is moved from the grid; elevations start at Z0.
struct TShape {
  const char* Name;
  double E0, N0, Step, Jitter, Z0;
};

// A jittered grid on survey coordinates, its triangles shuffled and their corners
// started at different places, with a hole in the middle: inner and outer boundaries.
std::string TerrainText(const TShape& Shape = {"survey", 512345.678, 4212345.012, 2.5, 0.2,
                                               87.25}) {
  std::mt19937 Rng(7);
  std::uniform_real_distribution<double> Jitter(-Shape.Jitter, Shape.Jitter);
  const int Cols = 14, Rows = 9;
  std::vector<std::vector<std::array<double, 3>>> P(Cols + 1,
                                                    std::vector<std::array<double, 3>>(Rows + 1));
  for (int i = 0; i <= Cols; ++i)
    for (int j = 0; j <= Rows; ++j)
      P[i][j] = {Shape.E0 + Shape.Step * i + Jitter(Rng), Shape.N0 + Shape.Step * j + Jitter(Rng),
                 Shape.Z0 + 0.37 * i - 0.11 * j * j + Jitter(Rng)};
  std::vector<std::array<std::array<double, 3>, 3>> Tris;
  for (int i = 0; i < Cols; ++i)
    for (int j = 0; j < Rows; ++j) {
      if (i >= 6 && i < 8 && j >= 3 && j < 5) continue;
      Tris.push_back({P[i][j], P[i + 1][j], P[i][j + 1]});
      Tris.push_back({P[i + 1][j], P[i + 1][j + 1], P[i][j + 1]});
    }
  std::shuffle(Tris.begin(), Tris.end(), Rng);
  std::ostringstream Text;
  Text.precision(17);
  int Turn = 0;
  for (auto& T : Tris) {
    std::rotate(T.begin(), T.begin() + (Turn++ % 3), T.end());
    for (const auto& C : T) Text << C[1] << ' ' << C[0] << ' ' << C[2] << '\n';
    Text << '\n';
  }
  return Text.str();
}

// The start points of the model file Again against Loaded's: the same triangles, at
// places within Tolerance.
void ExpectStartPointsNear(const TKelvaneTINModel& Loaded, const std::string& Again,
                           double Tolerance) {
  TKelvaneTINModel Reloaded;
  Reloaded.LoadFromFile(Again);
  ASSERT_EQ(Reloaded.StartPoints().Count(), Loaded.StartPoints().Count());
  for (int i = 0; i < Loaded.StartPoints().Count(); ++i) {
    const TKVXStartPoint &P = *Loaded.StartPoints().StartPoint(i),
                         &Q = *Reloaded.StartPoints().StartPoint(i);
    EXPECT_EQ(Q.Triangle->Number, P.Triangle->Number);
    EXPECT_NEAR(Q.X, P.X, Tolerance);
    EXPECT_NEAR(Q.Y, P.Y, Tolerance);
  }
}

int Convert(const std::string& In, const std::string& Out, std::string& Said) {
  std::ostringstream Messages;
  const int Status = RunCoordsToKVX({In, Out}, Messages);
  Said = Messages.str();
  return Status;
}

}  // namespace

TEST(InterchangeRoundTrip, EachFormatGivesTheSameModelBack) {
  TTempDir Dir;
  const std::string Text = Dir.File("ground.txt"), First = Dir.File("ground.kvx");
  WriteFileText(Text, TerrainText());
  std::string Said;
  ASSERT_EQ(Convert(Text, First, Said), 0) << Said;
  const std::string Original = ReadFileText(First);

  TKelvaneTINModel Loaded;
  Loaded.LoadFromFile(First);
  ASSERT_GT(Loaded.Triangles().Count(), 200);
  for (const TExportFormatInfo& F : ExportFormats()) {
    if (!F.WholeModel) continue;  // contours are not a model to read back
    SCOPED_TRACE(F.Name);
    const std::string Exported = Dir.File(std::string("ground") + F.Extension);
    const std::string Again = Dir.File(std::string("again-") + F.Name + ".kvx");
    ExportModel(Loaded, F.Format, Exported);
    ASSERT_EQ(Convert(Exported, Again, Said), 0) << Said;
    // No notes: the LandXML neighbour links agree with the ones the model builds.
    EXPECT_EQ(Said, "ASCII to Kelvane KVX Converter\n" +
                        std::to_string(Loaded.Triangles().Count()) + " triangles written to " +
                        Again + "\n");
    const std::string Back = ReadFileText(Again);
    TKVXFileHeader A, B;
    ASSERT_GE(Back.size(), sizeof B);
    std::memcpy(&A, Original.data(), sizeof A);
    std::memcpy(&B, Back.data(), sizeof B);
    EXPECT_EQ(Back.size(), Original.size());
    EXPECT_EQ(double{B.NorthingOffsetValue}, double{A.NorthingOffsetValue});
    EXPECT_EQ(double{B.EastingOffsetValue}, double{A.EastingOffsetValue});
    EXPECT_EQ(std::uint8_t{B.CoordinateUnits}, std::uint8_t{A.CoordinateUnits});
    EXPECT_EQ(std::string(B.DTMModelInternalName), std::string(A.DTMModelInternalName));
    EXPECT_NEAR(double{B.MinimumNorthing}, double{A.MinimumNorthing}, 1e-3);
    EXPECT_NEAR(double{B.MaximumEasting}, double{A.MaximumEasting}, 1e-3);
    const size_t From = static_cast<size_t>(A.StartOffsetOfVertices);
    const size_t To = static_cast<size_t>(A.StartOffsetOfStartPoints);
    EXPECT_EQ(std::int32_t{B.StartOffsetOfStartPoints}, std::int32_t{A.StartOffsetOfStartPoints});
    EXPECT_TRUE(Back.compare(From, To - From, Original, From, To - From) == 0)
        << "vertices, triangles or edges differ";

    ExpectStartPointsNear(Loaded, Again, 1e-3);

    // The readers' own entry point builds the same model as the converter wrote.
    std::ostringstream Notes;
    auto Model = BuildModelFromFile(Exported, Notes);
    ASSERT_TRUE(Model) << Notes.str();
    EXPECT_EQ(Model->Triangles.Count(), Loaded.Triangles().Count());
    EXPECT_EQ(Model->Vertices.Count(), Loaded.Vertices().Count());
  }
}

// A surface's name becomes the model's name, and an export writes it back: converting
// the export again gives the same name. An unnamed model stays unnamed (above).
TEST(InterchangeRoundTrip, TheSurfaceNameComesBack) {
  TTempDir Dir;
  const std::string Name = "Existing ground \xC3\xA9";  // UTF-8 e-acute
  const std::string Xml = Dir.File("named.xml"), First = Dir.File("named.kvx");
  WriteFileText(Xml,
                "<?xml version=\"1.0\"?>\n<LandXML><Surfaces><Surface name=\"" + Name +
                    "\"><Definition surfType=\"TIN\"><Pnts><P id=\"1\">4212345 512345 10</P>"
                    "<P id=\"2\">4212345 512355 11</P><P id=\"3\">4212355 512345 12</P></Pnts>"
                    "<Faces><F>1 2 3</F></Faces></Definition></Surface></Surfaces></LandXML>\n");
  std::string Said;
  ASSERT_EQ(Convert(Xml, First, Said), 0) << Said;
  TKelvaneTINModel Loaded;
  Loaded.LoadFromFile(First);
  EXPECT_EQ(Loaded.ModelName(), "Existing ground \xE9");  // the header holds Latin-1
  for (const TExportFormatInfo& F : ExportFormats()) {
    if (!F.WholeModel) continue;
    SCOPED_TRACE(F.Name);
    const std::string Exported = Dir.File(std::string("named") + F.Extension);
    const std::string Again = Dir.File(std::string("again-") + F.Name + ".kvx");
    ExportModel(Loaded, F.Format, Exported);
    EXPECT_NE(ReadFileText(Exported).find(Name), std::string::npos);
    ASSERT_EQ(Convert(Exported, Again, Said), 0) << Said;
    EXPECT_EQ(ReadFileText(Again), ReadFileText(First));
  }
}

namespace {

// The vertex, triangle and edge sections of a model file.
std::string Sections(const std::string& Bytes) {
  TKVXFileHeader H;
  if (Bytes.size() < sizeof H) return {};
  std::memcpy(&H, Bytes.data(), sizeof H);
  const size_t From = static_cast<size_t>(H.StartOffsetOfVertices);
  const size_t To = static_cast<size_t>(H.StartOffsetOfStartPoints);
  return From <= To && To <= Bytes.size() ? Bytes.substr(From, To - From) : std::string();
}

// Converts Text, then each model format's export of the result back again: the same
// vertex, triangle and edge sections every time.
void ExpectSameSectionsThroughEachFormat(const std::string& Text) {
  TTempDir Dir;
  const std::string Input = Dir.File("in.txt"), First = Dir.File("in.kvx");
  WriteFileText(Input, Text);
  std::string Said;
  ASSERT_EQ(Convert(Input, First, Said), 0) << Said;
  const std::string Original = Sections(ReadFileText(First));
  ASSERT_FALSE(Original.empty());
  TKelvaneTINModel Loaded;
  Loaded.LoadFromFile(First);
  for (const TExportFormatInfo& F : ExportFormats()) {
    if (!F.WholeModel) continue;
    SCOPED_TRACE(F.Name);
    const std::string Exported = Dir.File(std::string("out") + F.Extension);
    const std::string Again = Dir.File(std::string("again-") + F.Name + ".kvx");
    ExportModel(Loaded, F.Format, Exported);
    ASSERT_EQ(Convert(Exported, Again, Said), 0) << Said;
    EXPECT_TRUE(Sections(ReadFileText(Again)) == Original) << "the sections differ";
  }
}

}  // namespace

// Coordinates of the shapes survey data takes, each through each format and back. The
// binary32-sized ones are where a writer that takes an exact binary32 double for a float
// moves points: 4178563.25 read back from "4178563.2" is 5 cm off.
TEST(InterchangeRoundTrip, EveryCoordinateShapeComesBackByteForByte) {
  const TShape Shapes[] = {
      // Exact binary32 values on a sixteenth-metre grid (offset and differences too).
      {"binary32 survey", 512397.0625, 4178563.25, 0.5, 0, 87.125},
      {"binary32 above 2^22", 512397.0625, 4194305.5, 1.5, 0, 12.5},
      {"quarter metres at 6.5e6", 700000.75, 6500000.25, 0.25, 0, 640.75},
      {"far offset", 1000000057, 2.5e9 + 64, 1, 0, 3.5},
      {"far offset, decimals", 987654321.125, 1234567890.375, 3.3, 0, 15.3},
      {"random decimals", 512345.678, 4212345.012, 2.5, 0.2, 87.25},
      {"negative", -512397.0625, -4178563.25, 0.75, 0.1, -45.5},
      {"across zero", -10.3, -7.1, 1.7, 0.3, -0.7},
      // Wide enough for the plan differences to be held as doubles, high enough for the
      // elevations too.
      {"wide, high", 512397.0625, 4178563.25, 333.25, 0.2, 1234.567},
  };
  for (const TShape& Shape : Shapes) {
    SCOPED_TRACE(Shape.Name);
    ExpectSameSectionsThroughEachFormat(TerrainText(Shape));
  }
}

// The shipped sample: its export converted back is the same file, byte for byte, up to
// the start points. Those are triangle centres, which the first conversion worked out
// from the text's full coordinates and the second from the ones the model holds: the
// same triangles, at places that agree to within the binary32 differences' precision.
TEST(InterchangeRoundTrip, TheSampleComesBackByteForByte) {
  const std::string Sample = std::string(KVX_SOURCE_DIR) + "/examples/sample-terrain.kvx";
  const std::string Original = ReadFileText(Sample);
  TKelvaneTINModel Loaded;
  Loaded.LoadFromFile(Sample);
  TTempDir Dir;
  for (const TExportFormatInfo& F : ExportFormats()) {
    if (!F.WholeModel) continue;
    SCOPED_TRACE(F.Name);
    const std::string Exported = Dir.File(std::string("sample") + F.Extension);
    const std::string Again = Dir.File(std::string("sample-") + F.Name + ".kvx");
    ExportModel(Loaded, F.Format, Exported);
    std::string Said;
    ASSERT_EQ(Convert(Exported, Again, Said), 0) << Said;
    const std::string Back = ReadFileText(Again);
    TKVXFileHeader H;
    std::memcpy(&H, Original.data(), sizeof H);
    const size_t StartPoints = static_cast<size_t>(H.StartOffsetOfStartPoints);
    ASSERT_EQ(Back.size(), Original.size());
    EXPECT_TRUE(Back.compare(0, StartPoints, Original, 0, StartPoints) == 0)
        << "the header or the sections differ";
    ExpectStartPointsNear(Loaded, Again, 1e-4);
  }
}
