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

// A jittered grid on survey coordinates, its triangles shuffled and their corners
// started at different places, with a hole in the middle: inner and outer boundaries.
std::string TerrainText() {
  std::mt19937 Rng(7);
  std::uniform_real_distribution<double> Jitter(-0.2, 0.2);
  const int Cols = 14, Rows = 9;
  std::vector<std::vector<std::array<double, 3>>> P(Cols + 1,
                                                    std::vector<std::array<double, 3>>(Rows + 1));
  for (int i = 0; i <= Cols; ++i)
    for (int j = 0; j <= Rows; ++j)
      P[i][j] = {512345.678 + 2.5 * i + Jitter(Rng), 4212345.012 + 2.5 * j + Jitter(Rng),
                 87.25 + 0.37 * i - 0.11 * j * j + Jitter(Rng)};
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
  {
    TFileStream S(First, TFileStream::fmOpenRead);
    Loaded.LoadFromStream(S);
  }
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

    TKelvaneTINModel Reloaded;
    TFileStream S(Again, TFileStream::fmOpenRead);
    Reloaded.LoadFromStream(S);
    ASSERT_EQ(Reloaded.StartPoints().Count(), Loaded.StartPoints().Count());
    for (int i = 0; i < Loaded.StartPoints().Count(); ++i) {
      const TKVXStartPoint &P = *Loaded.StartPoints().StartPoint(i),
                           &Q = *Reloaded.StartPoints().StartPoint(i);
      EXPECT_EQ(Q.Triangle->Number, P.Triangle->Number);
      EXPECT_NEAR(Q.X, P.X, 1e-3);
      EXPECT_NEAR(Q.Y, P.Y, 1e-3);
    }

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
  {
    TFileStream S(First, TFileStream::fmOpenRead);
    Loaded.LoadFromStream(S);
  }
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
