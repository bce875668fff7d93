// Design-time numbering of a form's texts. TAddResourceIDs, owned by a form, hands out
// string numbers to the form's resource-string components (ResComps.h) that have none yet,
// and writes the matching string table source (".rc") and constant declarations (".pas")
// for a translated string library to be built from.
#pragma once

#include <QObject>
#include <QString>
#include <string>

#include "Streams.h"

// A file created for text output (a new file, or an existing one emptied). Lines end
// with a carriage return and a line feed.
class TTextStream : public TFileStream {
 public:
  explicit TTextStream(const std::string& FileName) : TFileStream(FileName, fmCreate) {}
  const char* ClassName() const override { return "TTextStream"; }
  void WriteText(const std::string& S) { WriteBuffer(S.data(), S.size()); }
  void NewLine() { WriteText("\r\n"); }
  void WriteLine(const std::string& S) {
    WriteText(S);
    NewLine();
  }
};

// S with every quote character doubled, enclosed in quote characters.
QString QuoteRcString(const QString& S);

class TAddResourceIDs : public QObject {
  Q_OBJECT
 public:
  // Owner is normally the form whose components get numbers.
  explicit TAddResourceIDs(QObject* Owner);

  // The next number to hand out.
  int StartID() const { return FStartID; }
  void SetStartID(int ID) { FStartID = ID; }
  // Path of the output files; its extension, if any, becomes ".rc" and ".pas".
  QString Filename() const { return FFilename; }
  void SetFilename(const QString& S) { FFilename = S; }
  // Prefix of every generated constant name.
  QString Prefix() const { return FPrefix; }
  void SetPrefix(const QString& S) { FPrefix = S; }
  // Setting true runs the generator once (with StartID > 0, a Filename and not while
  // loading); it reads true only after a run that completed. Failures are swallowed.
  bool Execute() const { return FExecute; }
  void SetExecute(bool Value);
  // Number of the owner form's caption; setting it replaces the caption by that string.
  int FormCaptionResourceID() const { return FFormCaptionResourceID; }
  void SetFormCaptionResourceID(int ID);
  // True while the form is still giving its components their stored settings.
  bool Loading() const { return FLoading; }
  void SetLoading(bool On) { FLoading = On; }

 private:
  QWidget* OwnerForm() const;
  void GenerateResourceFiles();
  void AssignComponentIDs(QObject* C);
  int AssignTextID(const QString& IDName, const QString& Text, int Current);

  int FStartID = 0;
  QString FFilename, FPrefix;
  bool FExecute = false;
  int FFormCaptionResourceID = 0;
  bool FLoading = false;
  // Open only while the generator runs.
  TTextStream* FRcFile = nullptr;
  TTextStream* FConstFile = nullptr;
};
