// The About box: a small modal dialog showing the program's version information (read
// back from the program file, VerUtils.h) and, when "Klogo.avi" lies beside the program,
// a looping logo animation.
#pragma once

#include <QDialog>
#include <QLabel>
#include <string>

class TAddResourceIDs;
class TAnimate;
class TResButton;
class TResLabel;
class TResPanel;
class TVersionResource;

// The application's title, shown when the program file has no version information.
inline constexpr const char* KVXApplicationTitle = "Kelvane TIN Model Viewer";

class TfrmAboutBox : public QDialog {
  Q_OBJECT
 public:
  // MainWindow (may be null) gives the dialog its font and the window it is centred on.
  // ProgramFile is the file whose version information is shown and beside which the logo
  // clip is looked for; empty means the running program.
  explicit TfrmAboutBox(QWidget* MainWindow, const std::string& ProgramFile = "");

  // What the main window's Help > About does: create the box, show it modally and destroy
  // it when it closes. Returns the dialog's result.
  static int ShowAboutBox(QWidget* MainWindow);

  TResPanel* Panel;
  QLabel* imgAppIcon;
  TResLabel* ProductName;
  TResLabel* lblVersion;
  TResLabel* lblOS;
  TResLabel* Copyright;
  TResLabel* Comments;
  TResButton* btnOK;
  TAddResourceIDs* AddResourceIDs1;
  // The logo animation, or null when the clip is missing or cannot be played.
  TAnimate* Animation = nullptr;

 private:
  void CreateComponents();
  void FormCreate(QWidget* MainWindow, const std::string& ProgramFile);
  void ShowVersionInfo(const std::string& ProgramFile);
  void AppendVersionComment(const TVersionResource& Version, const std::string& Key);
  void ChangeHeightBy(int Delta);
  void StartLogoAnimation(const std::string& ProgramFile);
};
