/*
 * Runs the model exporters on small hand-made models and checks their output at three depths:
 * exact text for a two-triangle model, parsed content through expat for LandXML, and the state of
 * the target file and its folder after ExportModel. Most writer tests go through Written, which
 * loads a fixture from memory and returns the writer's bytes as a string. ParseLandXML turns such
 * a string into a TParsedLandXML, so that a test can look at names, units and neighbour links
 * apart from layout. The ExportModel tests work in a temporary folder of their own and also count
 * its entries, which shows up leftovers.
 */
#include <expat.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "ContoursGeoJson.h"
#include "ExportFixtures.h"
#include "ModelExport.h"
#include "SafeFile.h"
#include "TempDir.h"
#include "TextWriter.h"

namespace {

// Takes the writer as a function pointer, so one helper serves both WriteLandXML and Write2DM. The
// time passed is always 0, which keeps the output the same from run to run.
std::string Written(void (*Write)(const TKelvaneTINModel&, TStream&, std::time_t),
                    const TFixture& F) {
  TKelvaneTINModel M;
  LoadFixture(M, F);
  TMemoryStream S;
  Write(M, S, 0);
  return std::string(S.Bytes().begin(), S.Bytes().end());
}

// The date and time here are what the 0 passed by Written gives; another time would change this
// text.
const char LandXMLHead[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<LandXML xmlns=\"http://www.landxml.org/schema/LandXML-1.2\" "
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
    "xsi:schemaLocation=\"http://www.landxml.org/schema/LandXML-1.2 "
    "http://www.landxml.org/schema/LandXML-1.2/LandXML-1.2.xsd\" "
    "version=\"1.2\" date=\"1970-01-01\" time=\"00:00:00\">\n"
    "  <Units>\n"
    "    <Metric areaUnit=\"squareMeter\" linearUnit=\"meter\" volumeUnit=\"cubicMeter\" "
    "temperatureUnit=\"celsius\" pressureUnit=\"milliBars\" angularUnit=\"decimal degrees\" "
    "directionUnit=\"decimal degrees\"/>\n"
    "  </Units>\n";

TEST(LandXMLWriter, TwoTrianglesGiveExactlyThisText) {
  // LandXML points are northing first, so the fixture's (500000, 4000000) comes out as "4000000
  // 500000". In the n attributes 0 means no neighbour: face 1 meets face 2 across its third side,
  // 3-1, hence "0 0 2", and face 2 meets face 1 across its first side, 1-3, hence "1 0 0".
  EXPECT_EQ(Written(WriteLandXML, TiltedPair()),
            std::string(LandXMLHead) +
                "  <Surfaces>\n"
                "    <Surface name=\"Pair\">\n"
                "      <Definition surfType=\"TIN\" area2DSurf=\"12\" area3DSurf=\"15\" "
                "elevMin=\"100\" elevMax=\"103\">\n"
                "        <Pnts>\n"
                "          <P id=\"1\">4000000 500000 100</P>\n"
                "          <P id=\"2\">4000000 500004 103</P>\n"
                "          <P id=\"3\">4000003 500004 103</P>\n"
                "          <P id=\"4\">4000003 500000 100</P>\n"
                "        </Pnts>\n"
                "        <Faces>\n"
                "          <F n=\"0 0 2\">1 2 3</F>\n"
                "          <F n=\"1 0 0\">1 3 4</F>\n"
                "        </Faces>\n"
                "      </Definition>\n"
                "    </Surface>\n"
                "  </Surfaces>\n"
                "</LandXML>\n");
}

TEST(TwoDMWriter, TwoTrianglesGiveExactlyThisText) {
  // Here easting comes first, the reverse of the LandXML points, and no neighbours are written.
  EXPECT_EQ(Written(Write2DM, TiltedPair()),
            "MESH2D\n"
            "MESHNAME \"Pair\"\n"
            "ND 1 500000 4000000 100\n"
            "ND 2 500004 4000000 103\n"
            "ND 3 500004 4000003 103\n"
            "ND 4 500000 4000003 100\n"
            "E3T 1 1 2 3 1\n"
            "E3T 2 1 3 4 1\n");
}

// What expat makes of a LandXML text: the root's attributes, the surface's name, and
// each face's corners and n attribute.
struct TParsedLandXML {
  std::map<std::string, std::string> Root;
  // Units joins the element's name and its linearUnit, as in "Metric:meter".
  std::string SurfaceName, Units;
  int Points = 0;
  // The two lists run in parallel: index f in both belongs to face f + 1, since an F element adds
  // one entry to each.
  std::vector<std::string> FaceN, FaceText;
  std::string Text;
  bool InFace = false;
};

// Expat calls back through plain functions, so the lambdas capture nothing and reach the result
// through the user data pointer. A parse error fails the test but still returns what was gathered
// up to that point.
TParsedLandXML ParseLandXML(const std::string& Xml) {
  TParsedLandXML R;
  XML_Parser P = XML_ParserCreate("UTF-8");
  XML_SetUserData(P, &R);
  XML_SetElementHandler(
      P,
      [](void* Data, const XML_Char* Name, const XML_Char** Atts) {
        auto& R = *static_cast<TParsedLandXML*>(Data);
        const std::string N = Name;
        std::map<std::string, std::string> A;
        // Expat passes names and values alternately and ends the array with a null pointer, hence
        // the step of two.
        for (int i = 0; Atts[i]; i += 2) A[Atts[i]] = Atts[i + 1];
        if (N == "LandXML") R.Root = A;
        if (N == "Surface") R.SurfaceName = A["name"];
        if (N == "Metric" || N == "Imperial") R.Units = N + ":" + A["linearUnit"];
        if (N == "P") ++R.Points;
        if (N == "F") {
          R.FaceN.push_back(A["n"]);
          // Starts each face with empty text; otherwise the corners of the faces before it would
          // run into this one's.
          R.Text.clear();
          R.InFace = true;
        }
      },
      [](void* Data, const XML_Char* Name) {
        auto& R = *static_cast<TParsedLandXML*>(Data);
        if (std::string(Name) == "F") {
          R.FaceText.push_back(R.Text);
          R.InFace = false;
        }
      });
  // Expat may hand over one element's text in several pieces, none of them null-terminated, so
  // they are appended by length. Text outside an F element, such as indentation and point
  // coordinates, is dropped.
  XML_SetCharacterDataHandler(P, [](void* Data, const XML_Char* S, int Len) {
    auto& R = *static_cast<TParsedLandXML*>(Data);
    if (R.InFace) R.Text.append(S, static_cast<size_t>(Len));
  });
  // The last argument marks this as the final piece of input, so a document that ends with
  // elements still open counts as an error.
  const bool Ok = XML_Parse(P, Xml.data(), static_cast<int>(Xml.size()), 1) == XML_STATUS_OK;
  EXPECT_TRUE(Ok) << XML_ErrorString(XML_GetErrorCode(P)) << " at line "
                  << XML_GetCurrentLineNumber(P);
  XML_ParserFree(P);
  return R;
}

// Reads whitespace-separated integers until the text ends or something else turns up: "0 2 4"
// gives {0, 2, 4}. Callers check the count before indexing.
std::vector<int> Numbers(const std::string& Text) {
  std::istringstream In(Text);
  std::vector<int> V;
  for (int N; In >> N;) V.push_back(N);
  return V;
}

TEST(LandXMLWriter, NeighbourAttributesFollowLandXMLSideOrder) {
  const std::string Xml = Written(WriteLandXML, Fan());
  const TParsedLandXML R = ParseLandXML(Xml);
  EXPECT_EQ(R.Root.at("xmlns"), "http://www.landxml.org/schema/LandXML-1.2");
  EXPECT_EQ(R.Root.at("version"), "1.2");
  EXPECT_EQ(R.Points, 5);
  // Worked out by hand from the fan's corners: side 1 joins corners 1-2, side 2 2-3,
  // side 3 3-1.
  EXPECT_EQ(R.FaceN, (std::vector<std::string>{"0 2 4", "1 0 3", "0 4 2", "3 1 0"}));
  // And from the faces themselves: a neighbour across side k holds both its ends.
  ASSERT_EQ(R.FaceText.size(), 4u);
  for (size_t f = 0; f < R.FaceText.size(); ++f) {
    const std::vector<int> V = Numbers(R.FaceText[f]), N = Numbers(R.FaceN[f]);
    ASSERT_EQ(V.size(), 3u);
    ASSERT_EQ(N.size(), 3u);
    for (int k = 0; k < 3; ++k) {
      if (N[k] == 0) continue;
      // Face numbers start at 1 and the list at 0.
      const std::vector<int> Other = Numbers(R.FaceText[static_cast<size_t>(N[k] - 1)]);
      // The remainder closes the triangle: for k = 2 the ends are corners 3 and 1. Face 1 has
      // corners 1 2 5 and neighbour 2 across its second side, so 2 and 5 must both be among face
      // 2's corners 5 2 3.
      for (const int End : {V[k], V[(k + 1) % 3]})
        EXPECT_NE(std::find(Other.begin(), Other.end(), End), Other.end())
            << "face " << f + 1 << " side " << k + 1;
    }
  }
}

TEST(LandXMLWriter, NamesAreEscapedAndUnitsFollowTheHeader) {
  TFixture F = TiltedPair();
  // An XML parser turns a bare tab in an attribute into a space, so the tab comes back only if it
  // was written as a character reference.
  F.Name = "A<&>\"'\tZ\xE9";  // Latin-1 e-acute in the header
  TKelvaneTINModel M;
  LoadFixture(M, F);
  struct {
    std::uint8_t Code;
    const char* Units;
  } const Cases[] = {{1, "Metric:meter"}, {2, "Imperial:foot"}, {3, "Imperial:USSurveyFoot"}};
  for (const auto& C : Cases) {
    std::vector<std::uint8_t> Bytes = F.Bytes();
    // Overwrites the one units byte in the stored header and loads the model afresh, so the three
    // cases differ in nothing else.
    Bytes[offsetof(TKVXFileHeader, CoordinateUnits)] = C.Code;
    TMemoryStream In(Bytes.data(), Bytes.size());
    M.LoadFromStream(In);
    TMemoryStream Out;
    WriteLandXML(M, Out, 0);
    const TParsedLandXML R = ParseLandXML(std::string(Out.Bytes().begin(), Out.Bytes().end()));
    EXPECT_EQ(R.SurfaceName, "A<&>\"'\tZ\xC3\xA9");
    EXPECT_EQ(R.Units, C.Units);
  }
}

TEST(TwoDMWriter, AQuoteOrControlCharacterInTheNameCannotBreakTheLine) {
  TFixture F = TiltedPair();
  F.Name = "a\"b\nc";
  const std::string Text = Written(Write2DM, F);
  // The quote and the line feed each become one space. The two lines checked are 7 and 17
  // characters long, 24 together.
  EXPECT_EQ(Text.substr(0, 24), "MESH2D\nMESHNAME \"a b c\"\n");
}

// Elevations held as binary32 come out as the float's shortest text, which the converter
// rounds back to the same float; plan coordinates are the doubles the model holds (here
// binary32 values without an offset), whose float text would read back as another double.
TEST(ModelNumbers, WidthFourElevationsComeOutShortPlanCoordinatesExact) {
  TFixture F = TiltedPair();
  F.CoordWidth = F.ValueWidth = 4;
  F.Vertices = {{0.1, -0.1, 12.3}, {20.1, -0.1, 7.7}, {20.1, 19.9, -1.5}, {0.1, 19.9, 0.3}};
  const std::string Text = Written(Write2DM, F);
  EXPECT_NE(Text.find("ND 1 0.10000000149011612 -0.10000000149011612 12.3\n"
                      "ND 2 20.100000381469727 -0.10000000149011612 7.7\n"
                      "ND 3 20.100000381469727 19.899999618530273 -1.5\n"),
            std::string::npos)
      << Text;
  // The same elevations in a width-8 file are doubles, and come out as such.
  F.ValueWidth = 8;
  // The f suffix gives the double the very value that the width-4 file held, yet the long text is
  // expected now. The choice of text must therefore follow the width in the file, not whether the
  // value happens to fit a float.
  F.Vertices = {{0.1, -0.1, 12.3f}, {20.1, -0.1, 7.7}, {20.1, 19.9, -1.5}, {0.1, 19.9, 0.3}};
  EXPECT_NE(Written(Write2DM, F)
                .find("ND 1 0.10000000149011612 -0.10000000149011612 "
                      "12.300000190734863\n"),
            std::string::npos);
}

// A vertex that is not a finite point makes a file the converter refuses: refused before
// anything is written, naming the vertex.
TEST(ModelNumbers, AVertexThatIsNotFiniteIsRefusedByName) {
  // NAN is a float constant; the braces make it a double, as the list needs elements of one type.
  for (const double Bad : {double{NAN}, HUGE_VAL, -HUGE_VAL}) {
    TFixture F = TiltedPair();
    F.Vertices[2].Z = Bad;
    for (auto* Write : {WriteLandXML, Write2DM}) {
      TKelvaneTINModel M;
      // Loading stands outside the try block: a bad vertex has to load, and the refusal is the
      // writer's.
      LoadFixture(M, F);
      TMemoryStream S;
      try {
        Write(M, S, 0);
        ADD_FAILURE() << "written with a vertex at " << Bad;
      } catch (const std::invalid_argument& E) {
        EXPECT_NE(std::string(E.what()).find("Vertex 3 is not a finite point"), std::string::npos)
            << E.what();
      }
      EXPECT_EQ(S.Size(), 0) << Bad;
    }
  }
}

// Corners near the largest double: the areas overflow, and the file must still parse.
TEST(LandXMLWriter, CoordinatesNearTheLargestDoubleStayWellFormed) {
  TFixture F = TiltedPair();
  // Each coordinate is finite, but the sides are 3.4e308 long, beyond the largest double of about
  // 1.8e308.
  F.Vertices = {{-1.7e308, -1.7e308, -1e308},
                {1.7e308, -1.7e308, 1e308},
                {1.7e308, 1.7e308, 1e308},
                {-1.7e308, 1.7e308, -1e308}};
  const std::string Xml = Written(WriteLandXML, F);
  // INF is how XML Schema spells an infinite double. The elevation limits are plain vertex values
  // and stay finite.
  EXPECT_NE(Xml.find("area2DSurf=\"INF\" area3DSurf=\"INF\" elevMin=\"-1e+308\" "
                     "elevMax=\"1e+308\""),
            std::string::npos)
      << Xml;
  EXPECT_NE(Xml.find("<P id=\"3\">1.7e+308 1.7e+308 1e+308</P>"), std::string::npos);
  EXPECT_EQ(ParseLandXML(Xml).FaceN.size(), 2u);
}

// An extension counts only in the last part of the path and after a non-empty name, so ".xml" and
// "dir.xml/noext" match no format.
TEST(ExportFormats, ChosenByNameOrExtensionWithoutRegardToCase) {
  struct {
    const char* FileName;
    const char* Format;  // nullptr: none
  } const Cases[] = {
      {"out.xml", "landxml"}, {"dir.v2/out.LandXML", "landxml"},
      {"OUT.XML", "landxml"}, {"mesh.2dm", "2dm"},
      {"a.txt", nullptr},     {"noext", nullptr},
      {".xml", nullptr},      {"dir.xml/noext", nullptr},
  };
  for (const auto& C : Cases) {
    const TExportFormatInfo* F = ExportFormatOfFile(C.FileName);
    // A std::string cannot be made from a null pointer, so no format is compared as an empty
    // string.
    EXPECT_EQ(std::string(F ? F->Name : ""), std::string(C.Format ? C.Format : "")) << C.FileName;
  }
  // Comparing addresses shows that the lookup hands out the same entry as ExportFormatInfo, not a
  // copy.
  EXPECT_EQ(ExportFormatNamed("LANDXML"), &ExportFormatInfo(TExportFormat::LandXML));
  EXPECT_EQ(ExportFormatNamed("2dm"), &ExportFormatInfo(TExportFormat::Mesh2DM));
  EXPECT_EQ(ExportFormatNamed("dxf"), nullptr);
}

TEST(ExportModel, AFailedWriteLeavesTheOldFileAndNothingElse) {
  TTempDir Dir;
  TKelvaneTINModel M;
  LoadFixture(M, Fan());
  const std::string Target = Dir.File("out.xml");
  WriteFileText(Target, "old contents");
  for (const char* Step : {"tmpfile", "write", "fsync", "rename"}) {
    // Static, so that the hook below can read it without a capture.
    static const char* Failing;
    Failing = Step;
    // The hook returns an error number for the step under test and 0 for the others, which lets
    // them go ahead.
    TSafeOutputFile::FaultHook = [](const char* S) {
      return std::string(S) == Failing ? (std::string(S) == "tmpfile" ? EIO : ENOSPC) : 0;
    };
    EXPECT_THROW(ExportModel(M, TExportFormat::LandXML, Target), EStreamError) << Step;
    // The hook is shared by all output files. Left in place, it would also make the export after
    // the loop fail.
    TSafeOutputFile::FaultHook = nullptr;
    EXPECT_EQ(ReadFileText(Target), "old contents") << Step;
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Dir.Path()), {}), 1) << Step;
  }
  // With the hook gone the old file is replaced. The format passed decides what is written, even
  // though the target ends in .xml.
  ExportModel(M, TExportFormat::Mesh2DM, Target);
  EXPECT_EQ(ReadFileText(Target).substr(0, 7), "MESH2D\n");
}

