// The converter's files: the input is never overwritten, a replaced output keeps its mode
// and links, and a failed, refused or interrupted run leaves the folder as it was.
#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <functional>

#include "ConverterFixture.h"
#include "Platform.h"
#include "SafeFile.h"

namespace {

const std::string OneTriangle = "0 0 1\n0 10 2\n10 0 3\n";

// The test seam's answers: Step fails with FailErr; "tmpfile" fails as on a filesystem
// without unnamed files when Named is set.
struct TFaults {
  static inline std::string Step;
  static inline int FailErr = EIO;
  static inline bool Named = false;
  static int Hook(const char* S) {
    if (S == Step) return FailErr;
    return Named && std::strcmp(S, "tmpfile") == 0 ? EOPNOTSUPP : 0;
  }
};

class OutputFile : public ConverterRun {
 protected:
  // Whether files without a name can be made in the test folder (not on every system or
  // filesystem, nor in the portable build).
  bool UnnamedHere() const {
    const int Fd = platform::OpenUnnamedFile(Dir.string());
    if (Fd >= 0) ::close(Fd);
    return Fd >= 0;
  }
  // The ways of writing to test here: without a name where possible, and with one.
  std::vector<bool> Ways() const {
    return UnnamedHere() ? std::vector<bool>{false, true} : std::vector<bool>{true};
  }
  void SetUp() override {
    ConverterRun::SetUp();
    TFaults::Step.clear();
    TFaults::Named = false;
    TSafeOutputFile::FaultHook = TFaults::Hook;
  }
  void TearDown() override {
    TSafeOutputFile::FaultHook = nullptr;
    ConverterRun::TearDown();
  }
  static std::string Text(const fs::path& P) { return ReadFileText(P.string()); }
  static mode_t Kind(const fs::path& P) {
    struct stat St {};
    ::lstat(P.c_str(), &St);
    return St.st_mode & S_IFMT;
  }
  // What the folder holds (recursively): names and, for links, where they lead.
  std::vector<std::string> Tree() const {
    std::vector<std::string> T;
    for (auto& E : fs::recursive_directory_iterator(Dir)) {
      std::string Line = E.path().lexically_relative(Dir).string();
      if (E.is_symlink()) Line += " -> " + fs::read_symlink(E.path()).string();
      T.push_back(Line);
    }
    std::sort(T.begin(), T.end());
    return T;
  }
  std::string Path(const std::string& Name) const { return (Dir / Name).string(); }
};

}  // namespace

// Whichever way the output comes to be the input (the naming rule, a second argument, a
// link of either kind, a folder link), the run is refused before reading the text, so a
// text with a bad line still gets the output's message.
TEST_F(OutputFile, TheInputIsNeverTheOutput) {
  struct Case {
    const char* Name;
    std::function<void(const fs::path&)> Setup;
    std::vector<std::string> Args;  // the input first, names inside the folder
    std::string Output;
  } Cases[] = {
      {"named after itself", [](const fs::path&) {}, {"model.kvx"}, "model.kvx"},
      {"second argument", [](const fs::path&) {}, {"model.kvx", "model.txt"}, "model.kvx"},
      {"symbolic link",
       [](const fs::path& D) { fs::create_symlink("model.kvx", D / "out.kvx"); },
       {"model.kvx", "out.kvx"},
       "out.kvx"},
      {"chain of links",
       [](const fs::path& D) {
         fs::create_symlink(D / "model.kvx", D / "mid");
         fs::create_symlink("mid", D / "out.kvx");
       },
       {"model.kvx", "out.kvx"},
       "out.kvx"},
      {"hard link",
       [](const fs::path& D) { fs::create_hard_link(D / "model.kvx", D / "out.kvx"); },
       {"model.kvx", "out.kvx"},
       "out.kvx"},
      {"through a linked folder",
       [](const fs::path& D) { fs::create_directory_symlink(D, D / "again"); },
       {"model.kvx", "again/model.kvx"},
       "again/model.kvx"},
  };
  for (const std::string& Text : {OneTriangle, std::string("1 2 x\n")}) {
    for (const Case& C : Cases) {
      fs::remove_all(Dir);
      fs::create_directories(Dir);
      Write("model.kvx", Text);
      C.Setup(Dir);
      const auto Before = Tree();
      std::vector<std::string> Args;
      for (const auto& A : C.Args) Args.push_back(Path(A));
      EXPECT_EQ(Run(Args), 1) << C.Name;
      EXPECT_EQ(Lines().back(),
                "Cannot create file \"" + Path(C.Output) + "\". It is the input file")
          << C.Name;
      EXPECT_EQ(this->Text(Dir / "model.kvx"), Text) << C.Name;
      EXPECT_EQ(Tree(), Before) << C.Name;
    }
  }
}

