// LandXML and 2DM input: the same model as the corner text, the awkward cases, and a
// clear refusal (nothing written, an existing output untouched) for each error.
#include <gtest/gtest.h>

#include <cstddef>
#include <sstream>
#include <string>
#include <vector>

#include "ConverterFixture.h"
#include "Interchange.h"
#include "KVXFormat.h"
#include "KVXModel.h"
#include "KVXVersion.h"

namespace {

// Two triangles sharing the side from (0, 10) to (10, 0), as corner text.
const std::string Corners = "0 0 1\n0 10 2\n10 0 3\n10 10 4\n0 10 2\n10 0 3\n";

std::string LandXML(const std::string& Surfaces, const std::string& Units = "") {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<LandXML xmlns=\"http://www.landxml.org/schema/LandXML-1.2\" version=\"1.2\">\n" +
         Units + "<Surfaces>\n" + Surfaces + "</Surfaces>\n</LandXML>\n";
}

std::string Surface(const std::string& Name, const std::string& Points, const std::string& Faces) {
  return "<Surface name=\"" + Name + "\">\n<Definition surfType=\"TIN\">\n<Pnts>\n" + Points +
         "</Pnts>\n<Faces>\n" + Faces + "</Faces>\n</Definition>\n</Surface>\n";
}

// The corners above under ids out of order and with gaps.
const std::string Points =
    "<P id=\"40\">10 10 4</P>\n<P id=\"7\">0 0 1</P>\n<P id=\"-3\">0 10 2</P>\n"
    "<P id=\"1000000000000\">10 0 3</P>\n";
// The same two triangles as in Corners, with their corners in the same order: 7 is 0 0 1, -3 is 0
// 10 2, 1000000000000 is 10 0 3 and 40 is 10 10 4. The last but one id does not fit into 32 bits,
// and the negative one is valid as well.
const std::string Faces = "<F>7 -3 1000000000000</F>\n<F>40 -3 1000000000000</F>\n";

// Model bytes with the header's name field cleared: a surface's name becomes the model's
// name, which the corner text has none of.
std::string Unnamed(std::string Bytes) {
  // Overwrites the field with zero bytes and keeps the length, so everything after it stays in
  // place for the comparison. The empty string of a failed conversion is too short and comes back
  // unchanged.
  const size_t At = offsetof(TKVXFileHeader, DTMModelInternalName);
  if (Bytes.size() >= At + kvx::NameSize) Bytes.replace(At, kvx::NameSize, kvx::NameSize, '\0');
  return Bytes;
}

std::string Repeated(const std::string& Text, int Times) {
  std::string R;
  for (int i = 0; i < Times; ++i) R += Text;
  return R;
}

}  // namespace

// Adds one step to the fixture: write an input, convert it to model.kvx and return the bytes. Each
// call replaces both model.kvx and Output, so a test that needs the header or the printed lines of
// one conversion has to read them before the next call.
class InterchangeRun : public ConverterRun {
 protected:
  // The bytes of the model converted from Text, or empty after a failure.
  std::string ModelOf(const std::string& Name, const std::string& Text,
                      std::vector<std::string> Options = {}) {
    // The two file names go in front of the options. The output is named explicitly, so it is
    // model.kvx whatever the input is called.
    Options.insert(Options.begin(), {Write(Name, Text), (Dir / "model.kvx").string()});
    // A failed run must not return the bytes of a model.kvx that an earlier call left in the
    // folder.
    if (Run(Options) != 0) return "";
    return ReadFileText((Dir / "model.kvx").string());
  }
};

