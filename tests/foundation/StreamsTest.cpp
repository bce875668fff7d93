#include <gtest/gtest.h>

#include <filesystem>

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
  const auto Path = std::filesystem::temp_directory_path() / "kvx-streams-test.bin";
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