// A replaced file keeps its mode and owner; a link stays a link and what it leads to is
// replaced (or, for a dangling link, created) in its own folder.
TEST_F(OutputFile, ReplacingKeepsModesAndWritesThroughLinks) {
  const mode_t OldMask = ::umask(027);
  const std::string In = Write("in.txt", OneTriangle);
  for (const bool Named : Ways()) {
    TFaults::Named = Named;
    SCOPED_TRACE(Named ? "named temporary file" : "unnamed temporary file");
    for (const mode_t Mode : {0600, 0644, 0444, 0750}) {
      Write("out.kvx", "old");
      fs::permissions(Dir / "out.kvx", fs::perms(Mode));
      ASSERT_EQ(Run({In, Path("out.kvx")}), 0) << Output;
      struct stat St {};
      ::stat(Path("out.kvx").c_str(), &St);
      EXPECT_EQ(St.st_mode & 07777, Mode);
      EXPECT_EQ(int{HeaderOf(Path("out.kvx")).NumberOfTriangles}, 1);
    }
    // A new file gets the mode the umask leaves.
    fs::remove(Dir / "out.kvx");
    ASSERT_EQ(Run({In, Path("out.kvx")}), 0) << Output;
    struct stat St {};
    ::stat(Path("out.kvx").c_str(), &St);
    EXPECT_EQ(St.st_mode & 07777, 0640u);

    if (::geteuid() == 0) {  // only root may give a file to someone else
      ASSERT_EQ(::chown(Path("out.kvx").c_str(), 1234, 4321), 0);
      ASSERT_EQ(Run({In, Path("out.kvx")}), 0) << Output;
      ::stat(Path("out.kvx").c_str(), &St);
      EXPECT_EQ(St.st_uid, 1234u);
      EXPECT_EQ(St.st_gid, 4321u);
    }
    fs::remove(Dir / "out.kvx");

    fs::create_directories(Dir / "sub");
    Write("sub/real.kvx", "old");
    fs::permissions(Dir / "sub/real.kvx", fs::perms(0600));
    fs::create_symlink("sub/real.kvx", Dir / "link.kvx");
    fs::create_symlink(Dir / "sub/none.kvx", Dir / "dangling.kvx");
    fs::create_symlink("link.kvx", Dir / "chain.kvx");
    for (const char* Link : {"link.kvx", "dangling.kvx", "chain.kvx"}) {
      ASSERT_EQ(Run({In, Path(Link)}), 0) << Link << ": " << Output;
      EXPECT_EQ(Lines().back(), "1 triangles written to " + Path(Link));
    }
    EXPECT_EQ(Tree(),
              (std::vector<std::string>{
                  "chain.kvx -> link.kvx", "dangling.kvx -> " + Path("sub/none.kvx"), "in.txt",
                  "link.kvx -> sub/real.kvx", "sub", "sub/none.kvx", "sub/real.kvx"}));
    EXPECT_EQ(int{HeaderOf(Path("sub/real.kvx")).NumberOfTriangles}, 1);
    EXPECT_EQ(int{HeaderOf(Path("sub/none.kvx")).NumberOfTriangles}, 1);
    EXPECT_EQ(fs::status(Dir / "sub/real.kvx").permissions(), fs::perms(0600));
    for (const char* Name : {"sub", "link.kvx", "dangling.kvx", "chain.kvx"})
      fs::remove_all(Dir / Name);
  }
  ::umask(OldMask);
}