// Compares whole files byte by byte, so vertex order, links and start points have to agree and not
// just the counts. The point with id 40 stands first in the LandXML but is used last; the bytes
// can match only if vertices are numbered in the order in which the faces first use them.
TEST_F(InterchangeRun, SameModelAsTheCornerText) {
  const std::string FromText = ModelOf("in.txt", Corners);
  // Without this check, a converter that failed on every input would pass, as all results would be
  // empty and equal.
  ASSERT_FALSE(FromText.empty()) << Output;
  struct Case {
    const char* Name;
    // The 2DM texts give x before y, that is easting before northing. ND 9 10 0 2 is therefore the
    // corner written 0 10 2 in the corner text, and a reader that kept the column order would
    // produce a mirrored model.
    std::string Text;
  } Cases[] = {
      {"LandXML, ids out of order with gaps", LandXML(Surface("Ground", Points, Faces))},
      {"LandXML without declaration, BOM, CR LF", "\xEF\xBB\xBF  \r\n<LandXML><Surfaces>\r\n" +
                                                      Surface("G", Points, Faces) +
                                                      "</Surfaces></LandXML>\r\n"},
      {"LandXML, prefixed names",
       "<?xml version=\"1.0\"?><x:LandXML xmlns:x=\"urn:l\"><x:Surfaces><x:Surface name=\"a\">"
       "<x:Definition surfType=\"TIN\"><x:Pnts><x:P id=\"1\">0 0 1</x:P><x:P id=\"2\">0 10 "
       "2</x:P><x:P id=\"3\">10 0 3</x:P><x:P id=\"4\">10 10 4</x:P></x:Pnts><x:Faces>"
       "<x:F>1 2 3</x:F><x:F>4 2 3</x:F></x:Faces></x:Definition></x:Surface></x:Surfaces>"
       "</x:LandXML>"},
      {"2DM, elements before nodes, CR LF, BOM",
       "\xEF\xBB\xBFMESH2D\r\nMESHNAME \"m\"\r\nE3T 1 5 9 2 1\r\nE3T 2 8 9 2 1\r\n"
       "ND 9 10 0 2\r\nND 5 0 0 1\r\nND 2 0 10 3\r\nND 8 10 10 4\r\nNS 1 2 -5\r\n"},
      {"2DM, LF, tabs",
       "MESH2D\nND 1 0 0 1\nND 2 10 0 2\nND 3 0 10 3\nND 4 10 10 4\n"
       "E3T\t1\t1\t2\t3\t1\nE3T 2 4 2 3 1\n"},
  };
  // Every case is written to in.dat, so the extension gives no hint and the format has to be
  // recognised from the content.
  for (const Case& C : Cases)
    EXPECT_EQ(Unnamed(ModelOf("in.dat", C.Text)), FromText) << C.Name << Output;
}

// The vertex count shows that points no triangle uses are not written: surface "one" defines four
// points, but its single face uses three, so 3 are expected. In the 2DM case node 4 belongs only
// to the E4Q elements, which are not read, and is left out for the same reason.
TEST_F(InterchangeRun, AwkwardCasesAndTheirCounts) {
  struct Case {
    const char* Name;
    std::string Text;
    std::vector<std::string> Options;
    int Triangles, Vertices;
    std::string Note;  // a line the run must print, if any
  } Cases[] = {
      {"a face with a repeated point is dropped",
       LandXML(Surface("G", Points, Faces + "<F>7 7 40</F>\n")),
       {},
       2,
       4,
       ""},
      {"invisible faces are left out and counted",
       LandXML(Surface("G", Points,
                       "<F i=\"1\">7 40 1000000000000</F>\n" + Faces + "<F i=\"1\">7 40 -3</F>\n")),
       {},
       2,
       4,
       "2 invisible faces left out"},
      {"the first TIN surface by default",
       LandXML("<Surface name=\"grid\"><Definition surfType=\"grid\"/></Surface>" +
               Surface("one", Points, "<F>7 -3 40</F>\n") + Surface("two", Points, Faces)),
       {},
       1,
       3,
       ""},
      {"the surface named",
       LandXML(Surface("one", Points, "<F>7 -3 40</F>\n") + Surface("two", Points, Faces)),
       {"--surface", "two"},
       2,
       4,
       ""},
      {"--surface=NAME",
       LandXML(Surface("one", Points, "<F>7 -3 40</F>\n") + Surface("two", Points, Faces)),
       {"--surface=two"},
       2,
       4,
       ""},
      {"other 2DM elements are counted by shape",
       "MESH2D\nND 1 0 0 1\nND 2 10 0 2\nND 3 0 10 3\nND 4 10 10 4\nE4Q 1 1 2 4 3 1\n"
       "E3T 2 1 2 3 1\nE4Q 3 1 2 4 3 1\nE2L 4 1 2 1\nE3T 5 1 1 2 1\n",
       {},
       1,
       3,
       "2 E4Q elements not read: only triangles are"},
  };
  // Of the five elements in the 2DM case only E3T 2 becomes a triangle. The two E4Q are counted in
  // the note, E2L is another shape and not part of that count, and E3T 5 names node 1 twice and so
  // has no area.
  for (const Case& C : Cases) {
    ASSERT_FALSE(ModelOf("in.dat", C.Text, C.Options).empty()) << C.Name << Output;
    const TKVXFileHeader H = HeaderOf((Dir / "model.kvx").string());
    EXPECT_EQ(int{H.NumberOfTriangles}, C.Triangles) << C.Name;
    EXPECT_EQ(int{H.NumberOfVertices}, C.Vertices) << C.Name;
    if (!C.Note.empty()) {
      // The line break is part of the search, so nothing may follow the note on its line.
      EXPECT_NE(Output.find(C.Note + "\n"), std::string::npos) << Output;
    }
    EXPECT_EQ(Lines().back(), std::to_string(C.Triangles) + " triangles written to " +
                                  (Dir / "model.kvx").string());
  }
}

