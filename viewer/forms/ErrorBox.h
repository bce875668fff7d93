// The viewer's standard error report: a message box captioned with the application
// title, a stop icon, one OK button and the message, with a full stop added when the
// message's last character sorts after ".".
#pragma once

#include <exception>
#include <string>

class QWidget;

inline constexpr const char* ErrorBoxCaption = "Kelvane TIN Model Viewer";

std::string ErrorBoxText(const std::string& Message);
void ShowErrorBox(QWidget* Parent, const std::string& Message);

// Runs Action and reports any exception it throws in the error box.
template <class F>
void ReportErrors(QWidget* Parent, F&& Action) {
  try {
    Action();
  } catch (const std::exception& E) {
    ShowErrorBox(Parent, E.what());
  }
}