TEST(ExportModel, AFolderOrTheModelItselfIsNeverReplaced) {
  TTempDir Dir;
  TKelvaneTINModel M;
  LoadFixture(M, Fan());
  EXPECT_THROW(ExportModel(M, TExportFormat::LandXML, Dir.Path().string()), EFCreateError);
  const std::string Model = Dir.File("fan.kvx");
  WriteFileBytes(Model, Fan().Bytes());
  struct stat Source {};
  ASSERT_EQ(::stat(Model.c_str(), &Source), 0);
  // M was loaded from memory, so the stat record is what ties it to fan.kvx and lets ExportModel
  // refuse that target.
  EXPECT_THROW(ExportModel(M, TExportFormat::Mesh2DM, Model, &Source), EFCreateError);
  EXPECT_EQ(ReadFileText(Model).size(), Fan().Bytes().size());
}

TEST(ExportModel, ContoursAtTheGivenLevelsOrAsTraced) {
  EXPECT_EQ(ExportFormatNamed("GeoJSON"), &ExportFormatInfo(TExportFormat::ContoursGeoJson));
  EXPECT_EQ(ExportFormatOfFile("dir/c.GeoJSON"), &ExportFormatInfo(TExportFormat::ContoursGeoJson));
  // The round-trip tests skip formats without this flag, as contours cannot be converted back to a
  // model.
  EXPECT_FALSE(ExportFormatInfo(TExportFormat::ContoursGeoJson).WholeModel);
  TTempDir Dir;
  TKelvaneTINModel M;
  LoadFixture(M, Fan());  // heights 1 to 5
  // Renders a contour set in memory with the format's own writer, so the checks below compare
  // whole files and depend on which lines were chosen, not on the layout.
  const auto GeoJson = [](const TContourSet& Set) {
    TMemoryStream S;
    WriteContoursGeoJson(Set, S);
    return std::string(S.Bytes().begin(), S.Bytes().end());
  };
  const std::string Target = Dir.File("c.geojson");
  ExportModel(M, TExportFormat::ContoursGeoJson, Target, nullptr, {{0.75, 0.5}});
  const TContourSet Set = TraceContours(M, {0.75, 0.5});
  ASSERT_EQ(Set.Lines.size() > 0, true);
  // The fan's lowest height is 1, and 0.5 + 0.75 = 1.25 is the first level above it.
  EXPECT_EQ(Set.Lines.front().Level, 1.25);
  EXPECT_EQ(ReadFileText(Target), GeoJson(Set));
  // Without levels: the automatic interval.
  ExportModel(M, TExportFormat::ContoursGeoJson, Target);
  EXPECT_EQ(ReadFileText(Target), GeoJson(TraceContours(M, {})));
  // Lines already traced are written as they are, whatever the levels say.
  TContourSet Traced;
  // One made-up line, unlike the set traced from the fan, so the file shows which of the two was
  // written.
  Traced.Lines.push_back({7, 1, false, false, {{1, 2}, {3, 4}}});
  ExportModel(M, TExportFormat::ContoursGeoJson, Target, nullptr, {{0.75, 0.5}, &Traced});
  EXPECT_EQ(ReadFileText(Target), GeoJson(Traced));
  // Levels the model cannot take: an error, and the file as it was.
  EXPECT_THROW(ExportModel(M, TExportFormat::ContoursGeoJson, Target, nullptr, {{1e-9, 0}}),
               std::invalid_argument);
  // The target still holds the export before the failed one, and the count after it shows that no
  // temporary file stayed behind.
  EXPECT_EQ(ReadFileText(Target), GeoJson(Traced));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Dir.Path()), {}), 1);
}

}  // namespace
