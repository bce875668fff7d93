// What the viewer's windows run on worker threads, without the windows: a load, the
// health rules and the whole-model check, each on a thread of its own while this one
// watches its progress and cancels it, as the windows do. The results are those of the
// same work done on one thread; the sanitizer build runs these where it cannot run the
// windows.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "HealthCheckCore.h"
#include "KVXModelCheck.h"
#include "ModelFiles.h"
#include "TINMapCore.h"
#include "TINModel.h"
#include "TempDir.h"
#include "WorkProgress.h"

namespace {

// A grid of Cells x Cells squares, two triangles each, and a sliver apart from it (a
// thin triangle to the health rules).
std::vector<TTriangleCorners> Grid(int Cells) {
  std::vector<TTriangleCorners> T;
  for (int i = 0; i < Cells; ++i)
    for (int j = 0; j < Cells; ++j) {
      const double X = 100 + i, Y = 200 + j, Z = (i * j) % 7;
      T.push_back({{{X, Y, Z}, {X + 1, Y, Z}, {X, Y + 1, Z}}});
      T.push_back({{{X + 1, Y, Z}, {X + 1, Y + 1, Z}, {X, Y + 1, Z}}});
    }
  T.push_back({{{50, 50, 1}, {60, 50, 1}, {50, 50.01, 1}}});
  return T;
}

// Progress whose first report waits until the watcher has seen it and cancelled.
struct TCancelledAtFirstStep : TWorkProgress {
  std::atomic<bool> Reporting{false};
  void Reported(std::int64_t, std::int64_t) override {
    Reporting = true;
    while (!Cancelled()) std::this_thread::yield();
  }
};

class CoreWorkers : public ::testing::Test {
 protected:
  void SetUp() override {
    File = Dir.File("grid.kvx");
    WriteModelFile(File, Grid(90));
  }
  TTempDir Dir;
  std::string File;
};

}  // namespace

TEST_F(CoreWorkers, ALoadOnAWorkerGivesTheModelAndStopsWhenCancelled) {
  TWorkProgress Progress;
  std::unique_ptr<TKelvaneTINModel> Loaded;
  std::atomic<bool> Done{false};
  std::thread Worker([&] {
    Loaded = TTINMapCore::ReadModelFile(File, &Progress);
    Done = true;
  });
  // Read as the window's progress bar reads it.
  double Seen = 0;
  while (!Done) {
    Seen = std::max(Seen, Progress.Fraction());
    std::this_thread::yield();
  }
  Worker.join();
  ASSERT_NE(Loaded, nullptr);
  EXPECT_EQ(Loaded->Triangles().Count(), 2 * 90 * 90 + 1);
  EXPECT_GT(Progress.Fraction(), 0.5);

  TCancelledAtFirstStep Stopping;
  bool Cancelled = false;
  std::atomic<bool> Ended{false};
  std::thread Cancelling([&] {
    try {
      (void)TTINMapCore::ReadModelFile(File, &Stopping);
    } catch (const EWorkCancelled&) {
      Cancelled = true;
    }
    Ended = true;
  });
  while (!Stopping.Reporting && !Ended) std::this_thread::yield();
  Stopping.Cancel();
  Cancelling.join();
  EXPECT_TRUE(Cancelled);
}

TEST_F(CoreWorkers, TheChecksOnAWorkerFindWhatTheyFindOnOneThread) {
  TKelvaneTINModel Model;
  Model.LoadFromFile(File);
  TToolWindowEvents Events;
  THealthCheckCore Reference(Events), Worked(Events), Shown(Events);
  Reference.CheckModel(Model.Header(), Model);
  ASSERT_GT(Reference.ProblemCount(), 0);
  std::vector<TModelFinding> WholeReference;
  ASSERT_TRUE(CheckKVXModel(Model, WholeReference));

  // The health rules and then the whole-model check on a worker, watched from here.
  std::atomic<int> Percent{-1};
  std::atomic<bool> Done{false};
  std::vector<TModelFinding> Whole;
  bool RulesDone = false, WholeDone = false;
  std::thread Worker([&] {
    TModelCheckControl Control;
    Control.OnProgress = [&](int P) { Percent = P; };
    RulesDone = Worked.CheckModel(Model.Header(), Model, Control);
    WholeDone = CheckKVXModel(Model, Whole, Control);
    Done = true;
  });
  int Seen = -1;
  while (!Done) {
    Seen = std::max(Seen, Percent.load());
    std::this_thread::yield();
  }
  Worker.join();
  ASSERT_TRUE(RulesDone);
  ASSERT_TRUE(WholeDone);
  Shown.TakeRules(Worked);
  ASSERT_EQ(Shown.RowCount(), Reference.RowCount());
  for (int r = 0; r < Reference.RowCount(); ++r) {
    EXPECT_EQ(Shown.Row(r).Entity, Reference.Row(r).Entity) << r;
    EXPECT_EQ(Shown.Row(r).Problem, Reference.Row(r).Problem) << r;
    EXPECT_EQ(Shown.Row(r).Link, Reference.Row(r).Link) << r;
  }
  EXPECT_EQ(Shown.ProblemCount(), Reference.ProblemCount());
  EXPECT_EQ(Shown.SummaryText(), Reference.SummaryText());
  EXPECT_EQ(Whole.size(), WholeReference.size());

  // Cancelled from here at its first report, the whole-model check stops early.
  std::atomic<bool> Cancel{false}, Reporting{false}, Ended{false};
  std::vector<TModelFinding> Partial;
  bool Completed = true;
  std::thread Stopping([&] {
    TModelCheckControl Control;
    Control.Cancel = &Cancel;
    Control.OnProgress = [&](int) {
      Reporting = true;
      while (!Cancel) std::this_thread::yield();
    };
    Completed = CheckKVXModel(Model, Partial, Control);
    Ended = true;
  });
  while (!Reporting && !Ended) std::this_thread::yield();
  Cancel = true;
  Stopping.join();
  EXPECT_FALSE(Completed);
}
