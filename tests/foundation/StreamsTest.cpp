#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "Platform.h"
#include "Streams.h"
#include "TempDir.h"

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

// Reading is for regular files: a folder or a pipe is refused at the open, which does
// not wait for the pipe's writer (the watchdog only turns a hang into a failure).
TEST(Streams, OpenForReadingRefusesWhatIsNoFile) {
  const auto Dir =
      std::filesystem::temp_directory_path() / ("kvx-streams-kinds-" + std::to_string(::getpid()));
  std::filesystem::remove_all(Dir);
  std::filesystem::create_directories(Dir / "folder.kvx");
  const std::string Pipe = (Dir / "pipe").string();
  ASSERT_EQ(::mkfifo(Pipe.c_str(), 0600), 0);
  const std::pair<std::string, std::string> Cases[] = {
      {(Dir / "folder.kvx").string(), "Is a directory"}, {Pipe, "Not a regular file"}};
  for (const auto& [Name, Reason] : Cases) {
    SCOPED_TRACE(Name);
    ::alarm(60);
    for (int Way = 0; Way < 2; ++Way) {
      try {
        if (Way == 0)
          TFileStream(Name, TFileStream::fmOpenRead);
        else
          ReadWholeFile(Name);
        ADD_FAILURE() << "opened";
      } catch (const EFNotRegularError& E) {
        EXPECT_EQ(E.Reason(), Reason);
        EXPECT_EQ(std::string(E.what()), "Cannot open file \"" + Name + "\". " + Reason);
      }
    }
    ::alarm(0);
  }
  std::filesystem::remove_all(Dir);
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

// Block reads at an offset leave the descriptor's own position where it was, as the
// stream that owns it expects, whichever form the platform layer takes.
TEST(Streams, ReadAtLeavesTheFilePositionAlone) {
  const TTempDir Tmp;
  const auto Path = (Tmp.Path() / "read-at.bin").string();
  {
    TFileStream F(Path, TFileStream::fmCreate);
    F.WriteBuffer("0123456789", 10);
  }
  const int Fd = ::open(Path.c_str(), O_RDONLY);
  ASSERT_GE(Fd, 0);
  ASSERT_EQ(::lseek(Fd, 3, SEEK_SET), 3);
  char Buf[4] = {};
  EXPECT_EQ(platform::ReadAt(Fd, Buf, 4, 5), 4);
  EXPECT_EQ(std::string(Buf, 4), "5678");
  EXPECT_EQ(platform::ReadAt(Fd, Buf, 4, 8), 2);  // short at the end
  EXPECT_EQ(::lseek(Fd, 0, SEEK_CUR), 3);
  ::close(Fd);
}
