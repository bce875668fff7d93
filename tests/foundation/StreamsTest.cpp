#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "TempDir.h"
#include "Streams.h"

TEST(Streams, MemoryShortReadIsAReadError) {
  TMemoryStream S;
  const char Data[] = "abcdef";
  S.WriteBuffer(Data, 6);
  S.SetPosition(4);
  char Buf[4];
  try {
    S.ReadBuffer(Buf, 4);
    FAIL();
  } catch (const EReadError& E) {
    EXPECT_STREQ(E.what(), "Stream read error");
  }
  S.Seek(100, TSeekOrigin::Beginning);
  EXPECT_EQ(S.Read(Buf, 1), 0u);
}

TEST(Streams, FileRoundTripAndErrors) {
  const TTempDir Tmp;
  const auto Path = Tmp.Path() / "streams-test.bin";
  {
    TFileStream F(Path.string(), TFileStream::fmCreate);
    F.WriteBuffer("0123456789", 10);
    F.SetPosition(2);
    F.WriteBuffer("xy", 2);
    F.Close();
  }
  auto Bytes = ReadWholeFile(Path.string());
  EXPECT_EQ(std::string(Bytes.begin(), Bytes.end()), "01xy456789");
  std::filesystem::remove(Path);
  EXPECT_THROW(TFileStream("/nonexistent/dir/x.kvx", TFileStream::fmCreate), EFCreateError);
  try {
    TFileStream("/nonexistent/x.txt", TFileStream::fmOpenRead);
    FAIL();
  } catch (const EFOpenError& E) {
    EXPECT_NE(std::string(E.what()).find("File not found"), std::string::npos);
  }
}

// Small writes are gathered and handed on in large ones; the position counts what is
// gathered; seeking hands it on first; what is never flushed is dropped.
TEST(Streams, BufferedWritesReachTheTargetInOrder) {
  TMemoryStream Target;
  {
    TBufferedWriteStream B(Target, 16);
    B.WriteBuffer("0123456789", 10);
    EXPECT_EQ(Target.Size(), 0);
    EXPECT_EQ(B.Position(), 10);
    B.WriteBuffer("abcdefghij", 10);  // does not fit: the first ten go on
    EXPECT_EQ(Target.Size(), 10);
    B.WriteBuffer(std::string(40, 'z').data(), 40);  // larger than the buffer: straight on
    EXPECT_EQ(B.Position(), 60);
    B.SetPosition(2);  // like a header written last
    B.WriteBuffer("XY", 2);
    B.Seek(0, TSeekOrigin::End);
    B.WriteBuffer("!", 1);
    B.Flush();
  }
  const auto& Bytes = Target.Bytes();
  EXPECT_EQ(std::string(Bytes.begin(), Bytes.end()),
            "01XY456789abcdefghij" + std::string(40, 'z') + "!");
  {
    TBufferedWriteStream B(Target);
    B.WriteBuffer("lost", 4);
  }
  EXPECT_EQ(Target.Size(), 61);
}
