/*
 * Converts small corner texts and checks the exit status, the printed lines and the bytes of the
 * model file. The tests on ConverterRun share one path: Write puts an input into the scratch
 * folder Dir, Run converts it and leaves what was printed in Output, Lines splits that text, and
 * HeaderOf or ReadWholeFile reads the result back. Output belongs to the latest Run, so it has to
 * be checked before the next one. One test starts the built program through the shell for its exit
 * status, and the last calls BuildModelFromText directly to vary how the text is cut into pieces.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "Converter.h"
#include "ConverterFixture.h"
#include "CoordReader.h"
#include "KVXFormat.h"
#include "KVXModel.h"

namespace fs = std::filesystem;

namespace {

const std::string TwoTriangles = "0 0 1\r\n0 10 2\r\n10 0 3\r\n10 10 4\r\n0 10 2\r\n10 0 3\r\n";

}  // namespace

// A run without arguments is a request for help, not an error, so the status is 0. The lines are
// compared as a whole, so an added or missing blank line fails too.
TEST_F(ConverterRun, UsageWithoutArguments) {
  EXPECT_EQ(Run({}), 0);
  const std::vector<std::string> Expected = {
      "ASCII to Kelvane KVX Converter",
      "Format: CoordsToKVX <ASCII File> [KVX File]",
      "Format of input file is space-separated triangle coordinates:",
      "Y1 X1 Z1",
      "Y2 X2 Z2",
      "Y3 X3 Z3",
      "",
      "Y1 X1 Z1",
      "Y2 X2 Z2",
      "Y3 X3 Z3",
      "",
      "..."};
  EXPECT_EQ(Lines(), Expected);
}

// The output name comes from the second argument if there is one, else from the first, with its
// extension replaced by .kvx: out.dat gives out.kvx, and a plain "a" gives a.kvx. A third argument
// changes nothing.
TEST_F(ConverterRun, ConvertsAndNamesTheOutput) {
  struct Case {
    std::vector<std::string> Args;  // names inside the scratch folder
    std::string Written;
  } Cases[] = {
      {{"ground.txt"}, "ground.kvx"},
      {{"ground.txt", "out.dat"}, "out.kvx"},
      {{"a"}, "a.kvx"},
      {{"a.b.txt", "b.txt", "ignored"}, "b.kvx"},
  };
  for (const Case& C : Cases) {
    std::vector<std::string> Args;
    for (const auto& A : C.Args) Args.push_back((Dir / A).string());
    // Only the first argument is created as a file; a second one names the output and need not
    // exist.
    Write(C.Args[0], TwoTriangles);
    ASSERT_EQ(Run(Args), 0) << Output;
    const std::string Out = (Dir / C.Written).string();
    EXPECT_EQ(Lines().back(), "2 triangles written to " + Out);
    // The braces make an int copy of the field. The header is packed, and the macro takes its
    // arguments by reference, which a packed field cannot be bound to.
    EXPECT_EQ(int{HeaderOf(Out).NumberOfTriangles}, 2);
    fs::remove(Out);
  }
  // Only a dot in the last part of the path starts an extension. Cutting at the last dot of the
  // whole string would turn dir.v2/ground into dir.kvx.
  EXPECT_EQ(OutputFileName({"dir.v2/ground"}), "dir.v2/ground.kvx");
}

// Triangles and vertices are counted separately because a corner can become a vertex without a
// triangle. The three 7 7 7 corners merge into one vertex, giving 4 + 1 = 5, while their triangle
// has no area and is dropped, leaving 2.
TEST_F(ConverterRun, InputVariantsAndTheirTriangleCounts) {
  struct Case {
    const char* Name;
    std::string Text;
    int Triangles, Vertices;
  } Cases[] = {
      {"six lines, no separators", TwoTriangles, 2, 4},
      {"empty lines between triangles",
       "0 0 1\r\n0 10 2\r\n10 0 3\r\n\r\n\r\n10 10 4\r\n0 10 2\r\n10 0 3", 2, 4},
      {"seventh corner becomes an unused vertex", TwoTriangles + "50 50 5\r\n", 2, 5},
      {"all three corners the same: no triangle", TwoTriangles + "7 7 7\r\n7 7 7\r\n7 7 7\r\n", 2,
       5},
      {"LF-only file", "0 0 1\n0 10 2\n10 0 3\n", 1, 3},
      {"no line end at the end", "0 0 1\r\n0 10 2\r\n10 0 3", 1, 3},
  };
  for (const Case& C : Cases) {
    const std::string In = Write("in.txt", C.Text);
    ASSERT_EQ(Run({In}), 0) << C.Name << ": " << Output;
    const TKVXFileHeader H = HeaderOf((Dir / "in.kvx").string());
    EXPECT_EQ(int{H.NumberOfTriangles}, C.Triangles) << C.Name;
    EXPECT_EQ(int{H.NumberOfVertices}, C.Vertices) << C.Name;
  }
}

TEST_F(ConverterRun, LineErrorsFailWithoutWritingAndKeepAnExistingFile) {
  struct Case {
    const char* Name;
    std::string Text, Message;
  } Cases[] = {
      {"empty line inside a triangle", "0 0 1\r\n\r\n0 10 2\r\n10 0 3\r\n",
       "Expected coordinates at line 2"},
      {"bad value", TwoTriangles + "\r\n1 2 x\r\n", "Error reading line 8"},
      // The first pass finds the read error before the second pass would stop sooner.
      {"read error wins", "0 0 1\r\n\r\n0 10 2\r\n10 0 3\r\n1 1 nan\r\n", "Error reading line 5"},
      {"comma decimal", "0 0 1,5\r\n", "Error reading line 1"},
      // Values beyond the largest double are no coordinates.
      {"northing beyond the largest double", TwoTriangles + "1e309 0 0\r\n",
       "Error reading line 7"},
      {"easting beyond it", "0 -1.7976931348623159e308 0\r\n", "Error reading line 1"},
      {"elevation beyond it", TwoTriangles + "\r\n0 0 1e400\r\n", "Error reading line 8"},
      {"blank line in an LF-only file", "0 0 1\n0 1 1\n\n", "Expected coordinates at line 3"},
      {"no triangle at all", "0 0 1\r\n0 10 2\r\n",
       "No triangles found in " + (Dir / "in.txt").string() + "; nothing written"},
      {"empty input", "",
       "No triangles found in " + (Dir / "in.txt").string() + "; nothing written"},
  };
  // in.kvx is the name the converter derives from in.txt, so this is the file that a write made
  // too early would destroy. It is written once, before the loop, and has to survive every case.
  const std::string Existing = Write("in.kvx", "precious");
  for (const Case& C : Cases) {
    Write("in.txt", C.Text);
    EXPECT_EQ(Run({(Dir / "in.txt").string()}), 1) << C.Name;
    EXPECT_EQ(Lines().back(), C.Message) << C.Name;
    auto Kept = ReadWholeFile(Existing);
    EXPECT_EQ(std::string(Kept.begin(), Kept.end()), "precious") << C.Name;
    // The exact list of files also catches a temporary output left behind by a failed run.
    EXPECT_EQ(Files(), (std::vector<std::string>{"in.kvx", "in.txt"})) << C.Name;
  }
}

// Corners up to the largest double convert into a file whose header extents and
// offsets, stored values and start points are all finite and true.
TEST_F(ConverterRun, CoordinatesNearTheLargestDoubleAreWrittenTrue) {
  // Below is the double next to Max, so the triangle built from the two has sides of one rounding
  // step. It must still come out as three separate vertices.
  const std::string Max = "1.7976931348623157e308", Below = "1.7976931348623155e308";
  const std::string Far = "1.7e308 1.7e308 0\r\n1.7e308 1.6e308 1\r\n1.6e308 1.7e308 2\r\n";
  struct Case {
    const char* Name;
    std::string Text;
  } Cases[] = {
      {"every corner beyond 1e99", "1e308 1e308 0\r\n1e308 1.5e308 1\r\n1.5e308 1e308 2\r\n"},
      {"every corner below -1e99", "-1e308 -1e308 0\r\n-1e308 -1.5e308 1\r\n-1.5e308 -1e308 2\r\n"},
      {"both signs", "1.7e308 1.7e308 0\r\n-1.7e308 1.7e308 1\r\n1.7e308 -1.7e308 2\r\n"},
      {"the largest double", Max + " " + Max + " " + Max + "\r\n" + Max + " " + Below + " -" + Max +
                                 "\r\n" + Below + " " + Max + " 0\r\n"},
      {"largest doubles of both signs",
       Max + " " + Max + " 1\r\n-" + Max + " " + Max + " 2\r\n" + Max + " -" + Max + " 3\r\n"},
      {"ordinary triangles before and after", TwoTriangles + Far + TwoTriangles},
      {"ordinary triangles after", Far + TwoTriangles},
  };
  for (const Case& C : Cases) {
    // The distinct corners, in order: the vertices to expect (none merge but repeats).
    std::vector<std::array<double, 3>> Corners;
    std::istringstream Text(C.Text);
    // The expected values are parsed from the same text by the standard library, independently of
    // the converter's reader. Exact comparison is enough to find repeats, as a repeated corner is
    // spelled the same way.
    for (std::array<double, 3> P; Text >> P[0] >> P[1] >> P[2];)
      if (std::find(Corners.begin(), Corners.end(), P) == Corners.end()) Corners.push_back(P);
    // These arrays hide the strings of the same names from here on; the case texts are already
    // built by then. They start from the first corner rather than from zero, which would be a
    // wrong extent when every coordinate is beyond 1e308.
    double Min[2] = {Corners[0][0], Corners[0][1]}, Max[2] = {Min[0], Min[1]};
    for (const auto& P : Corners)
      for (int k = 0; k < 2; ++k) Min[k] = std::min(Min[k], P[k]), Max[k] = std::max(Max[k], P[k]);

    const std::string In = Write("in.txt", C.Text);
    ASSERT_EQ(Run({In}), 0) << C.Name << ": " << Output;
    const auto Bytes = ReadWholeFile((Dir / "in.kvx").string());
    const TKVXFileHeader H = HeaderOf((Dir / "in.kvx").string());
    // Copies: the header's fields are packed.
    const double Limits[4] = {H.MinimumNorthing, H.MinimumEasting, H.MaximumNorthing,
                              H.MaximumEasting};
    EXPECT_EQ(std::vector<double>(Limits, Limits + 4),
              std::vector<double>({Min[0], Min[1], Max[0], Max[1]}))
        << C.Name;
    // Stored coordinates are the real ones minus this offset. With both signs the range is 1.7e308
    // - (-1.7e308) = 3.4e308, more than a double holds, so an offset at the minimum would store
    // infinity. The checks here keep the offset inside the extents, and the isfinite checks below
    // rule out such a choice.
    const double Offset[2] = {H.NorthingOffsetValue, H.EastingOffsetValue};
    for (int k = 0; k < 2; ++k) {
      EXPECT_GE(Offset[k], Min[k]) << C.Name;
      EXPECT_LE(Offset[k], Max[k]) << C.Name;
    }
    // This and the next check stop the test on failure, because the loops below index the file's
    // bytes by the corner count and by coordinates of 8 bytes.
    ASSERT_EQ(std::int32_t{H.NumberOfVertices}, static_cast<std::int32_t>(Corners.size()))
        << C.Name;
    ASSERT_EQ(int{H.VertexCoordinateSize}, 8) << C.Name;
    // Reads one number at a byte position in the file, widened to double. Records are packed, so
    // the position may not be aligned for a double; memcpy is valid there, a pointer cast would
    // not be. Only a width of 4 is read as float.
    auto Real = [&](size_t At, int Width = 8) {
      if (Width == 4) {
        float F;
        std::memcpy(&F, Bytes.data() + At, 4);
        return static_cast<double>(F);
      }
      double V;
      std::memcpy(&V, Bytes.data() + At, 8);
      return V;
    };
    for (size_t v = 0; v < Corners.size(); ++v) {
      // A record holds northing at byte 0, easting at 8 and elevation at 16. Vertex v of the file
      // is compared with distinct corner v, so this also checks that vertices are numbered in the
      // order of their first appearance.
      const size_t At = static_cast<size_t>(H.StartOffsetOfVertices) +
                        v * static_cast<size_t>(H.VertexRecordSize);
      for (int k = 0; k < 2; ++k) {
        const double Stored = Real(At + 8 * k);
        ASSERT_TRUE(std::isfinite(Stored)) << C.Name << " vertex " << v + 1;
        // Nearly exact: the offset's rounding is all that may creep in.
        EXPECT_LE(std::abs(Stored - (Corners[v][k] - Offset[k])),
                  std::abs(Corners[v][k]) * 1e-15 + 1e-9)
            << C.Name << " vertex " << v + 1;
      }
      // Elevations have no offset and must match exactly. The case with elevations of the largest
      // double can pass only if the header gives a value size of 8, as a float cannot hold them.
      EXPECT_EQ(Real(At + 16, H.VertexValueSize), Corners[v][2]) << C.Name << " vertex " << v + 1;
    }
    ASSERT_GE(std::int32_t{H.NumberOfStartPoints}, 1) << C.Name;
    for (int p = 0; p < H.NumberOfStartPoints; ++p) {
      const size_t At = static_cast<size_t>(H.StartOffsetOfStartPoints) +
                        static_cast<size_t>(p) * static_cast<size_t>(H.StartPointRecordSize);
      // Min - Offset is zero or negative and Max - Offset zero or positive, so the factor 1 +
      // 1e-15 moves both bounds outwards and leaves room for rounding.
      for (int k = 0; k < 2; ++k) {
        const double Stored = Real(At + 8 * k);
        ASSERT_TRUE(std::isfinite(Stored)) << C.Name << " start point " << p + 1;
        // Within the extents, however its centroid was summed.
        EXPECT_GE(Stored, (Min[k] - Offset[k]) * (1 + 1e-15)) << C.Name;
        EXPECT_LE(Stored, (Max[k] - Offset[k]) * (1 + 1e-15)) << C.Name;
      }
    }
  }
}

TEST_F(ConverterRun, FileErrorsAreReportedWithStatusOne) {
  EXPECT_EQ(Run({(Dir / "missing.txt").string()}), 1);
  EXPECT_EQ(Lines().back(),
            "Cannot open file \"" + (Dir / "missing.txt").string() + "\". File not found");

  // A folder is no text to read.
  fs::create_directories(Dir / "folder.txt");
  EXPECT_EQ(Run({(Dir / "folder.txt").string()}), 1);
  EXPECT_EQ(Lines().back(),
            "Cannot open file \"" + (Dir / "folder.txt").string() + "\". Is a directory");
  // Removed so that the exact list of files at the end of the test holds only what the later runs
  // left.
  fs::remove(Dir / "folder.txt");

  // An output that cannot be created: its folder does not exist.
  const std::string In = Write("in.txt", TwoTriangles);
  EXPECT_EQ(Run({In, (Dir / "nowhere" / "out.kvx").string()}), 1);
  EXPECT_NE(Lines().back().find("Cannot create file \"" + (Dir / "nowhere" / "out.kvx").string()),
            std::string::npos);
  // An output name that is a folder: the rename fails, nothing is left behind.
  fs::create_directories(Dir / "taken.kvx");
  // taken.txt becomes taken.kvx, which is the folder just made.
  EXPECT_EQ(Run({In, (Dir / "taken.txt").string()}), 1);
  EXPECT_EQ(Files(), (std::vector<std::string>{"in.txt", "taken.kvx"}));
}

TEST_F(ConverterRun, ReplacesAnExistingOutputAndLeavesNoStrayFile) {
  const std::string In = Write("in.txt", TwoTriangles);
  Write("in.kvx", "old contents");
  ASSERT_EQ(Run({In}), 0);
  EXPECT_EQ(int{HeaderOf((Dir / "in.kvx").string()).NumberOfTriangles}, 2);
  EXPECT_EQ(Files(), (std::vector<std::string>{"in.kvx", "in.txt"}));
}

// Checks what a calling script sees: the status of the built executable itself, whose path the
// build supplies as COORDSTOKVX_EXE.
TEST(ConverterProgram, ExitStatusesOfTheRealProgram) {
  const fs::path Dir = fs::temp_directory_path() / "kvx-conv-program";
  fs::create_directories(Dir);
  // The unnamed stream is destroyed at the end of this statement, which closes the file before the
  // program reads it.
  std::ofstream(Dir / "bad.txt") << "1 2 x\n";
  const std::string Exe = COORDSTOKVX_EXE;
  // std::system returns a wait status, not the exit code, so a program exit of 1 has to be
  // unpacked with WEXITSTATUS. A result of -1 means that the shell did not end normally and
  // matches none of the expected values.
  auto Status = [](const std::string& Cmd) {
    const int S = std::system((Cmd + " >/dev/null").c_str());
    return WIFEXITED(S) ? WEXITSTATUS(S) : -1;
  };
  EXPECT_EQ(Status(Exe), 0);
  EXPECT_EQ(Status(Exe + " " + (Dir / "bad.txt").string()), 1);
  EXPECT_EQ(Status(Exe + " " + (Dir / "none.txt").string()), 1);
  fs::remove_all(Dir);
}

namespace {
// Builds the model of Text reading it in pieces of PieceLength bytes (0: one piece);
// returns what was printed and the written file's bytes.
std::string Conversion(const std::string& Text, std::int64_t PieceLength, bool FromFile) {
  std::ostringstream Out;
  std::unique_ptr<conv::TKelvaneTINModel> Model;
  // The reader takes either an open file or a block of memory, and both ways must give the same
  // result. Both pass the same name in.txt, so messages that quote the name do not differ.
  if (FromFile) {
    const fs::path P = fs::temp_directory_path() / "kvx-conv-pieces.txt";
    // Binary mode keeps each CR and LF as it stands in Text, since line ends are part of what is
    // tested.
    std::ofstream(P, std::ios::binary) << Text;
    std::FILE* F = std::fopen(P.string().c_str(), "rb");
    TCoordReader Reader(F);
    Model = BuildModelFromText(Reader, "in.txt", Out, PieceLength);
    std::fclose(F);
    fs::remove(P);
  } else {
    TCoordReader Reader(Text.data(), Text.size());
    Model = BuildModelFromText(Reader, "in.txt", Out, PieceLength);
  }
  std::string Result = Out.str();
  // After an error there is no model, and the result is the messages alone. The comparison
  // therefore covers the failing texts as well as the ones that convert.
  if (Model) {
    TMemoryStream S;
    Model->SaveToStream(S);
    Result.append(S.Bytes().begin(), S.Bytes().end());
  }
  return Result;
}
}  // namespace

// The first pass reads pieces of the text at once. Wherever the pieces begin (corners
// running on across a piece's start, empty lines and bad lines anywhere, Ctrl-Z, either
// kind of line end), the messages, line numbers and model are those of one reading.
TEST(ConverterPieces, AnySplitGivesTheResultOfOneReading) {
  const std::string Cases[] = {
      TwoTriangles + "\r\n" + TwoTriangles,
      "0 0 1\r\n0 10\r\n2 junk\r\n10 0 3\r\n\r\n10 10 4\r\n0\r\n\r\n10 2\r\n10 0 3\r\n",
      "0 0 1\n0 10 2\n10 0 3\n\n10 10 4\n0 10 2\n10 0 3\n\n5 5\n",
      TwoTriangles + "\r\n0 0 1\r\n\r\n0 10 2\r\n10 0 3\r\n",            // loose empty line
      TwoTriangles + "0 0 1\r\n\r\n0 10 2\r\n1 x 2\r\n" + TwoTriangles,  // read error wins
      TwoTriangles + "\r\n" + TwoTriangles + "\x1a" + "1 x 2\r\n",
      "0 0 1\r\n   \r\n\r\n\r\n\r\n0 10 2\r\n10 0 3\r\n" + TwoTriangles,
      "0 0 1\r0 10 2\r10 0 3\r\r10 10 4\r0 10 2\r10 0 3\r",
      // Later pieces far from the first (the index set up for the first must serve
      // them too), a first piece without corners, and a first corner near the largest
      // double.
      TwoTriangles + "5e12 5e12 1\r\n5e12 5.00000001e12 2\r\n5.00000001e12 5e12 3\r\n" +
          "5.00000001e12 5.00000001e12 4\r\n5e12 5.00000001e12 2\r\n5.00000001e12 5e12 3\r\n",
      "\r\n\r\n\r\n\r\n\r\n\r\n1e8 1e8 1\r\n1e8 2e8 2\r\n2e8 1e8 3\r\n2e8 2e8 4\r\n1e8 2e8 "
      "2\r\n2e8 1e8 3\r\n",
      "1.5e308 1.7e308 0\r\n-1e308 1.7e308 0\r\n1.5e308 -1e308 0\r\n" + TwoTriangles,
  };
  for (const std::string& Text : Cases) {
    const std::string Whole = Conversion(Text, 0, false);
    // Starting at a length of 1 puts a piece boundary at every byte of the text, inside numbers
    // and between CR and LF included.
    for (std::int64_t Length = 1; Length <= static_cast<std::int64_t>(Text.size()); ++Length) {
      ASSERT_EQ(Conversion(Text, Length, false), Whole) << "pieces of " << Length << ": " << Text;
      // Lengths 1, 8, 15 and so on are repeated through a file, as each such run writes and reads
      // one. They are compared with the result from memory, so the two kinds of reader are checked
      // against each other too.
      if (Length % 7 == 1) {
        ASSERT_EQ(Conversion(Text, Length, true), Whole) << "file, pieces of " << Length;
      }
    }
  }
}