// A file without units is recorded in metres. A unit that has no code also ends up as metres, with
// the coordinate values left unconverted in name only by the note checked at the end.
TEST_F(InterchangeRun, UnitsGoToTheHeader) {
  struct Case {
    std::string Units;
    int Code;
  } Cases[] = {
      {"", kvx::UnitMetres},
      {"<Units><Metric linearUnit=\"meter\" areaUnit=\"squareMeter\"/></Units>", kvx::UnitMetres},
      {"<Units><Imperial linearUnit=\"foot\"/></Units>", kvx::UnitFeet},
      {"<Units><Imperial linearUnit=\"USSurveyFoot\"/></Units>", kvx::UnitUSSurveyFeet},
      {"<Units><Metric linearUnit=\"millimeter\"/></Units>", kvx::UnitMetres},
  };
  for (const Case& C : Cases) {
    ASSERT_FALSE(ModelOf("in.xml", LandXML(Surface("G", Points, Faces), C.Units)).empty())
        << Output;
    const TKVXFileHeader H = HeaderOf((Dir / "model.kvx").string());
    EXPECT_EQ(int{H.CoordinateUnits}, C.Code) << C.Units;
    // One linear unit covers both the plan coordinates and the elevations, so both header fields
    // must carry the same code.
    EXPECT_EQ(int{H.VertexValueUnits}, C.Code) << C.Units;
  }
  // Output still holds the run of the last case, so the millimetre case has to stay at the end of
  // the table.
  EXPECT_NE(Output.find("Unit \"millimeter\" has no code in the model file; Metres recorded"),
            std::string::npos);
}

// An n attribute lists the faces next to a face, one for each side, with 0 for none. Side 1 runs
// from the first point to the second, side 2 from the second to the third and side 3 back to the
// first. The model works out its own links, and n is only compared with them.
TEST_F(InterchangeRun, NeighbourAttributesAreCheckedNotTrusted) {
  // Face 2 of the file is invisible; sides naming it are not compared.
  const std::string Good =
      "<F n=\"0 3 0\">7 -3 1000000000000</F>\n<F i=\"1\">7 40 -3</F>\n"
      "<F n=\"0 1 2\">40 -3 1000000000000</F>\n";
  // The numbers in n count every face of the file, invisible ones too. Face 3 here is triangle 2
  // of the model, so the 3 on side 2 of face 1 has to be translated before it is compared; taken
  // as it stands it would be reported as wrong.
  ASSERT_FALSE(ModelOf("in.xml", LandXML(Surface("G", Points, Good))).empty()) << Output;
  EXPECT_EQ(Output.find("disagree"), std::string::npos) << Output;

  const std::string Bad =
      "<F n=\"1 0 9\">7 -3 1000000000000</F>\n<F n=\"0 0 0\">40 -3 "
      "1000000000000</F>\n";
  const std::string FromBad = ModelOf("in.xml", LandXML(Surface("G", Points, Bad)));
  // This converts the corner text and so replaces Output. The LandXML is run once more below to
  // get its messages back.
  EXPECT_EQ(Unnamed(FromBad), ModelOf("in.txt", Corners));  // the model's own links are written
  ASSERT_EQ(Run({(Dir / "in.xml").string(), (Dir / "model.kvx").string()}), 0);
  const std::vector<std::string> L = Lines();
  // The checks below read up to L[5], which needs six lines; a shorter list has to stop the test
  // here.
  ASSERT_GE(L.size(), 6u) << Output;
  // The four disagreements are all three sides of face 1 and side 2 of face 2. The two faces share
  // the side between points -3 and 1000000000000, which is side 2 of both, so the model has 2 and
  // 1 there and 0 elsewhere.
  EXPECT_EQ(L[1], "4 neighbour links in n attributes of " + (Dir / "in.xml").string() +
                      " disagree with the model's (which are written):");
  EXPECT_EQ(L[2], "  face 1 side 1: n says 1, the model has 0");
  EXPECT_EQ(L[3], "  face 1 side 2: n says 0, the model has 2");
  EXPECT_EQ(L[4], "  face 1 side 3: n says 9, the model has 0");
  EXPECT_EQ(L[5], "  face 2 side 2: n says 0, the model has 1");
}

