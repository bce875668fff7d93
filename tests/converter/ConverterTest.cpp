#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "Converter.h"
#include "KVXFormat.h"

namespace fs = std::filesystem;

namespace {

// A scratch folder per test, removed afterwards.
class ConverterRun : public ::testing::Test {
 protected:
  void SetUp() override {
    Dir = fs::temp_directory_path() /
          ("kvx-conv-" +
           std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(Dir);
    fs::create_directories(Dir);
  }
  void TearDown() override { fs::remove_all(Dir); }

  std::string Write(const std::string& Name, const std::string& Text) {
    const fs::path P = Dir / Name;
    std::ofstream(P, std::ios::binary) << Text;
    return P.string();
  }
  // Runs the converter; returns the exit status, Output receives what it printed.
  int Run(std::vector<std::string> Args) {
    std::ostringstream Out;
    const int Status = RunCoordsToKVX(Args, Out);
    Output = Out.str();
    return Status;
  }
  std::vector<std::string> Lines() const {
    std::vector<std::string> L;
    std::istringstream In(Output);
    for (std::string S; std::getline(In, S);) L.push_back(S);
    return L;
  }
  TKVXFileHeader HeaderOf(const std::string& File) {
    auto Bytes = ReadWholeFile(File);
    TKVXFileHeader H{};
    EXPECT_GE(Bytes.size(), 149u);
    if (Bytes.size() >= 149) std::memcpy(&H, Bytes.data(), 149);
    return H;
  }
  std::vector<std::string> Files() const {
    std::vector<std::string> F;
    for (auto& E : fs::directory_iterator(Dir)) F.push_back(E.path().filename().string());
    std::sort(F.begin(), F.end());
    return F;
  }

  fs::path Dir;
  std::string Output;
};

const std::string TwoTriangles = "0 0 1\r\n0 10 2\r\n10 0 3\r\n10 10 4\r\n0 10 2\r\n10 0 3\r\n";

}  // namespace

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
    Write(C.Args[0], TwoTriangles);
    ASSERT_EQ(Run(Args), 0) << Output;
    const std::string Out = (Dir / C.Written).string();
    EXPECT_EQ(Lines().back(), "2 triangles written to " + Out);
    EXPECT_EQ(int{HeaderOf(Out).NumberOfTriangles}, 2);
    fs::remove(Out);
  }
  EXPECT_EQ(OutputFileName({"dir.v2/ground"}), "dir.v2/ground.kvx");
}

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
      {"blank line in an LF-only file", "0 0 1\n0 1 1\n\n", "Expected coordinates at line 3"},
      {"no triangle at all", "0 0 1\r\n0 10 2\r\n",
       "No triangles found in " + (Dir / "in.txt").string() + "; nothing written"},
      {"empty input", "",
       "No triangles found in " + (Dir / "in.txt").string() + "; nothing written"},
  };
  const std::string Existing = Write("in.kvx", "precious");
  for (const Case& C : Cases) {
    Write("in.txt", C.Text);
    EXPECT_EQ(Run({(Dir / "in.txt").string()}), 1) << C.Name;
    EXPECT_EQ(Lines().back(), C.Message) << C.Name;
    auto Kept = ReadWholeFile(Existing);
    EXPECT_EQ(std::string(Kept.begin(), Kept.end()), "precious") << C.Name;
    EXPECT_EQ(Files(), (std::vector<std::string>{"in.kvx", "in.txt"})) << C.Name;
  }
}

TEST_F(ConverterRun, FileErrorsAreReportedWithStatusOne) {
  EXPECT_EQ(Run({(Dir / "missing.txt").string()}), 1);
  EXPECT_EQ(Lines().back(),
            "Cannot open file \"" + (Dir / "missing.txt").string() + "\". File not found");

  // An output that cannot be created: its folder does not exist.
  const std::string In = Write("in.txt", TwoTriangles);
  EXPECT_EQ(Run({In, (Dir / "nowhere" / "out.kvx").string()}), 1);
  EXPECT_NE(Lines().back().find("Cannot create file \"" + (Dir / "nowhere" / "out.kvx").string()),
            std::string::npos);
  // An output name that is a folder: the rename fails, nothing is left behind.
  fs::create_directories(Dir / "taken.kvx");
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

TEST(ConverterProgram, ExitStatusesOfTheRealProgram) {
  const fs::path Dir = fs::temp_directory_path() / "kvx-conv-program";
  fs::create_directories(Dir);
  std::ofstream(Dir / "bad.txt") << "1 2 x\n";
  const std::string Exe = COORDSTOKVX_EXE;
  auto Status = [](const std::string& Cmd) {
    const int S = std::system((Cmd + " >/dev/null").c_str());
    return WIFEXITED(S) ? WEXITSTATUS(S) : -1;
  };
  EXPECT_EQ(Status(Exe), 0);
  EXPECT_EQ(Status(Exe + " " + (Dir / "bad.txt").string()), 1);
  EXPECT_EQ(Status(Exe + " " + (Dir / "none.txt").string()), 1);
  fs::remove_all(Dir);
}
