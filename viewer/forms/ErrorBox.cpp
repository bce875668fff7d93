/*
 * Builds and shows the modal error box; ShowErrorBox returns once the user closes it.
 */
#include "ErrorBox.h"

#include <QMessageBox>

std::string ErrorBoxText(const std::string& Message) {
  // Unsigned, so UTF-8 bytes from 128 up count as after "."; "!" sorts before it and gets no stop.
  if (!Message.empty() && static_cast<unsigned char>(Message.back()) > '.') return Message + ".";
  return Message;
}

void ShowErrorBox(QWidget* Parent, const std::string& Message) {
  QMessageBox Box(QMessageBox::Critical, ErrorBoxCaption,
                  QString::fromStdString(ErrorBoxText(Message)), QMessageBox::Ok, Parent);
  Box.setObjectName("StandardErrorBox");
  Box.exec();
}
