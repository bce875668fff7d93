/*
 * Checks that TAddResourceIDs turns the texts of a form's components into a string table (.rc) and
 * a list of matching constants (.pas), and hands the numbers back to the components. TSmallForm
 * builds the form and sets the start number, prefix and file name; a test then switches Execute to
 * true, which does the work within that call, and compares the files byte for byte. Numbers follow
 * the order in which the children were created, so reordering the constructor changes the expected
 * files. The last two tests leave the generator aside and cover caption replacement and the text
 * helpers.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "AddResID.h"
#include "ResComps.h"
#include "ResText.h"
#include "TempDir.h"

namespace {

// The new component belongs to Parent, so callers keep the returned pointer without deleting it. A
// Parent that is not a widget would become null in the cast and leave the component without an
// owner.
template <class T>
T* Add(QObject* Parent, const char* Name, const QString& Caption, const QString& Hint = {}) {
  auto* C = new T(qobject_cast<QWidget*>(Parent));
  C->setObjectName(Name);
  C->SetCaption(Caption);
  C->SetHint(Hint);
  return C;
}

// A small form with one component of each kind the generator treats differently.
struct TSmallForm {
  // Form owns what the constructor allocates; Ids and lblVersion merely point into it and end with
  // it.
  QWidget Form;
  TAddResourceIDs* Ids;
  TResLabel* lblVersion;
  explicit TSmallForm(const QString& Filename) {
    Form.setWindowTitle("Main form");
    Add<TResLabel>(&Form, "lblName", "Name:");
    Add<TResButton>(&Form, "btnOK", "Say \"Hi\"", "Press me");
    auto* Sep = new TResMenuItem(&Form);
    Sep->setObjectName("mnuSep");
    Sep->SetCaption("-");
    lblVersion = Add<TResLabel>(&Form, "lblVersion", "Version");
    lblVersion->SetResourceID(8210);  // numbered before: keeps its number, writes nothing
    Add<TResLabel>(&Form, "Comments", "?Comments");
    auto* Open = new TResOpenDialog(&Form);
    Open->setObjectName("dlgOpen");
    Open->SetTitle("Open model");
    Open->SetFilter("KVX files (*.kvx)");
    auto* Group = Add<TResGroupBox>(&Form, "grpUnits", "Units");
    Add<TResCheckBox>(Group, "chkFeet", "&Feet", "12");
    Add<TResPanel>(&Form, "pnlTop", "");
    // Created before lblLast on purpose: the form caption is numbered at the generator's own place
    // among the children, hence 107 for the caption and 108 for lblLast.
    Ids = new TAddResourceIDs(&Form);
    Ids->setObjectName("AddResourceIDs1");
    Ids->SetStartID(100);
    Ids->SetPrefix("IDS_Main_");
    Ids->SetFilename(Filename);
    (new QLabel("Not numbered", &Form))->setObjectName("plain");
    Add<TResLabel>(&Form, "lblLast", "Last");
  }
};

// Holds for file names whose base is "main", since the include line names the .pas file.
const std::string RcHead = "#include \"main.pas\"\r\nSTRINGTABLE\r\n{\r\n";

}  // namespace

TEST(AddResourceIDs, WritesStringTableAndConstants) {
  TTempDir Dir;
  // The dot in the folder name must not be taken for the start of an extension; the files still
  // have to be v1.0/main.rc and v1.0/main.pas.
  std::filesystem::create_directories(Dir.Path() / "v1.0");
  TSmallForm F(QString::fromStdString(Dir.File("v1.0/main")));
  F.Ids->SetExecute(true);
  EXPECT_TRUE(F.Ids->Execute());
  EXPECT_EQ(ReadFileText(Dir.File("v1.0/main.rc")),
            RcHead +
                " IDS_Main_lblName, \"Name:\"\r\n"
                " IDS_Main_btnOK, \"Say \"\"Hi\"\"\"\r\n"
                " IDS_Main_H_btnOK, \"Press me\"\r\n"
                " IDS_Main_T_dlgOpen, \"Open model\"\r\n"
                " IDS_Main_F_dlgOpen, \"KVX files (*.kvx)\"\r\n"
                " IDS_Main_grpUnits, \"Units\"\r\n"
                " IDS_Main_chkFeet, \"&Feet\"\r\n"
                " IDS_Main_Caption, \"Main form\"\r\n"
                " IDS_Main_lblLast, \"Last\"\r\n"
                "}\r\n");
  EXPECT_EQ(ReadFileText(Dir.File("v1.0/main.pas")),
            "\tIDS_Main_lblName\t=\t100;\r\n"
            "\tIDS_Main_btnOK\t=\t101;\r\n"
            "\tIDS_Main_H_btnOK\t=\t102;\r\n"
            "\tIDS_Main_T_dlgOpen\t=\t103;\r\n"
            "\tIDS_Main_F_dlgOpen\t=\t104;\r\n"
            "\tIDS_Main_grpUnits\t=\t105;\r\n"
            "\tIDS_Main_chkFeet\t=\t106;\r\n"
            "\tIDS_Main_Caption\t=\t107;\r\n"
            "\tIDS_Main_lblLast\t=\t108;\r\n");
  // Nine entries from 100 to 108 leave StartID at the next free number.
  EXPECT_EQ(F.Ids->StartID(), 109);
  // The numbers went into the components.
  auto* Button = F.Form.findChild<TResButton*>("btnOK");
  EXPECT_EQ(Button->ResourceID(), 101);
  EXPECT_EQ(Button->HintResourceID(), 102);
  EXPECT_EQ(F.Form.findChild<TResOpenDialog*>("dlgOpen")->FilterResourceID(), 104);
  EXPECT_EQ(F.Form.findChild<TResMenuItem*>("mnuSep")->ResourceID(), 0);
  EXPECT_EQ(F.Form.findChild<TResLabel*>("Comments")->ResourceID(), 0);
  // The hint "12" gets neither a number nor a line, unlike the hint "Press me".
  EXPECT_EQ(F.Form.findChild<TResCheckBox*>("chkFeet")->HintResourceID(), 0);
  EXPECT_EQ(F.lblVersion->ResourceID(), 8210);
  EXPECT_EQ(F.Ids->FormCaptionResourceID(), 107);
}

// Setting true again does nothing; false and true run it again, numbering only what is
// new and continuing from the current StartID.
TEST(AddResourceIDs, RunsOncePerSwitchToTrue) {
  TTempDir Dir;
  TSmallForm F(QString::fromStdString(Dir.File("main.form")));
  F.Ids->SetExecute(true);
  // With the file gone, a second run would show itself by bringing it back.
  std::filesystem::remove(Dir.File("main.rc"));
  F.Ids->SetExecute(true);
  EXPECT_FALSE(std::filesystem::exists(Dir.File("main.rc")));

  Add<TResLabel>(&F.Form, "lblNew", "New");
  F.Ids->SetExecute(false);
  EXPECT_FALSE(F.Ids->Execute());
  F.Ids->SetExecute(true);
  EXPECT_TRUE(F.Ids->Execute());
  EXPECT_EQ(ReadFileText(Dir.File("main.rc")), RcHead + " IDS_Main_lblNew, \"New\"\r\n}\r\n");
  // The file is rewritten rather than extended: the constants 100 to 108 of the first run are no
  // longer in it.
  EXPECT_EQ(ReadFileText(Dir.File("main.pas")), "\tIDS_Main_lblNew\t=\t109;\r\n");
  EXPECT_EQ(F.Ids->StartID(), 110);
}

TEST(AddResourceIDs, DoesNotRunWithoutItsSettingsAndSwallowsFailures) {
  TTempDir Dir;
  const QString Name = QString::fromStdString(Dir.File("main"));
  struct TCase {
    const char* Why;
    void (*Change)(TAddResourceIDs&);
  };
  const TCase Cases[] = {
      {"StartID 0", [](TAddResourceIDs& A) { A.SetStartID(0); }},
      {"no file name", [](TAddResourceIDs& A) { A.SetFilename(""); }},
      {"loading", [](TAddResourceIDs& A) { A.SetLoading(true); }},
  };
  for (const TCase& Case : Cases) {
    // A fresh form for each case, so that one changed setting is the sole reason for not running.
    TSmallForm F(Name);
    Case.Change(*F.Ids);
    F.Ids->SetExecute(true);
    EXPECT_FALSE(F.Ids->Execute()) << Case.Why;
    EXPECT_FALSE(std::filesystem::exists(Dir.File("main.rc"))) << Case.Why;
  }
  // The folder does not exist, so writing fails; Execute falls back to false and no exception
  // reaches the test.
  TSmallForm F(QString::fromStdString(Dir.File("no/such/folder/main")));
  F.Ids->SetExecute(true);
  EXPECT_FALSE(F.Ids->Execute());
}

TEST(AddResourceIDs, FormCaptionNumberReplacesTheFormsCaption) {
  // The table outlives this test, so the entry is erased at the end to keep it from other tests.
  OwnStringTable()[601] = "Hauptfenster";
  QWidget Form;
  Form.setWindowTitle("Main form");
  // Declared after its parent so that it is destroyed first; otherwise Form would delete an object
  // living on the stack.
  TAddResourceIDs Ids(&Form);
  // No text was entered for 777, so the title stays.
  Ids.SetFormCaptionResourceID(777);
  EXPECT_EQ(Form.windowTitle(), "Main form");
  Ids.SetFormCaptionResourceID(601);
  EXPECT_EQ(Form.windowTitle(), "Hauptfenster");

  // Owned by a widget inside a form, not by the form: no caption to replace.
  QWidget Inner(&Form);
  Inner.setWindowTitle("inner");
  TAddResourceIDs Child(&Inner);
  Child.SetFormCaptionResourceID(601);
  EXPECT_EQ(Inner.windowTitle(), "inner");
  EXPECT_EQ(Child.FormCaptionResourceID(), 601);
  OwnStringTable().erase(601);
}

TEST(AddResourceIDs, TextStreamWritesLinesWithCarriageReturns) {
  TTempDir Dir;
  {
    // The inner block ends the stream before the file is read back.
    TTextStream S(Dir.File("t.txt"));
    S.WriteText("a");
    S.WriteLine("b");
    S.NewLine();
  }
  EXPECT_EQ(ReadFileText(Dir.File("t.txt")), "ab\r\n\r\n");
  // Two quotes become six: each is doubled, and a pair encloses the result.
  EXPECT_EQ(QuoteRcString("\"\""), "\"\"\"\"\"\"");
  EXPECT_EQ(QuoteRcString(""), "\"\"");
}