TEST_F(InterchangeRun, ErrorsNameTheLineAndWriteNothing) {
  const std::string P = "<P id=\"1\">0 0 1</P>\n<P id=\"2\">0 10 2</P>\n<P id=\"3\">10 0 3</P>\n";
  // Surface() puts the first point on line 7 of LandXML().
  struct Case {
    std::string Text;
    // A surface with no face elements and a surface whose faces are all invisible fail
    // differently: the first is an error at a line of the file, the second only leaves no
    // triangles to write.
    std::string Message;  // after "NAME", or the whole last line when it starts with '*'
  } Cases[] = {
      {LandXML(Surface("G", P, "<F>1 2 3</F>\n<F>1 2 17</F>\n")),
       " line 13: face refers to point 17, which does not exist"},
      {LandXML(Surface("G", P + "<P id=\"4\">1 2 x</P>\n", "<F>1 2 3</F>\n")),
       " line 10: expected northing easting elevation, found \"1 2 x\""},
      {LandXML(Surface("G", P + "<P id=\"4\">1 2</P>\n", "<F>1 2 3</F>\n")),
       " line 10: expected northing easting elevation, found \"1 2\""},
      {LandXML(Surface("G", P + "<P id=\"2\">1 2 3</P>\n", "<F>1 2 3</F>\n")),
       " line 10: point id 2 is used twice"},
      {LandXML(Surface("G", P + "<P id=\"b\">1 2 3</P>\n", "<F>1 2 3</F>\n")),
       " line 10: expected a point id of up to 18 digits, found \"b\""},
      {LandXML(Surface("G", P, "<F>1 2 3.5</F>\n")),
       " line 12: expected three point ids, found \"1 2 3.5\""},
      {LandXML(Surface("G", P, "<F n=\"1 2\">1 2 3</F>\n")),
       " line 12: expected three face numbers in n, found \"1 2\""},
      {LandXML(Surface("G", P, "")), " line 14: surface \"G\" has no faces"},
      {LandXML(Surface("G", P, "<F>1 2 3</F>\n")).substr(0, 200),
       " line 8: not well-formed XML: unclosed token"},
      {LandXML("<Surface name=\"G\"><Definition surfType=\"TIN\">\n<Pnts>\n</Faces>"),
       " line 6: not well-formed XML: mismatched tag"},
      {LandXML(""), ": no TIN surface found; nothing written"},
      {"<?xml version=\"1.0\"?>\n<!DOCTYPE lol [<!ENTITY a \"aaaa\">]>\n<LandXML/>",
       " line 2: a document type declaration is not accepted"},
      {LandXML(Surface("G", "<P id=\"1\">" + std::string(5000, ' ') + "</P>", "")),
       " line 7: expected three numbers, found a longer text"},
      {LandXML(Surface("G", P, "<F i=\"1\">1 2 3</F>\n")), "*No triangles found in "},
      // Expat would hold such a tag whole and scan it again for every block it reads.
      {LandXML(Surface(std::string(17 << 20, 'n'), P, "<F>1 2 3</F>\n")),
       " line 4: expected markup of at most 16 MB, found a longer tag or comment"},
      // Expat keeps every open element: nesting without end would cost memory without end.
      // The root is on line 2, the 256th <a> (257 deep) on line 258.
      {"<?xml version=\"1.0\"?>\n<LandXML>\n" + Repeated("<a>\n", 100000),
       " line 258: expected elements nested at most 256 deep, found deeper nesting"},
      {"MESH2D\nND 1 0 0 1\nND 2 0 1 1\nE3T 1 1 2 3 1\n",
       " line 4: element names node 3, which does not exist"},
      {"MESH2D\nND 1 0 0 1\nND 2 0 1e999 1\n", " line 3: expected ND id x y z"},
      {"MESH2D\nND 1 0 0\n", " line 2: expected ND id x y z"},
      {"MESH2D\nND 1 0 0 1\nND 1 0 1 1\n", " line 3: node 1 is defined twice"},
      {"MESH2D\nE3T 1 1 2\n", " line 2: expected E3T id n1 n2 n3"},
      {"MESH2D\nND 1 0 0 1\n" + std::string(5000, ' ') + "\n", " line 3: line too long"},
      {"MESH2D\nND 1 0 0 1\n", "*No triangles found in "},
  };
  for (const Case& C : Cases) {
    const std::string In = Write("in.dat", C.Text);
    // Written anew for each case, so that damage done by one case does not show up as a failure of
    // the next.
    Write("in.kvx", "old contents");
    EXPECT_EQ(Run({In}), 1) << C.Message;
    const std::string Expected = C.Message[0] == '*' ? C.Message.substr(1) : In + C.Message;
    // Only the start of the last line is compared, because some expected texts stop before the
    // file name or other words that follow them.
    EXPECT_EQ(Lines().back().substr(0, Expected.size()), Expected) << Output;
    EXPECT_EQ(ReadFileText((Dir / "in.kvx").string()), "old contents") << C.Message;
    // The list must match exactly, so a half-written temporary file counts as a failure as well.
    EXPECT_EQ(Files(), (std::vector<std::string>{"in.dat", "in.kvx"}));
  }
}

