// Common frame of the viewer's three tool windows: a window that stays on top, starts
// hidden, uses the main window's font, and only hides when the user closes it (the main
// window hears of it through Events().OnClose, to uncheck its menu item).
#pragma once

#include <QPointer>
#include <QWidget>

#include "Controls.h"
#include "ToolLinks.h"

class TToolWindow : public QWidget {
  Q_OBJECT
 public:
  // MainWindow (may be null) gives the font and the window to centre on. It is not the
  // Qt parent: whoever creates a tool window destroys it, before or after the main window.
  TToolWindow(QWidget* MainWindow, Qt::WindowFlags Frame);

  TToolWindowEvents& ToolEvents() { return FEvents; }
  QWidget* MainWindow() const { return FMainWindow; }

 protected:
  void closeEvent(QCloseEvent* Event) override;

 private:
  QPointer<QWidget> FMainWindow;
  TToolWindowEvents FEvents;
};
