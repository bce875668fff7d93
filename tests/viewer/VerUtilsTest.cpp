/*
 * Checks how version information is found and read, using a block the build put into a probe
 * program, blocks encoded in memory from the constants below, and damaged copies of both. The
 * expected texts pin down that strings are looked up through the first translation and when the
 * fixed version numbers stand in for a string. The damage tests accept either a found value or a
 * refusal; what they insist on is that a reported result is usable and inside the data. FormatStr
 * is tested last, on its own.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "Platform.h"
#include "Streams.h"
#include "TempDir.h"
#include "VerUtils.h"
#include "VersionBlock.h"

namespace {

// Each pair appears in the string path as eight hex digits, so {0x0809, 0x04E4} is looked up under
// 080904E4.
constexpr kvx::TTranslation UkAnsi[] = {{0x0809, 0x04E4}};
constexpr kvx::TTranslation TwoTranslations[] = {{0x0407, 0x04B0}, {0x0809, 0x04E4}};
// The empty comment has to stay last: BrokenEntriesEndTheSearch shortens the end of the block to
// cut into exactly that value.
constexpr kvx::TVersionString FullStrings[] = {
    {"FileDescription", "Terrain viewer"},
    {"ProductName", "Product"},
    {"FileVersion", "1.0 beta"},
    {"Comments", ""},
};
// The key is present but its text is empty, which must count as having no version string.
constexpr kvx::TVersionString NoFileVersion[] = {{"FileVersion", ""}, {"ProductName", "P"}};

// The first four numbers are the ones FixedFileVersionText reports, here as 1.2.3.4.
constexpr kvx::TVersionValues Full{{1, 2, 3, 4}, {1, 2, 3, 4}, UkAnsi, FullStrings};

std::vector<std::uint8_t> Block(const kvx::TVersionValues& V) { return kvx::EncodeVersionBlock(V); }

// Turns the constructor's exception into text, so that a missing exception shows up as a readable
// mismatch with "(no error)". Other exception types pass through and fail the test.
std::string ErrorOf(const std::string& FileName) {
  try {
    TVersionResource V(FileName);
  } catch (const EVersionInfoError& E) {
    return E.what();
  }
  return "(no error)";
}

}  // namespace

// The build's own block, read back from the probe program's file.
TEST(VerUtils, ReadsTheBlockEmbeddedInAProgramFile) {
  const std::string Probe = KVX_VERSION_PROBE;
  const std::uint32_t Size = GetFileVersionInfoSize(Probe);
  ASSERT_GT(Size, 0u);
  TVersionResource V(Probe);
  // The size query and the loaded block must agree to the byte.
  EXPECT_EQ(V.VersionInfo().size(), Size);
  EXPECT_EQ(TranslationPath(V.VersionInfo()), "\\StringFileInfo\\080904E4");
  EXPECT_EQ(V.StringValue("FileDescription"), "Probe \"description\"");
  EXPECT_EQ(V.StringValue("ProductName"), "Probe Product");
  EXPECT_EQ(V.StringValue("LegalCopyright"), "Copyright \xC2\xA9 Probe makers");
  EXPECT_EQ(V.StringValue("Comments"), "First comment");
  EXPECT_EQ(V.StringValue("SpecialBuild"), "");
  EXPECT_EQ(V.StringValue("PrivateBuild"), "Private build text");
  // An unknown key gives an empty string, not an exception.
  EXPECT_EQ(V.StringValue("NoSuchKey"), "");
  EXPECT_EQ(V.FileVersionText(), "2.3.4.5");
  EXPECT_EQ(V.FixedFileVersionText(), "2.3.4.5");
}

TEST(VerUtils, FilesWithoutTheBlockHaveNone) {
  TTempDir Dir;
  WriteFileText(Dir.File("plain.txt"), "no version information here\n");
  WriteFileText(Dir.File("empty"), "");
  // An ELF program without the section: this test itself.
  for (const std::string& Name : {platform::ProgramFile(), Dir.File("plain.txt"), Dir.File("empty"),
                                  Dir.File("missing"), Dir.Path().string()}) {
    SCOPED_TRACE(Name);
    EXPECT_EQ(GetFileVersionInfoSize(Name), 0u);
    EXPECT_EQ(ErrorOf(Name), "No version info found in " + Name + ".");
  }
}

// Damaged program files: every cut and every flipped byte of the headers either still
// finds the block or gives "no version info"; nothing reads outside the file.
TEST(VerUtils, DamagedProgramFilesNeverReadOutside) {
  TTempDir Dir;
  const std::vector<std::uint8_t> Good = ReadWholeFile(KVX_VERSION_PROBE);
  const std::string Name = Dir.File("probe");
  // Rewrites the same file for each variant. EVersionInfoError is an accepted outcome; another
  // exception type escapes and fails the test.
  auto Check = [&](const std::vector<std::uint8_t>& Bytes) {
    WriteFileBytes(Name, Bytes);
    try {
      TVersionResource V(Name);
      EXPECT_FALSE(V.VersionInfo().empty());
    } catch (const EVersionInfoError&) {
    }
  };
  // About a hundred cuts spread over the file: 9700 bytes give a step of 100 and cuts at 0, 100,
  // up to 9600. The minimum of 1 keeps the loop moving for a file under 97 bytes.
  for (std::size_t Cut = 0; Cut < Good.size(); Cut += std::max<std::size_t>(1, Good.size() / 97)) {
    Check({Good.begin(), Good.begin() + static_cast<std::ptrdiff_t>(Cut)});
  }
  // The ELF header and the whole section header table, byte by byte.
  std::vector<std::size_t> Places;
  for (std::size_t i = 0; i < 64; ++i) Places.push_back(i);
  std::uint64_t ShOff = 0;
  // The section table's offset is the little-endian 64-bit number at 0x28 of a 64-bit ELF header:
  // bytes 40 1F followed by zeros give 0x1F40, or 8000.
  for (int i = 0; i < 8; ++i) ShOff |= std::uint64_t(Good[0x28 + i]) << (8 * i);
  for (std::size_t i = ShOff; i < Good.size(); i += 3) Places.push_back(i);
  for (std::size_t At : Places) {
    for (std::uint8_t Value : {std::uint8_t(0xFF), std::uint8_t(0x7F), std::uint8_t(0)}) {
      // Starts from a fresh copy, so exactly one position differs from the good file in each
      // trial.
      std::vector<std::uint8_t> Bad = Good;
      Bad[At] = Value;
      Check(Bad);
    }
  }
}

TEST(VerUtils, StringsComeFromTheFirstTranslation) {
  TVersionResource V(Block(Full), "x");
  EXPECT_EQ(V.StringValue("FileDescription"), "Terrain viewer");
  EXPECT_EQ(V.StringValue("filedescription"), "Terrain viewer");  // keys ignore case
  EXPECT_EQ(V.StringValue("Comments"), "");
  EXPECT_EQ(V.FileVersionText(), "1.0 beta");  // the string wins over the fixed part
  EXPECT_EQ(V.FixedFileVersionText(), "1.2.3.4");

  const kvx::TVersionValues Two{{0, 0, 0, 0}, {0, 0, 0, 0}, TwoTranslations, FullStrings};
  TVersionResource W(Block(Two), "x");
  EXPECT_EQ(TranslationPath(W.VersionInfo()), "\\StringFileInfo\\040704B0");
  EXPECT_EQ(W.StringValue("ProductName"), "Product");
}

TEST(VerUtils, EmptyFileVersionFallsBackToTheFixedPart) {
  // 65535 is the largest number 16 bits can hold and must be printed unsigned.
  const kvx::TVersionValues V{{1, 0, 65535, 8}, {0, 0, 0, 0}, UkAnsi, NoFileVersion};
  TVersionResource R(Block(V), "x");
  EXPECT_EQ(R.StringValue("ProductName"), "P");
  EXPECT_EQ(R.FileVersionText(), "1.0.65535.8");
}

TEST(VerUtils, WithoutATranslationTableNoStringIsFound) {
  // The strings do include "1.0 beta", but without a translation no path leads to them, so the
  // fixed numbers are used.
  const kvx::TVersionValues V{{1, 0, 0, 8}, {0, 0, 0, 0}, {}, FullStrings};
  TVersionResource R(Block(V), "x");
  EXPECT_EQ(TranslationPath(R.VersionInfo()), "");
  EXPECT_EQ(R.StringValue("ProductName"), "");
  EXPECT_EQ(R.FileVersionText(), "1.0.0.8");
}

TEST(VerUtils, BlocksWithoutAFixedPartAreRefused) {
  std::vector<std::uint8_t> B = Block(Full);
  B[24] = 'X';  // the fixed part's path "\"
  EXPECT_THROW(TVersionResource(B, "x"), EVersionInfoError);
  EXPECT_THROW(TVersionResource(std::vector<std::uint8_t>{}, "x"), EVersionInfoError);
}

// Lengths that point past the block end the search instead of reading on.
TEST(VerUtils, BrokenEntriesEndTheSearch) {
  const std::vector<std::uint8_t> Good = Block(Full);
  // The first eight bytes stay intact; every later byte is overwritten in turn.
  for (std::size_t At = 8; At < Good.size(); ++At) {
    std::vector<std::uint8_t> Bad = Good;
    Bad[At] = 0xFF;
    std::span<const std::uint8_t> Value;
    for (const char* Path :
         {"\\", "\\VarFileInfo\\Translation", "\\StringFileInfo\\080904E4\\Comments"})
      if (VerQueryValue(Bad, Path, Value)) {
        // A value may end exactly at the end of the block, hence the inclusive comparison on the
        // next check.
        EXPECT_GE(Value.data(), Bad.data());
        EXPECT_LE(Value.data() + Value.size(), Bad.data() + Bad.size());
      }
  }
  // A block cut inside its last value (the empty comment's zero).
  std::span<const std::uint8_t> Value;
  EXPECT_FALSE(VerQueryValue(std::span(Good).first(Good.size() - 4),
                             "\\StringFileInfo\\080904E4\\Comments", Value));
}

TEST(VerUtils, CompileTimeAndRunTimeBlocksAgree) {
  // Being constexpr forces the encoder to run during compilation, with the array size computed
  // from the same values. The test then compares it with the vector made at run time.
  static constexpr auto Fixed = kvx::EncodeVersionBlock<kvx::VersionBlockSize(Full)>(Full);
  EXPECT_EQ(std::vector<std::uint8_t>(Fixed.begin(), Fixed.end()), Block(Full));
}

TEST(VerUtils, FormatStrFillsTheFirstPlaceholder) {
  EXPECT_EQ(FormatStr("About %s", "X"), "About X");
  EXPECT_EQ(FormatStr("About %s", ""), "About ");
  // A doubled percent sign becomes a single one, and a second placeholder stays as written.
  EXPECT_EQ(FormatStr("100%% of %s, not %s", "a"), "100% of a, not %s");
  EXPECT_EQ(FormatStr("no place", "a"), "no place");
}