TEST_F(InterchangeRun, NestingWithinTheBoundIsRead) {
  // The deepest element is a P: LandXML and Surfaces make 2, the <a> elements 240 more, then
  // Surface, Definition, Pnts and P bring it to 246, below the limit of 256. The surface also has
  // to be found inside elements the reader does not know.
  const std::string Deep =
      LandXML(Repeated("<a>", 240) + Surface("G", Points, Faces) + Repeated("</a>", 240));
  EXPECT_EQ(Unnamed(ModelOf("in.xml", Deep)), ModelOf("in.txt", Corners)) << Output;
}

// What a reading loses or joins without an error is reported, naming the first few ids:
// faces that merging made degenerate, points merged, points no face uses, and the other
// TIN surfaces with how to choose one.
TEST_F(InterchangeRun, WhatAReadingDropsIsReported) {
  // Point 5 lies within 0.001 of point 3: face 2 takes 3's vertex, face 3 loses a side.
  const std::string Dropping = Surface("first",
                                       "<P id=\"1\">0 0 1</P><P id=\"2\">0 10 2</P>"
                                       "<P id=\"3\">10 0 3</P><P id=\"4\">10 10 4</P>"
                                       "<P id=\"5\">10 0.0005 3</P><P id=\"6\">50 50 9</P>\n",
                                       "<F>1 2 3</F><F>4 2 5</F><F>3 5 4</F>\n");
  // These two surfaces have no faults of their own and appear only in the note on surfaces not
  // read.
  const std::string Others = Surface("second", Points, Faces) + Surface("third", Points, Faces);
  // Nodes out of order (their ids looked up through a map), seven unused.
  const std::string Mesh =
      "MESH2D\nMESHNAME \"Existing ground\"\nND 9 10 0 3\nND 5 0 0 1\nND 2 0 10 2\n"
      "ND 8 10 10 4\nND 7 10.0004 0 3\n" +
      std::string(
          "ND 106 1 1 1\nND 105 1 1 1\nND 104 1 1 1\nND 103 1 1 1\nND 102 1 1 1\n"
          "ND 101 1 1 1\nND 100 1 1 1\n") +
      "E3T 1 5 2 9 1\nE3T 2 8 2 7 1\nE3T 3 9 7 8 1\nE3T 4 5 5 2 1\nE4Q 5 5 2 8 9 1\n";
  struct Case {
    const char* Name;
    std::string Text;
    std::vector<std::string> Options;
    // The order of the notes is part of the test. In the 2DM case, element 3 loses its area
    // because node 7 lies 0.0004 from node 9 and merges with it, while element 4 names node 5
    // twice from the start; both are reported in the same note. The unused nodes are listed in the
    // order of the file, five of them and then dots.
    std::vector<std::string> Notes;  // between the title and the line of triangles written
    std::string ModelName;
  } Cases[] = {
      {"LandXML, the first of three surfaces",
       LandXML(Dropping + Others),
       {},
       {"1 triangle dropped as degenerate after merging: face 3",
        "1 point merged with another within 0.001: 5 with 3",
        "1 point that no visible face uses left out: 6",
        "2 other TIN surfaces not read: \"second\", \"third\"; choose one with --surface NAME"},
       "first"},
      {"LandXML, the surface chosen",
       LandXML(Surface("second", Points, Faces) + Dropping + Surface("third", Points, Faces)),
       {"--surface", "first"},
       {"1 triangle dropped as degenerate after merging: face 3",
        "1 point merged with another within 0.001: 5 with 3",
        "1 point that no visible face uses left out: 6",
        "2 other TIN surfaces not read: \"second\", \"third\"; choose one with --surface NAME"},
       "first"},
      {"LandXML, nothing lost", LandXML(Surface("G", Points, Faces)), {}, {}, "G"},
      {"2DM",
       Mesh,
       {},
       {"1 E4Q element not read: only triangles are",
        "2 triangles dropped as degenerate after merging: elements 3, 4",
        "1 node merged with another within 0.001: 7 with 9",
        "7 nodes that no triangle uses left out: 106, 105, 104, 103, 102, ..."},
       "Existing ground"},
      {"2DM without a name",
       "MESH2D\nND 1 0 0 1\nND 2 10 0 2\nND 3 0 10 3\nE3T 1 1 2 3 1\n",
       {},
       {},
       ""},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    ASSERT_FALSE(ModelOf("in.dat", C.Text, C.Options).empty()) << Output;
    std::vector<std::string> L = Lines();
    // With fewer than two lines the range below, which leaves out the first and the last, would
    // run backwards.
    ASSERT_GE(L.size(), 2u) << Output;
    // The first line is the program's title and the last the count of triangles written.
    // Everything between must equal the notes, so an unexpected extra note fails, and a case
    // without notes checks that nothing is reported.
    EXPECT_EQ(std::vector<std::string>(L.begin() + 1, L.end() - 1), C.Notes) << Output;
    EXPECT_EQ(kvx::HeaderName(HeaderOf((Dir / "model.kvx").string())), C.ModelName);

    // Quiet stays quiet on success; the summary adds its line after the notes.
    std::vector<std::string> Quiet = C.Options;
    // Quiet also suppresses the notes on dropped triangles and merged points, not only the title
    // and the last line.
    Quiet.push_back("-q");
    ASSERT_FALSE(ModelOf("in.dat", C.Text, Quiet).empty());
    EXPECT_EQ(Output, "");
    std::vector<std::string> Summary = C.Options;
    Summary.push_back("-v");
    ASSERT_FALSE(ModelOf("in.dat", C.Text, Summary).empty());
    // The summary line is taken from the run itself, so its wording is not tested here. What the
    // comparison shows is that exactly one line was added and that those before it are unchanged.
    L.push_back(Lines().back());
    EXPECT_EQ(Lines(), L);
  }
}

