/*
 * Puts numbered texts into components and gives the label, radio group and panel their own
 * behaviour. The number setters store the number, look up its text and pass the result to the
 * virtual text setters, so each component applies it in its own way. ResourceComponentsLoaded is
 * the closing step, after which numbered labels have been measured again.
 */
#include "ResComps.h"

#include <qdrawutil.h>

#include <QButtonGroup>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>

#include "ResText.h"

QString ResourceQString(int ID, const QString& Default) {
  const std::string S = ResourceText(ID);
  // An empty result counts as no text, so the default stays.
  return S.empty() ? Default : QString::fromStdString(S);
}

void ApplyHintResource(QWidget* Control, int ID) {
  if (ID != 0) Control->setToolTip(ResourceQString(ID, Control->toolTip()));
}

void TResCaptionComponent::SetResourceID(std::uint16_t ID) {
  FResourceID = ID;
  // The number is kept even when no text is found. Setting 0 later does not bring back the design
  // text.
  if (ID != 0) SetCaption(ResourceQString(ID, Caption()));
}

void TResCaptionComponent::SetHintResourceID(std::uint16_t ID) {
  FHintResourceID = ID;
  if (ID != 0) SetHint(ResourceQString(ID, Hint()));
}

void TResDialogComponent::SetTitleResourceID(std::uint16_t ID) {
  FTitleResourceID = ID;
  if (ID != 0) SetTitle(ResourceQString(ID, Title()));
}

void TResDialogComponent::SetFilterResourceID(std::uint16_t ID) {
  FFilterResourceID = ID;
  if (ID != 0) SetFilter(ResourceQString(ID, Filter()));
}

TResLabel::TResLabel(QWidget* Parent) : TResCaptioned(Parent) {}

void TResLabel::SetCaption(const QString& S) {
  setText(S);
  if (FAutoSize) AdjustBounds();
}

void TResLabel::SetAutoSize(bool On) {
  FAutoSize = On;
  if (On) AdjustBounds();
}

void TResLabel::Loaded() {
  if (FAutoSize && ResourceID() != 0) {
    // Only switching on measures the text, so the flag has to end as true.
    SetAutoSize(false);
    SetAutoSize(true);
  }
}

void TResLabel::AdjustBounds() {
  // An empty label keeps the height of one line, as an empty caption still does.
  const int LineHeight = fontMetrics().height();
  if (wordWrap()) {
    // Wrapped text keeps its width and only the height follows.
    resize(width(), text().isEmpty() ? LineHeight : heightForWidth(width()));
  } else {
    const QSize Hint = sizeHint();
    resize(text().isEmpty() ? 0 : Hint.width(), std::max(Hint.height(), LineHeight));
  }
}

TResSpeedButton::TResSpeedButton(QWidget* Parent) : TResCaptioned(Parent) { setAutoRaise(true); }

TResRadioGroup::TResRadioGroup(QWidget* Parent)
    : TResCaptioned(Parent), FButtons(new QButtonGroup(this)) {
  FButtons->setExclusive(true);
  new QVBoxLayout(this);
  // idClicked reports user clicks only; SetItemIndex does not emit ItemIndexChanged.
  connect(FButtons, &QButtonGroup::idClicked, this, &TResRadioGroup::ItemIndexChanged);
}

void TResRadioGroup::SetItems(const QStringList& Items) {
  // buttons() returns a separate list, so removing buttons inside the loop does not disturb it.
  for (QAbstractButton* B : FButtons->buttons()) {
    FButtons->removeButton(B);
    delete B;
  }
  FItems = Items;
  for (int i = 0; i < Items.size(); ++i) {
    auto* B = new QRadioButton(Items[i], this);
    layout()->addWidget(B);
    // The id equals the item's position, which lets ItemIndex return checkedId directly, -1 when
    // none is checked.
    FButtons->addButton(B, i);
  }
}

int TResRadioGroup::ItemIndex() const { return FButtons->checkedId(); }

void TResRadioGroup::SetItemIndex(int Index) {
  // An index without a button, such as -1, or 3 with three items, clears the choice.
  if (QAbstractButton* B = FButtons->button(Index)) {
    B->setChecked(true);
  } else if (QAbstractButton* Checked = FButtons->checkedButton()) {
    // An exclusive group cannot uncheck its last button, so it is let go for a moment.
    FButtons->setExclusive(false);
    Checked->setChecked(false);
    FButtons->setExclusive(true);
  }
}

TResPanel::TResPanel(QWidget* Parent) : TResCaptioned(Parent) {}

void TResPanel::SetBevels(TPanelBevel Inner, TPanelBevel Outer) {
  FBevelInner = Inner;
  FBevelOuter = Outer;
  update();
}

void TResPanel::paintEvent(QPaintEvent*) {
  QPainter P(this);
  QRect R = rect();
  for (TPanelBevel B : {FBevelOuter, FBevelInner}) {
    if (B == TPanelBevel::None) continue;
    qDrawShadePanel(&P, R, palette(), B == TPanelBevel::Lowered, 1);
    // Each bevel drawn shrinks the area for what follows: with two, a 100 x 40 panel centres its
    // caption in 96 x 36.
    R.adjust(1, 1, -1, -1);
  }
  if (!Caption().isEmpty()) P.drawText(R, Qt::AlignCenter, Caption());
}

void ResourceComponentsLoaded(QObject* Form) {
  // findChildren covers descendants at every depth but not Form itself.
  if (auto* C = dynamic_cast<TResCaptionComponent*>(Form)) C->Loaded();
  for (QObject* Child : Form->findChildren<QObject*>())
    if (auto* C = dynamic_cast<TResCaptionComponent*>(Child)) C->Loaded();
}
