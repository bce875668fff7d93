#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "ResComps.h"
#include "ResText.h"

namespace {

// Numbered texts in the program's own table for the duration of a test.
class ResComps : public ::testing::Test {
 protected:
  void SetUp() override {
    OwnStringTable()[501] = "Replaced caption";
    OwnStringTable()[502] = "Replaced hint";
    OwnStringTable()[503] = "Models (*.kvx);;All files (*)";
  }
  void TearDown() override {
    for (int ID : {501, 502, 503}) OwnStringTable().erase(ID);
  }
};

}  // namespace

// Every captioned component: a number with a text replaces the caption or hint, a number
// without one keeps it, and 0 never touches it.
TEST_F(ResComps, NumbersReplaceCaptionsAndHints) {
  QWidget Form;
  using TMake = std::function<TResCaptionComponent*()>;
  const std::vector<std::pair<const char*, TMake>> Kinds = {
      {"label", [&] { return new TResLabel(&Form); }},
      {"button", [&] { return new TResButton(&Form); }},
      {"bitbtn", [&] { return new TResBitBtn(&Form); }},
      {"speed button", [&] { return new TResSpeedButton(&Form); }},
      {"menu item", [&] { return new TResMenuItem(&Form); }},
      {"group box", [&] { return new TResGroupBox(&Form); }},
      {"radio group", [&] { return new TResRadioGroup(&Form); }},
      {"radio button", [&] { return new TResRadioButton(&Form); }},
      {"check box", [&] { return new TResCheckBox(&Form); }},
      {"panel", [&] { return new TResPanel(&Form); }},
  };
  for (const auto& [Name, Make] : Kinds) {
    SCOPED_TRACE(Name);
    TResCaptionComponent* C = Make();
    C->SetCaption("Design");
    C->SetHint("Design hint");
    C->SetHintResourceID(0);
    C->SetResourceID(501);
    EXPECT_EQ(C->Caption(), "Replaced caption");
    EXPECT_EQ(C->ResourceID(), 501);
    EXPECT_EQ(C->Hint(), "Design hint");  // a hint without a number stays

    C->SetCaption("Design");
    C->SetResourceID(777);  // no such string
    EXPECT_EQ(C->Caption(), "Design");
    EXPECT_EQ(C->ResourceID(), 777);
    C->SetHintResourceID(502);
    EXPECT_EQ(C->Hint(), "Replaced hint");
  }
}

// Where the texts show: tool tips for widgets, the status tip for a menu item (menu hints
// go to the status bar), the title of group boxes, the painted caption of a panel.
TEST_F(ResComps, TextsLandInTheirQtProperties) {
  QWidget Form;
  auto* Label = new TResLabel(&Form);
  Label->SetHintResourceID(502);
  EXPECT_EQ(Label->toolTip(), "Replaced hint");
  auto* Item = new TResMenuItem(&Form);
  Item->SetHintResourceID(502);
  EXPECT_EQ(Item->statusTip(), "Replaced hint");
  auto* Group = new TResGroupBox(&Form);
  Group->SetResourceID(501);
  EXPECT_EQ(Group->title(), "Replaced caption");
  auto* Button = new TResButton(&Form);
  Button->SetResourceID(501);
  EXPECT_EQ(Button->text(), "Replaced caption");
  EXPECT_TRUE(TResSpeedButton(&Form).autoRaise());

  auto* Panel = new TResPanel(&Form);
  Panel->resize(200, 40);
  Panel->SetResourceID(501);
  const QImage Blank = Panel->grab().toImage();
  Panel->SetCaption(QString());
  EXPECT_NE(Blank, Panel->grab().toImage());  // the caption was painted

  QWidget Plain;
  Plain.setToolTip("Design");
  ApplyHintResource(&Plain, 0);
  EXPECT_EQ(Plain.toolTip(), "Design");
  ApplyHintResource(&Plain, 777);
  EXPECT_EQ(Plain.toolTip(), "Design");
  ApplyHintResource(&Plain, 502);
  EXPECT_EQ(Plain.toolTip(), "Replaced hint");
}

TEST_F(ResComps, DialogsNumberTitleAndFilter) {
  TResOpenDialog Open;
  TResSaveDialog Save;
  for (TResDialogComponent* D : std::initializer_list<TResDialogComponent*>{&Open, &Save}) {
    D->SetTitle("Open model");
    D->SetFilter("KVX files (*.kvx)");
    D->SetTitleResourceID(777);
    D->SetFilterResourceID(503);
    EXPECT_EQ(D->Title(), "Open model");
    EXPECT_EQ(D->Filter(), "Models (*.kvx);;All files (*)");
    D->SetTitleResourceID(501);
    EXPECT_EQ(D->Title(), "Replaced caption");
  }
  EXPECT_EQ(Open.nameFilters(), (QStringList{"Models (*.kvx)", "All files (*)"}));
  EXPECT_EQ(Open.acceptMode(), QFileDialog::AcceptOpen);
  EXPECT_EQ(Save.acceptMode(), QFileDialog::AcceptSave);
}

// After loading, an auto-sized label with a number takes the size of its (replaced) text;
// one without a number keeps its design size.
TEST_F(ResComps, LabelsResizeToReplacedTextsAfterLoading) {
  QWidget Form;
  auto* Numbered = new TResLabel(&Form);
  auto* Plain = new TResLabel(&Form);
  for (TResLabel* L : {Numbered, Plain}) {
    L->SetCaption("Design");
    L->setGeometry(10, 10, 33, 13);  // the size stored with the form
  }
  Numbered->SetResourceID(501);
  ResourceComponentsLoaded(&Form);
  EXPECT_EQ(Plain->size(), QSize(33, 13));
  EXPECT_EQ(Plain->text(), "Design");
  EXPECT_EQ(Numbered->width(), Numbered->sizeHint().width());
  EXPECT_GT(Numbered->width(), Plain->sizeHint().width());

  // Word-wrapping labels keep their width and take the height they need.
  auto* Wrap = new TResLabel(&Form);
  Wrap->setWordWrap(true);
  Wrap->resize(60, 13);
  Wrap->SetCaption("several words that cannot possibly fit on one line of sixty pixels");
  EXPECT_EQ(Wrap->width(), 60);
  EXPECT_GT(Wrap->height(), 3 * Wrap->fontMetrics().height());
  Wrap->SetCaption(QString());
  EXPECT_EQ(Wrap->height(), Wrap->fontMetrics().height());
}

TEST_F(ResComps, RadioGroupChoosesOneItem) {
  TResRadioGroup Group;
  Group.SetItems({"Metres", "Feet"});
  EXPECT_EQ(Group.ItemIndex(), -1);
  int Reported = -2;
  QObject::connect(&Group, &TResRadioGroup::ItemIndexChanged, [&](int I) { Reported = I; });
  Group.SetItemIndex(1);
  EXPECT_EQ(Group.ItemIndex(), 1);
  Group.findChildren<QRadioButton*>()[0]->click();
  EXPECT_EQ(Reported, 0);
  EXPECT_EQ(Group.ItemIndex(), 0);
  Group.SetItemIndex(-1);
  EXPECT_EQ(Group.ItemIndex(), -1);
  Group.SetItems({"A"});
  EXPECT_EQ(Group.findChildren<QRadioButton*>().size(), 1);
}