// The name goes into the header as Latin-1 (what the header holds), cut to its field;
// a name that does not fit as it is gets a note.
TEST_F(InterchangeRun, TheSurfaceNameIsCutToTheField) {
  // "Gelände" (UTF-8 a-umlaut), a CJK character, then more than the field holds.
  const std::string Name = "Gel\xC3\xA4nde \xE6\x9D\xB1 " + std::string(40, 'x');
  ASSERT_FALSE(ModelOf("in.xml", LandXML(Surface(Name, Points, Faces))).empty()) << Output;
  // "Gel", the a-umlaut, "nde", a space, the question mark and another space make 10 characters,
  // which leaves room for 31 - 10 = 21 of the 40 x. The umlaut takes two bytes in the input but
  // only one in the header.
  const std::string Kept = "Gel\xE4nde ? " + std::string(31 - 10, 'x');
  EXPECT_EQ(kvx::HeaderName(HeaderOf((Dir / "model.kvx").string())), Kept);
  // The note shows the shortened name in UTF-8 again, like the rest of the printed text, although
  // the header holds it in Latin-1.
  EXPECT_NE(
      Output.find("Name \"" + Name + "\" kept as \"Gel\xC3\xA4nde ? " + std::string(31 - 10, 'x') +
                  "\" (the model file holds 31 Latin-1 characters)\n"),
      std::string::npos)
      << Output;
}

