// The main window's loads: the file is read on a thread of its own, the window keeps
// repainting and answering, the status bar shows progress with a Cancel once a load
// takes a while, and the finished model is shown on the window's thread.
#include <QEventLoop>
#include <QFileInfo>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <algorithm>
#include <exception>
#include <thread>

#include "ErrorBox.h"
#include "KVXFormat.h"
#include "MapView.h"
#include "ProfileWindow.h"
#include "TINMap.h"
#include "TINModel.h"

namespace {
// Progress that also tells the window's hook of every report.
class THookedProgress : public TWorkProgress {
 public:
  explicit THookedProgress(std::function<void(TWorkProgress&)> Hook) : FHook(std::move(Hook)) {}

 protected:
  void Reported(std::int64_t, std::int64_t) override {
    if (FHook) FHook(*this);
  }

 private:
  std::function<void(TWorkProgress&)> FHook;
};
}  // namespace

namespace {
// A progress bar and its Cancel, at the right of the status bar.
void AddProgress(QStatusBar* Bar, QProgressBar*& Progress, QPushButton*& Cancel, const char* Name,
                 int Range, const char* Format) {
  Progress = new QProgressBar(Bar);
  Progress->setObjectName(QString(Name) + "ProgressBar");
  Progress->setRange(0, Range);
  Progress->setFixedWidth(150);
  Progress->setFormat(Format);
  Cancel = new QPushButton("Cancel", Bar);
  Cancel->setObjectName(QString("btnCancel") + Name);
  Bar->addPermanentWidget(Progress);
  Bar->addPermanentWidget(Cancel);
}

void ShowProgress(QProgressBar* Progress, QPushButton* Cancel, bool Shown) {
  // Reset only as it appears: a bar going away never shows 0% on its way out.
  if (Shown) Progress->setValue(0);
  Progress->setVisible(Shown);
  Cancel->setVisible(Shown);
}
}  // namespace

void TfrmTINMap::CreateLoadProgress() {
  AddProgress(statusBar(), LoadProgressBar, btnCancelLoad, "Load", 1000, "Reading %p%");
  connect(btnCancelLoad, &QPushButton::clicked, this, &TfrmTINMap::CancelLoad);
  ShowLoadProgress(false);

  AddProgress(statusBar(), CheckProgressBar, btnCancelCheck, "Check", 100, "Checking %p%");
  connect(btnCancelCheck, &QPushButton::clicked, this, [this] {
    if (FHealthCheck) FHealthCheck->CancelCheck();
  });
  ShowCheckProgress(false);
  // Short checks show nothing; longer ones their progress, a few times a second.
  FCheckWatch = new QTimer(this);
  connect(FCheckWatch, &QTimer::timeout, this, [this] {
    const int Percent = FHealthCheck ? FHealthCheck->CheckPercent() : -1;
    if (Percent < 0) {
      FCheckWatch->stop();
      ShowCheckProgress(false);
      return;
    }
    if (!CheckProgressBar->isVisible()) ShowCheckProgress(true);
    FCheckWatch->setInterval(100);
    CheckProgressBar->setValue(Percent);
  });
}

void TfrmTINMap::ShowCheckProgress(bool Shown) {
  ShowProgress(CheckProgressBar, btnCancelCheck, Shown);
}

void TfrmTINMap::WatchCheck() {
  // A check that follows another at once keeps the bar it has.
  if (FCheckWatch->isActive() && CheckProgressBar->isVisible()) return;
  FCheckWatch->start(ProgressDelayMs);
}

void TfrmTINMap::ShowLoadProgress(bool Shown) {
  ShowProgress(LoadProgressBar, btnCancelLoad, Shown);
}

void TfrmTINMap::CancelLoad() {
  if (FLoad) FLoad->Cancel();
}

void TfrmTINMap::LoadModelFile(const QString& FileName) {
  if (FLoad) return;
  const std::string Name = FileName.toStdString();
  THookedProgress Progress(OnLoadStep);
  std::unique_ptr<TKelvaneTINModel> Loaded;
  std::exception_ptr Error;
  QEventLoop Wait;
  FLoad = &Progress;
  // The worker only builds a model of its own; nothing the window shows is touched
  // until it has finished and the model is handed over below.
  std::thread Worker([&] {
    try {
      Loaded = TTINMapCore::ReadModelFile(Name, &Progress);
      // A cancel after the last report: the model read is freed here, off the window's
      // thread, and nothing is shown.
      if (Progress.Cancelled()) Loaded.reset();
    } catch (...) {
      Error = std::current_exception();
    }
    QMetaObject::invokeMethod(
        &Wait, [&Wait] { Wait.quit(); }, Qt::QueuedConnection);
  });
  // Short loads show nothing; longer ones their progress, refreshed a few times a second.
  QTimer Refresh;
  connect(&Refresh, &QTimer::timeout, this, [&] {
    if (!LoadProgressBar->isVisible()) ShowLoadProgress(true);
    Refresh.setInterval(100);
    // One bar that only climbs.
    LoadProgressBar->setValue(
        std::max(LoadProgressBar->value(), static_cast<int>(Progress.Fraction() * 1000)));
  });
  Refresh.start(ProgressDelayMs);
  Wait.exec();
  Worker.join();
  Refresh.stop();
  ShowLoadProgress(false);
  FLoad = nullptr;

  // Cancel may come at any moment, also after the worker's last look at it: the model
  // read then goes, and the one shown stays.
  if (Progress.Cancelled()) {
    Loaded.reset();
    return;
  }
  Guarded([&] {
    if (Error) {
      try {
        std::rethrow_exception(Error);
      } catch (const EWorkCancelled&) {
        return;  // as if never asked
      } catch (const EFOpenError&) {
        throw;  // nothing was read, nothing changes
      } catch (...) {
        FCore->LoadFailed();
        throw;
      }
    }
    // The window may still be taking its size (the window manager's can follow the
    // saved one): the first model is drawn once, at the paint that shows it.
    if (FStartupLoad) MapView1->DeferDrawing();
    FCore->ShowLoadedModel(*Loaded, Name);
    FModelFileName = FileName;
    FRecent.Add(QFileInfo(FileName).absoluteFilePath().toStdString());
    ShowRecentFiles();
  });
  // A failed load keeps the model shown before, if any.
  mnuFileExport->setEnabled(kvx::SignatureMatches(FCore->Model().Header()));
  // A new model drops the section line; its profile goes with it.
  if (FProfileWindow && FCore->Terrain().ProfileLine().empty()) {
    FProfileWindow->SetProfile({});
    FProfileWindow->hide();
  }
}