// A folder, device or pipe where the output should go is refused before any work and
// stays what it was.
TEST_F(OutputFile, OnlyRegularFilesAreReplaced) {
  const std::string In = Write("in.txt", OneTriangle);
  fs::create_directory(Dir / "folder.kvx");
  ASSERT_EQ(::mkfifo(Path("fifo.kvx").c_str(), 0644), 0);
  fs::create_symlink("/dev/null", Dir / "null.kvx");
  fs::create_symlink("fifo.kvx", Dir / "tofifo.kvx");
  const auto Before = Tree();
  struct Case {
    const char* Name;
    const char* Reason;
  } Cases[] = {
      {"folder.kvx", "Is a directory"},
      {"fifo.kvx", "Not a regular file"},
      {"null.kvx", "Not a regular file"},
      {"tofifo.kvx", "Not a regular file"},
  };
  for (const Case& C : Cases) {
    EXPECT_EQ(Run({In, Path(C.Name)}), 1) << C.Name;
    EXPECT_EQ(Lines().back(), "Cannot create file \"" + Path(C.Name) + "\". " + C.Reason);
  }
  EXPECT_EQ(Tree(), Before);
  EXPECT_EQ(Kind(Dir / "fifo.kvx"), S_IFIFO);
}

// The temporary names are short names of their own, so any legal target name works.
TEST_F(OutputFile, TargetNamesUpToTheLengthLimit) {
  const std::string In = Write("in.txt", OneTriangle);
  for (const bool Named : Ways()) {
    TFaults::Named = Named;
    for (const size_t Length : {244, 245, 250, 255}) {
      const std::string Name = std::string(Length - 4, 'n') + ".kvx";
      Write(Name, "old");
      ASSERT_EQ(Run({In, Path(Name)}), 0) << Length << (Named ? " named" : "") << ": " << Output;
      EXPECT_EQ(int{HeaderOf(Path(Name)).NumberOfTriangles}, 1);
      EXPECT_EQ(Files(), (std::vector<std::string>{"in.txt", Name}));
      fs::remove(Dir / Name);
    }
  }
}

// Each step that puts the file in place is checked: its failure is reported with the
// system's reason and status 1, the target keeps its contents and nothing is left.
TEST_F(OutputFile, AFailedStepKeepsTheTargetAndLeavesNothing) {
  const std::string In = Write("in.txt", OneTriangle);
  const std::string Out = Path("in.kvx");
  struct Case {
    const char* Step;
    const char* Message;
  } Cases[] = {
      {"tmpfile", "Cannot create file"}, {"write", "Error writing file"},
      {"fsync", "Error writing file"},   {"close", "Error writing file"},
      {"link", "Cannot create file"},    {"rename", "Cannot create file"},
  };
  for (const bool Named : Ways()) {
    for (const Case& C : Cases) {
      if (Named && std::strcmp(C.Step, "link") == 0) continue;  // a named file needs none
      SCOPED_TRACE(std::string(C.Step) + (Named ? " (named)" : ""));
      TFaults::Named = Named;
      TFaults::Step = C.Step;
      TFaults::FailErr = std::strcmp(C.Step, "tmpfile") == 0 ? EACCES : EIO;
      Write("in.kvx", "precious");
      EXPECT_EQ(Run({In}), 1);
      EXPECT_EQ(Output.find("written"), std::string::npos) << Output;
      EXPECT_EQ(Lines().back(),
                std::string(C.Message) + " \"" + Out + "\". " + std::strerror(TFaults::FailErr));
      EXPECT_EQ(Text(Out), "precious");
      EXPECT_EQ(Files(), (std::vector<std::string>{"in.kvx", "in.txt"}));
    }
  }
}