TEST(HeaderNameOfText, LatinOneCutToTheField) {
  struct Case {
    // The euro sign is split from the 5 in the table because a hexadecimal escape takes in every
    // hexadecimal digit that follows it; written together, the 5 would become part of the escape.
    std::string Text, Name;
  } Cases[] = {
      {"", ""},
      {"Existing ground", "Existing ground"},
      {"caf\xC3\xA9", "caf\xE9"},  // two-byte UTF-8 within Latin-1
      {"\xE2\x82\xAC"
       "5",
       "?5"},                             // the euro sign is not Latin-1
      {"\xF0\x9F\x97\xBA map", "? map"},  // four bytes, one character
      {"caf\xE9", "caf\xE9"},             // not UTF-8: taken as Latin-1
      {"\xC3", "\xC3"},                   // a lead byte cut short
      {"a\xC0\x80z", "a?z"},              // an encoded zero would end the name
      {std::string(40, 'n'), std::string(31, 'n')},
      {std::string(30, 'n') + "\xC3\xA9\xC3\xA9", std::string(30, 'n') + "\xE9"},
  };
  // The limit of 31 applies to characters after conversion, not to bytes of the input: 30 letters
  // and two accented ones are 34 bytes of UTF-8, of which 30 letters and one accented one are
  // kept.
  for (const Case& C : Cases) EXPECT_EQ(interchange::HeaderNameOfText(C.Text), C.Name) << C.Text;
}

TEST_F(InterchangeRun, UnknownSurfaceListsTheSurfaces) {
  const std::string In =
      Write("in.xml", LandXML(Surface("one", Points, Faces) + Surface("two", Points, Faces)));
  // No output is named, so a model written by mistake would be in.kvx, and the list of files below
  // would show it.
  EXPECT_EQ(Run({In, "--surface", "three"}), 1);
  EXPECT_EQ(Lines(), (std::vector<std::string>{
                         "ASCII to Kelvane KVX Converter",
                         In + ": no TIN surface named \"three\"; the surfaces are:", "  \"one\"",
                         "  \"two\""}));
  EXPECT_EQ(Files(), std::vector<std::string>{"in.xml"});
  // The option belongs to LandXML; elsewhere it is a mistake, not ignored.
  EXPECT_EQ(Run({Write("in.txt", Corners), "--surface", "one"}), 1);
  EXPECT_EQ(Lines().back(), "--surface applies to LandXML input only; " +
                                (Dir / "in.txt").string() + " is not LandXML");
}

// A file may hold any number of surfaces: the notes name the first hundred.
TEST_F(InterchangeRun, ManySurfacesAreNamedUpToAHundred) {
  std::string Empty, Names;
  for (int i = 1; i <= 120; ++i) {
    const std::string Name = "s" + std::to_string(i);
    Empty += "<Surface name=\"" + Name + "\"><Definition surfType=\"TIN\"/></Surface>\n";
    // Stops at 99 names because the surface that is read, G, counts towards the hundred names
    // kept. The list of all surfaces further down has no such entry and reaches s100.
    if (i < 100) Names += ", \"" + Name + "\"";
  }
  // The 120 added surfaces have no points and no faces. That is an error only for the surface
  // being converted, so the run succeeds with G.
  ASSERT_FALSE(ModelOf("in.xml", LandXML(Surface("G", Points, Faces) + Empty)).empty()) << Output;
  // Names begins with a comma and a space; substr(1) drops the comma and keeps the space after the
  // colon.
  EXPECT_EQ(Lines()[1], "120 other TIN surfaces not read:" + Names.substr(1) +
                            ", ...; choose one with --surface NAME");

  const std::string In = Write("in.xml", LandXML(Empty));
  EXPECT_EQ(Run({In, "--surface", "s121"}), 1);
  const std::vector<std::string> L = Lines();
  // The title, the refusal, 100 names and the closing dots make 103 lines.
  ASSERT_EQ(L.size(), 103u) << Output;
  EXPECT_EQ(L[2], "  \"s1\"");
  EXPECT_EQ(L[101], "  \"s100\"");
  EXPECT_EQ(L[102], "  ...");
}

