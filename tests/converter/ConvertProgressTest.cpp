// The converter's progress line on standard error: only for a terminal and a big text,
// rising percentages of the text read and merged, and the time at the end.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>

#include "ConvertProgress.h"
#include "Converter.h"
#include "CoordReader.h"
#include "KVXModel.h"

namespace {
// Points the progress at a string, with a terminal test and a clock of the test's own,
// for one test; the program's own output comes back afterwards.
struct TCapturedProgress {
  std::ostringstream Err;
  bool Terminal = true;
  double Now = 100;
  TProgressOutput Saved = ConverterProgressOutput();
  explicit TCapturedProgress(std::int64_t MinBytes) {
    TProgressOutput& O = ConverterProgressOutput();
    O.Stream = &Err;
    O.IsTerminal = [this] { return Terminal; };
    // Each look at the clock is 1.25 s after the one before.
    O.Seconds = [this] { return Now += 1.25; };
    O.MinBytes = MinBytes;
  }
  ~TCapturedProgress() { ConverterProgressOutput() = Saved; }
};

// A grid of Cells x Cells squares as corner text, two triangles per square.
std::string GridText(int Cells) {
  std::string T;
  for (int i = 0; i < Cells; ++i)
    for (int j = 0; j < Cells; ++j) {
      auto C = [&](int y, int x) {
        T += std::to_string(y) + " " + std::to_string(x) + " " + std::to_string(x + y) + "\n";
      };
      C(i, j), C(i, j + 1), C(i + 1, j);
      C(i, j + 1), C(i + 1, j + 1), C(i + 1, j);
    }
  return T;
}

// What the conversion prints on standard output, and what went to standard error.
std::pair<std::string, std::string> Convert(TCapturedProgress& P, const std::string& Text) {
  std::ostringstream Out;
  TCoordReader Reader(Text.data(), Text.size());
  // Pieces of 1 KB, so that the text is read and merged in many steps.
  BuildModelFromText(Reader, "in.txt", Out, 1024);
  const std::string Err = P.Err.str();
  P.Err.str("");
  return {Out.str(), Err};
}
}  // namespace

TEST(ConvertProgress, ShownOnlyAtATerminalForABigText) {
  const std::string Text = GridText(20);
  const struct {
    bool Terminal;
    std::int64_t MinBytes;
    bool Shown;
  } Cases[] = {{true, 1000, true},
               {false, 1000, false},
               {true, static_cast<std::int64_t>(Text.size()), false},
               {false, 1LL << 40, false}};
  std::string Quiet;
  for (const auto& C : Cases) {
    SCOPED_TRACE(testing::Message() << C.Terminal << " " << C.MinBytes);
    TCapturedProgress P(C.MinBytes);
    P.Terminal = C.Terminal;
    const auto [Out, Err] = Convert(P, Text);
    EXPECT_EQ(!Err.empty(), C.Shown) << Err;
    // Standard output is the same either way.
    if (Quiet.empty()) Quiet = Out;
    EXPECT_EQ(Out, Quiet);
  }
}

TEST(ConvertProgress, PercentagesRiseToAHundredAndTheTimeEndsTheLine) {
  TCapturedProgress P(1000);
  const auto [Out, Err] = Convert(P, GridText(20));
  EXPECT_EQ(Out, "");
  // One line rewritten in place: "\rRead R%, merged M%" steps, then the time.
  const std::regex Step("\rRead (\\d+)%, merged (\\d+)%");
  int LastRead = -1, LastMerged = -1, Steps = 0;
  for (auto It = std::sregex_iterator(Err.begin(), Err.end(), Step); It != std::sregex_iterator();
       ++It, ++Steps) {
    const int R = std::stoi((*It)[1]), M = std::stoi((*It)[2]);
    EXPECT_GE(R, LastRead);
    EXPECT_GE(M, LastMerged);
    EXPECT_LE(M, R);  // nothing is merged before it is read
    EXPECT_TRUE(R != LastRead || M != LastMerged) << "a step that changes nothing";
    LastRead = R;
    LastMerged = M;
  }
  EXPECT_GT(Steps, 5);
  EXPECT_EQ(Err.rfind("\rRead 0%, merged 0%", 0), 0u) << Err;
  const std::string End = "\rRead 100%, merged 100% in 1.2 s\n";
  ASSERT_GE(Err.size(), End.size());
  EXPECT_EQ(Err.substr(Err.size() - End.size()), End) << Err;
  EXPECT_EQ(std::count(Err.begin(), Err.end(), '\n'), 1);
}

TEST(ConvertProgress, AnErrorEndsTheLineBeforeItsMessage) {
  TCapturedProgress P(1000);
  std::string Text = GridText(20);
  Text.insert(Text.size() / 2, "junk\n");
  const auto [Out, Err] = Convert(P, Text);
  EXPECT_EQ(Out.rfind("Error reading line ", 0), 0u) << Out;
  ASSERT_FALSE(Err.empty());
  EXPECT_EQ(Err.back(), '\n');
  EXPECT_EQ(Err.find(" in "), std::string::npos);  // no time for a failed run
  EXPECT_EQ(std::count(Err.begin(), Err.end(), '\n'), 1);
}
