/*
 * Numbers the texts of a form's components and writes a string table and matching constant
 * declarations. SetExecute checks the conditions and starts the run, GenerateResourceFiles opens
 * the files and walks the owner's descendants, AssignComponentIDs selects each one's texts, and
 * AssignTextID takes the next number and writes one line to each file. The two stream pointers are
 * set only during a run, so new numbers can be assigned only within it.
 */
#include "AddResID.h"

#include <QWidget>
#include <memory>

#include "ResComps.h"

namespace {

// Path with the extension of its file name part replaced (or added when it has none).
QString ChangeFileExt(const QString& Path, const QString& Ext) {
  // A dot counts only after the last slash: "a.b/form" has its slash at 3 and its dot at 1, so the
  // extension is appended, giving "a.b/form.rc".
  const qsizetype Slash = Path.lastIndexOf(QLatin1Char('/'));
  const qsizetype Dot = Path.lastIndexOf(QLatin1Char('.'));
  return (Dot > Slash ? Path.left(Dot) : Path) + Ext;
}

QString ExtractFileName(const QString& Path) {
  // Without a slash lastIndexOf gives -1, so mid starts at 0 and returns the whole path.
  return Path.mid(Path.lastIndexOf(QLatin1Char('/')) + 1);
}

bool HasAsciiLetter(const QString& S) {
  for (QChar C : S)
    if ((C >= QLatin1Char('A') && C <= QLatin1Char('Z')) ||
        (C >= QLatin1Char('a') && C <= QLatin1Char('z')))
      return true;
  return false;
}

}  // namespace

QString QuoteRcString(const QString& S) {
  QString R = S;
  R.replace(QLatin1Char('"'), QStringLiteral("\"\""));
  return QLatin1Char('"') + R + QLatin1Char('"');
}

TAddResourceIDs::TAddResourceIDs(QObject* Owner) : QObject(Owner) {}

QWidget* TAddResourceIDs::OwnerForm() const {
  auto* W = qobject_cast<QWidget*>(parent());
  return W && W->isWindow() ? W : nullptr;
}

void TAddResourceIDs::SetFormCaptionResourceID(int ID) {
  FFormCaptionResourceID = ID;
  if (ID == 0) return;
  if (QWidget* Form = OwnerForm()) Form->setWindowTitle(ResourceQString(ID, Form->windowTitle()));
}

void TAddResourceIDs::SetExecute(bool Value) {
  // A second true in a row does nothing; Execute has to be set to false before another run.
  if (Value == FExecute) return;
  FExecute = false;
  if (!Value || FStartID <= 0 || FFilename.isEmpty() || FLoading) return;
  try {
    GenerateResourceFiles();
    FExecute = true;
  } catch (const std::exception&) {
    // A design-time convenience: a file that cannot be written just leaves Execute false.
  }
  // Both pointers refer to local streams of GenerateResourceFiles, which are gone by now whether
  // it returned or threw.
  FRcFile = FConstFile = nullptr;
}

void TAddResourceIDs::GenerateResourceFiles() {
  TTextStream Rc(ChangeFileExt(FFilename, QStringLiteral(".rc")).toStdString());
  FRcFile = &Rc;
  // Only the file name is included, since both files are written to the same directory.
  Rc.WriteLine("#include \"" +
               ExtractFileName(ChangeFileExt(FFilename, QStringLiteral(".pas"))).toStdString() +
               "\"");
  Rc.WriteLine("STRINGTABLE");
  Rc.WriteLine("{");
  {
    TTextStream Consts(ChangeFileExt(FFilename, QStringLiteral(".pas")).toStdString());
    FConstFile = &Consts;
    if (QObject* Owner = parent()) {
      // The form's components in creation order, each before the ones it holds.
      for (QObject* C : Owner->findChildren<QObject*>()) AssignComponentIDs(C);
    }
    Consts.Close();
  }
  Rc.WriteLine("}");
  Rc.Close();
}

void TAddResourceIDs::AssignComponentIDs(QObject* C) {
  const QString Name = C->objectName();
  // The component faces are not QObjects, so dynamic_cast is needed to find them. The T_, F_ and
  // H_ prefixes keep the constants of one component's texts apart.
  if (auto* D = dynamic_cast<TResDialogComponent*>(C)) {
    D->SetTitleResourceID(static_cast<std::uint16_t>(
        AssignTextID(QStringLiteral("T_") + Name, D->Title(), D->TitleResourceID())));
    D->SetFilterResourceID(static_cast<std::uint16_t>(
        AssignTextID(QStringLiteral("F_") + Name, D->Filter(), D->FilterResourceID())));
  } else if (auto* R = dynamic_cast<TResCaptionComponent*>(C)) {
    R->SetResourceID(static_cast<std::uint16_t>(AssignTextID(Name, R->Caption(), R->ResourceID())));
    R->SetHintResourceID(static_cast<std::uint16_t>(
        AssignTextID(QStringLiteral("H_") + Name, R->Hint(), R->HintResourceID())));
  } else if (auto* A = qobject_cast<TAddResourceIDs*>(C)) {
    // The walk also meets this object, a child of the owner; that is how the form's caption gets
    // its number.
    if (QWidget* Form = A->OwnerForm())
      A->SetFormCaptionResourceID(
          AssignTextID(QStringLiteral("Caption"), Form->windowTitle(), A->FormCaptionResourceID()));
  }
}

int TAddResourceIDs::AssignTextID(const QString& IDName, const QString& Text, int Current) {
  if (Current != 0) return Current;  // a number once given stays
  // "?..." texts are placeholders filled in at run time; texts without letters need no
  // translation.
  if (Text.startsWith(QLatin1Char('?')) || !HasAsciiLetter(Text)) return 0;
  // StartID moves on only for texts that get a number: from 100, two such texts take 100 and 101
  // and leave it at 102.
  const int N = FStartID++;
  const std::string Name = (FPrefix + IDName).toStdString();
  // With prefix "S", a component Label1 captioned "Points:" and number 100, this writes SLabel1 =
  // 100; with tabs around the equals sign, and the table line reads SLabel1, "Points:".
  FConstFile->WriteLine("\t" + Name + "\t=\t" + std::to_string(N) + ";");
  FRcFile->WriteLine(" " + Name + ", " + QuoteRcString(Text).toStdString());
  return N;
}