// BuildModelFromFile returns the model without writing a file, prints to the stream it is given
// and returns null on an error.
TEST_F(InterchangeRun, BuildsFromAFileForOtherCallers) {
  std::ostringstream Out;
  auto Model = BuildModelFromFile(Write("in.xml", LandXML(Surface("G", Points, Faces))), Out);
  ASSERT_TRUE(Model) << Out.str();
  EXPECT_EQ(Model->Triangles.Count(), 2);
  // NeighbourNumber counts sides from 0 while triangles are numbered from 1, so index 1 is the
  // side shared with triangle 2.
  EXPECT_EQ(Model->Triangles.TriangleByNumber(1)->NeighbourNumber[1], 2);
  EXPECT_FALSE(BuildModelFromFile(Write("bad.2dm", "MESH2D\nE3T 1 1 2 3 1\n"), Out));
}

// A byte order mark and leading white space are skipped before the first tag. The keyword has to
// be complete and in the right case: <Land, MESH2DX and mesh2d are not enough. Corner text has no
// mark of its own and is the answer for everything else, an empty file included.
TEST(InputKind, IsTakenFromTheContent) {
  struct Case {
    std::string Head;
    TInputKind Kind;
  } Cases[] = {
      {"<?xml version=\"1.0\"?>", TInputKind::LandXML},
      {"\xEF\xBB\xBF\r\n\t <LandXML>", TInputKind::LandXML},
      {"<Land", TInputKind::CornerText},
      {"MESH2D", TInputKind::Mesh2DM},
      {"\xEF\xBB\xBFMESH2D\r\n", TInputKind::Mesh2DM},
      {"MESH2DX\n", TInputKind::CornerText},
      {"mesh2d\n", TInputKind::CornerText},
      {"0 0 1\n", TInputKind::CornerText},
      {"", TInputKind::CornerText},
  };
  for (const Case& C : Cases)
    EXPECT_EQ(DetectInputKind(C.Head.data(), C.Head.size()), C.Kind) << C.Head;
}

TEST_F(ConverterRun, CommandLineOptions) {
  EXPECT_EQ(Run({"--version"}), 0);
  // The version is the whole output, without the title line that other runs print first.
  EXPECT_EQ(Output, "CoordsToKVX " KVX_VERSION_TEXT "\n");
  for (const char* Help : {"--help", "-h"}) {
    EXPECT_EQ(Run({Help}), 0);
    EXPECT_NE(Output.find("  --surface NAME"), std::string::npos) << Help;
    EXPECT_EQ(Lines()[1], "Format: CoordsToKVX <ASCII File> [KVX File]");
  }
  const std::string In = Write("in.txt", Corners);
  EXPECT_EQ(Run({In, "--frob"}), 1);
  EXPECT_EQ(Lines()[1], "Unknown option --frob");
  EXPECT_EQ(Run({"--surface"}), 1);
  EXPECT_EQ(Lines()[1], "Option --surface needs a surface name");
  // Neither mistake in the options may start a conversion, even though the first of the two runs
  // names a valid input file.
  EXPECT_EQ(Files(), std::vector<std::string>{"in.txt"});

  // After "--" a name that looks like an option is a file.
  ASSERT_EQ(chdir(Dir.c_str()), 0);
  // With an absolute path the name would begin with a slash and could not be mistaken for an
  // option, which is why the test first moves into the scratch folder and passes the bare name.
  Write("-x", Corners);
  EXPECT_EQ(Run({"--", "-x"}), 0) << Output;
  EXPECT_EQ(Lines().back(), "2 triangles written to -x.kvx");
  // The marker may also stand between the file names: ./-x before it is the input, and -y after it
  // is the output, which gets .kvx added.
  EXPECT_EQ(Run({"./-x", "--", "-y"}), 0) << Output;
  EXPECT_EQ(Lines().back(), "2 triangles written to -y.kvx");
  // The working directory belongs to the whole process, so later tests would otherwise run inside
  // this test's scratch folder.
  ASSERT_EQ(chdir("/"), 0);
}