// A real full disk: a small memory filesystem, when this user may mount one.
TEST_F(OutputFile, AFullDiskKeepsTheTargetAndLeavesNothing) {
  const fs::path Small = Dir / "small";
  fs::create_directory(Small);
  if (::mount("tmpfs", Small.c_str(), "tmpfs", 0, "size=64k") != 0)
    GTEST_SKIP() << "cannot mount a small filesystem: " << std::strerror(errno);
  struct TUnmount {
    const fs::path& P;
    ~TUnmount() { ::umount(P.c_str()); }
  } Unmount{Small};
  const std::string In = Path("in.txt");
  const std::string Cmd = std::string(MAKE_TERRAIN_EXE) + " " + In + " --cells 60 >/dev/null 2>&1";
  ASSERT_EQ(std::system(Cmd.c_str()), 0);
  const std::string Out = (Small / "in.kvx").string();
  std::ofstream(Out) << "precious";
  for (const bool Named : Ways()) {
    TFaults::Named = Named;
    EXPECT_EQ(Run({In, Out}), 1);
    EXPECT_EQ(Lines().back(), "Error writing file \"" + Out + "\". " + std::strerror(ENOSPC));
    EXPECT_EQ(Text(Out), "precious");
    std::vector<std::string> Left;
    for (auto& E : fs::directory_iterator(Small)) Left.push_back(E.path().filename().string());
    EXPECT_EQ(Left, std::vector<std::string>{"in.kvx"});
  }
}

// A pipe as input is refused at once, not waited on for a writer.
TEST_F(OutputFile, APipeAsInputIsRefusedWithoutWaiting) {
  ASSERT_EQ(::mkfifo(Path("in.txt").c_str(), 0644), 0);
  const std::string Said = Path("said");
  const int S = std::system(
      ("timeout 20 " + std::string(COORDSTOKVX_EXE) + " " + Path("in.txt") + " >" + Said).c_str());
  ASSERT_TRUE(WIFEXITED(S));
  EXPECT_EQ(WEXITSTATUS(S), 1);  // not 124, the time-out's
  EXPECT_NE(Text(Said).find("Cannot open file \"" + Path("in.txt") + "\". Not a regular file"),
            std::string::npos);
}

namespace {
// A child that writes to Out through the safe file (the named way when Named) until it is
// stopped; returns once it has written, with the file not yet in place.
pid_t StartWriter(const std::string& Out, bool Named) {
  int Ready[2];
  if (::pipe(Ready) != 0) return -1;
  const pid_t Pid = ::fork();
  if (Pid == 0) {
    ::close(Ready[0]);
    TFaults::Named = Named;
    try {
      TSafeOutputFile File(Out);
      std::vector<char> Block(1 << 16, 'x');
      File.Stream().Write(Block.data(), Block.size());
      if (::write(Ready[1], "w", 1) != 1) ::_exit(3);
      for (;;) {
        File.Stream().Seek(0, TSeekOrigin::Beginning);
        File.Stream().Write(Block.data(), Block.size());
      }
    } catch (...) {
    }
    ::_exit(3);
  }
  ::close(Ready[1]);
  char C;
  const bool Started = Pid > 0 && ::read(Ready[0], &C, 1) == 1;
  ::close(Ready[0]);
  return Started ? Pid : -1;
}

bool KilledBy(pid_t Pid, int Sig) {
  int Status = 0;
  return ::waitpid(Pid, &Status, 0) == Pid && WIFSIGNALED(Status) && WTERMSIG(Status) == Sig;
}
}  // namespace

