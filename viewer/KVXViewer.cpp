// KVXViewer [model file]: the viewer program.
#include <QApplication>
#include <QFont>
#include <QLocale>

#include "About.h"
#include "ErrorBox.h"
#include "Icons.h"
#include "Platform.h"
#include "ResText.h"
#include "TINMap.h"
#include "ToolWindows.h"
#include "Utils.h"

namespace {
// Errors that reach the event loop are shown in the standard error box.
class TViewerApplication : public QApplication {
 public:
  using QApplication::QApplication;
  bool notify(QObject* Receiver, QEvent* Event) override {
    try {
      return QApplication::notify(Receiver, Event);
    } catch (const std::exception& E) {
      ShowErrorBox(activeWindow(), E.what());
    }
    return false;
  }
};
}  // namespace

int main(int argc, char** argv) {
  platform::RememberProgramArgument(argc > 0 ? argv[0] : nullptr);
  InitResourceModule();
  int Status;
  {
    TViewerApplication App(argc, argv);
    App.setApplicationName(KVXApplicationTitle);
    App.setWindowIcon(icons::Application());
    // The windows are laid out for "MS Sans Serif"; where it is missing, a sans font of
    // similar width keeps the labels from overlapping.
    QFont::insertSubstitutions("MS Sans Serif",
                               {"Liberation Sans", "Nimbus Sans", "Arial", "DejaVu Sans"});
    SetDecimalSeparator(QLocale().decimalPoint().toStdString());
    QStringList Args = App.arguments();
    Args.removeFirst();
    // The four windows, in this order; the tool windows stay hidden until asked for.
    TfrmTINMap Main(Args);
    TToolWindows Tools(&Main);
    Main.SetToolWindows(Tools.TriInfo(), Tools.HeaderInfo(), Tools.HealthCheck());
    Main.SetChecksInBackground(true);
    Main.show();
    Status = App.exec();
  }
  DoneResourceModule();
  return Status;
}
