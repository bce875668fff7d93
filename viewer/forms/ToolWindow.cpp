#include "ToolWindow.h"

#include <QCloseEvent>

#include "Controls.h"

TToolWindow::TToolWindow(QWidget* MainWindow, Qt::WindowFlags Frame)
    : QWidget(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint | Frame), FMainWindow(MainWindow) {
  setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
  UseMainFormFont(this, MainWindow);
  setAttribute(Qt::WA_DeleteOnClose, false);
  hide();
}

void TToolWindow::closeEvent(QCloseEvent* Event) {
  // Hidden, never destroyed: the content stays for the next time it is shown. Hidden
  // before the main window hears of it, so it sees the window as closed.
  hide();
  Event->accept();
  if (FEvents.OnClose) FEvents.OnClose();
}