// Stopped while writing, the run leaves nothing: the unnamed file vanishes even on
// SIGKILL; the named one is removed by the handler for the signals that can be caught.
TEST_F(OutputFile, AStoppedWriterLeavesNothing) {
  const std::string Out = Write("out.kvx", "precious");
  for (const bool Named : Ways()) {
    for (const int Sig : {SIGINT, SIGTERM, SIGHUP, SIGKILL}) {
      if (Named && Sig == SIGKILL) continue;  // nothing can clean up after that
      SCOPED_TRACE(std::string(strsignal(Sig)) + (Named ? " (named)" : ""));
      const pid_t Pid = StartWriter(Out, Named);
      ASSERT_GT(Pid, 0);
      if (Named) {
        EXPECT_EQ(Files().size(), 2u);  // its temporary file is there meanwhile
      }
      ::kill(Pid, Sig);
      EXPECT_TRUE(KilledBy(Pid, Sig));
      EXPECT_EQ(Files(), std::vector<std::string>{"out.kvx"});
      EXPECT_EQ(Text(Out), "precious");
    }
  }
}

namespace {
// The running program's phase, told by its open files: 2 when it holds a file in Dir
// other than Input (its output), 1 when it holds Input, else 0.
int Phase(pid_t Pid, const fs::path& Dir, const std::string& Input) {
  std::error_code Ec;
  int Seen = 0;
  const fs::path Fds = "/proc/" + std::to_string(Pid) + "/fd";
  for (fs::directory_iterator It(Fds, Ec), End; !Ec && It != End; It.increment(Ec)) {
    const std::string To = fs::read_symlink(It->path(), Ec).string();
    if (Ec) continue;
    if (To == Input)
      Seen = std::max(Seen, 1);
    else if (To.rfind(Dir.string() + "/", 0) == 0)
      Seen = 2;
  }
  return Seen;
}
}  // namespace

// The real program on a large terrain, stopped while it reads and while it writes: the
// folder holds the input and the earlier output, which is either untouched or (when the
// signal came while the finished file was being put in place) complete.
TEST_F(OutputFile, TheProgramStoppedMidRunLeavesNothing) {
  const std::string In = Path("big.txt"), Out = Path("big.kvx");
  const int Cells = 300;
  ASSERT_EQ(std::system((std::string(MAKE_TERRAIN_EXE) + " " + In + " --cells " +
                         std::to_string(Cells) + " >/dev/null 2>&1")
                            .c_str()),
            0);
  const bool Unnamed = UnnamedHere();
  for (const int WantPhase : {1, 2}) {
    for (const int Sig : {SIGINT, SIGTERM, SIGHUP, SIGKILL}) {
      if (Sig == SIGKILL && !Unnamed) continue;  // nothing can clean up after that
      SCOPED_TRACE(std::string(strsignal(Sig)) + (WantPhase == 1 ? " reading" : " writing"));
      bool Caught = false;
      for (int Attempt = 0; Attempt < 5 && !Caught; ++Attempt) {
        std::ofstream(Out) << "precious";
        const pid_t Pid = ::fork();
        if (Pid == 0) {
          const int Null = ::open("/dev/null", O_WRONLY);
          ::dup2(Null, 1);
          ::execl(COORDSTOKVX_EXE, COORDSTOKVX_EXE, In.c_str(), static_cast<char*>(nullptr));
          ::_exit(127);
        }
        ASSERT_GT(Pid, 0);
        int Status = 0;
        while (::waitpid(Pid, &Status, WNOHANG) == 0) {
          if (Phase(Pid, Dir, In) == WantPhase) {
            ::kill(Pid, Sig);
            Caught = KilledBy(Pid, Sig);
            break;
          }
          ::usleep(100);
        }
      }
      ASSERT_TRUE(Caught) << "the run ended before it could be stopped";
      EXPECT_EQ(Files(), (std::vector<std::string>{"big.kvx", "big.txt"}));
      const std::string Left = Text(Out);
      if (Left != "precious") {
        EXPECT_EQ(WantPhase, 2) << "replaced while reading";
        EXPECT_EQ(int{HeaderOf(Out).NumberOfTriangles}, 2 * Cells * Cells);
      }
    }
  }
}
