// Forms here are laid out by hand at their design positions (pixels at 96 dpi).
#pragma once

#include <QLatin1String>
#include <QWidget>

// A child control of class T named Name at (X, Y), W x H.
template <class T>
T* MakeControl(QWidget* Parent, const char* Name, int X, int Y, int W, int H) {
  auto* C = new T(Parent);
  C->setObjectName(QLatin1String(Name));
  C->setGeometry(X, Y, W, H);
  return C;
}

// Gives Form the main window's font when there is a main window: every window of the
// program shares the main form's font.
inline void UseMainFormFont(QWidget* Form, QWidget* MainWindow) {
  if (MainWindow) Form->setFont(MainWindow->font());
}
