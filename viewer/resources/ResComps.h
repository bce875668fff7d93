// Resource-string components: Qt widgets whose texts can be replaced by numbered texts
// (ResText.h). Setting a number property to a non-zero number replaces the matching text
// by that string when the string table has it, and keeps the current text otherwise, so
// a form sets its design texts first and its numbers after them.
#pragma once

#include <QAction>
#include <QCheckBox>
#include <QFileDialog>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <cstdint>
#include <type_traits>

class QButtonGroup;

// ResourceTextDef for Qt strings.
QString ResourceQString(int ID, const QString& Default);
// When ID is not 0, Control's hint (tool tip) becomes string ID, or stays when there is none.
void ApplyHintResource(QWidget* Control, int ID);

// The common face of the components with a caption and a hint (all but the file dialogs).
class TResCaptionComponent {
 public:
  virtual ~TResCaptionComponent() = default;
  virtual QString Caption() const = 0;
  virtual void SetCaption(const QString& S) = 0;
  virtual QString Hint() const = 0;
  virtual void SetHint(const QString& S) = 0;
  // Runs once the form has given the component its design texts and numbers.
  virtual void Loaded() {}

  std::uint16_t ResourceID() const { return FResourceID; }
  void SetResourceID(std::uint16_t ID);
  std::uint16_t HintResourceID() const { return FHintResourceID; }
  void SetHintResourceID(std::uint16_t ID);

 private:
  std::uint16_t FResourceID = 0, FHintResourceID = 0;
};

// The file dialogs' face: a title and a filter ("Name (*.ext);;Other (*)").
class TResDialogComponent {
 public:
  virtual ~TResDialogComponent() = default;
  virtual QString Title() const = 0;
  virtual void SetTitle(const QString& S) = 0;
  virtual QString Filter() const = 0;
  virtual void SetFilter(const QString& S) = 0;

  std::uint16_t TitleResourceID() const { return FTitleResourceID; }
  void SetTitleResourceID(std::uint16_t ID);
  std::uint16_t FilterResourceID() const { return FFilterResourceID; }
  void SetFilterResourceID(std::uint16_t ID);

 private:
  std::uint16_t FTitleResourceID = 0, FFilterResourceID = 0;
};

// Caption and hint of a Qt widget or action: its title or text (a widget with neither
// keeps the caption itself and repaints), and its tool tip (an action's status tip, as
// menu hints go to the status bar).
template <class Base>
class TResCaptioned : public Base, public TResCaptionComponent {
 public:
  using Base::Base;
  QString Caption() const override {
    if constexpr (HasTitle)
      return Base::title();
    else if constexpr (HasText)
      return Base::text();
    else
      return FCaption;
  }
  void SetCaption(const QString& S) override {
    if constexpr (HasTitle) {
      Base::setTitle(S);
    } else if constexpr (HasText) {
      Base::setText(S);
    } else {
      FCaption = S;
      Base::update();
    }
  }
  QString Hint() const override {
    if constexpr (std::is_base_of_v<QAction, Base>)
      return Base::statusTip();
    else
      return Base::toolTip();
  }
  void SetHint(const QString& S) override {
    if constexpr (std::is_base_of_v<QAction, Base>)
      Base::setStatusTip(S);
    else
      Base::setToolTip(S);
  }

 private:
  static constexpr bool HasTitle = requires(const Base& B) { B.title(); };
  static constexpr bool HasText = requires(const Base& B) { B.text(); };
  QString FCaption;
};

// A label. With AutoSize (the default) it takes the size of its text whenever SetCaption
// changes it; a word-wrapping label keeps its width and takes the height it needs.
class TResLabel : public TResCaptioned<QLabel> {
  Q_OBJECT
 public:
  explicit TResLabel(QWidget* Parent = nullptr);
  void SetCaption(const QString& S) override;
  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool On);
  // A replaced text needs a new size: automatic sizing is switched off and on again.
  void Loaded() override;

 private:
  void AdjustBounds();
  bool FAutoSize = true;
};

class TResButton : public TResCaptioned<QPushButton> {
  Q_OBJECT
 public:
  using TResCaptioned::TResCaptioned;
};

// A push button with a picture.
class TResBitBtn : public TResCaptioned<QPushButton> {
  Q_OBJECT
 public:
  using TResCaptioned::TResCaptioned;
};

// A flat tool button that raises under the pointer.
class TResSpeedButton : public TResCaptioned<QToolButton> {
  Q_OBJECT
 public:
  explicit TResSpeedButton(QWidget* Parent = nullptr);
};

class TResMenuItem : public TResCaptioned<QAction> {
  Q_OBJECT
 public:
  using TResCaptioned::TResCaptioned;
};

class TResGroupBox : public TResCaptioned<QGroupBox> {
  Q_OBJECT
 public:
  using TResCaptioned::TResCaptioned;
};

// A group box of exclusive radio buttons, one per item; ItemIndex -1 means none chosen.
class TResRadioGroup : public TResCaptioned<QGroupBox> {
  Q_OBJECT
 public:
  explicit TResRadioGroup(QWidget* Parent = nullptr);
  QStringList Items() const { return FItems; }
  void SetItems(const QStringList& Items);
  int ItemIndex() const;
  void SetItemIndex(int Index);

 signals:
  void ItemIndexChanged(int Index);

 private:
  QStringList FItems;
  QButtonGroup* FButtons;
};

class TResRadioButton : public TResCaptioned<QRadioButton> {
  Q_OBJECT
 public:
  using TResCaptioned::TResCaptioned;
};

class TResCheckBox : public TResCaptioned<QCheckBox> {
  Q_OBJECT
 public:
  using TResCaptioned::TResCaptioned;
};

enum class TPanelBevel { None, Lowered, Raised };

// A panel: an outer and an inner one-pixel bevel and a caption centred in it.
class TResPanel : public TResCaptioned<QFrame> {
  Q_OBJECT
 public:
  explicit TResPanel(QWidget* Parent = nullptr);
  void SetBevels(TPanelBevel Inner, TPanelBevel Outer);
  TPanelBevel BevelInner() const { return FBevelInner; }
  TPanelBevel BevelOuter() const { return FBevelOuter; }

 protected:
  void paintEvent(QPaintEvent* Event) override;

 private:
  TPanelBevel FBevelInner = TPanelBevel::None, FBevelOuter = TPanelBevel::Raised;
};

// File dialogs: the title is the window title, the filter the name filters.
template <QFileDialog::AcceptMode Mode>
class TResFileDialog : public QFileDialog, public TResDialogComponent {
 public:
  explicit TResFileDialog(QWidget* Parent = nullptr) : QFileDialog(Parent) {
    setAcceptMode(Mode);
    setFileMode(Mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  }
  QString Title() const override { return windowTitle(); }
  void SetTitle(const QString& S) override { setWindowTitle(S); }
  QString Filter() const override { return nameFilters().join(QStringLiteral(";;")); }
  void SetFilter(const QString& S) override { setNameFilters(S.split(QStringLiteral(";;"))); }
  // Shows the dialog modally; true when the user chose a file.
  bool Execute() { return exec() == QDialog::Accepted; }
  QString FileName() const {
    const QStringList Files = selectedFiles();
    return Files.isEmpty() ? QString() : Files.first();
  }
};

class TResOpenDialog : public TResFileDialog<QFileDialog::AcceptOpen> {
  Q_OBJECT
 public:
  using TResFileDialog::TResFileDialog;
};

class TResSaveDialog : public TResFileDialog<QFileDialog::AcceptSave> {
  Q_OBJECT
 public:
  using TResFileDialog::TResFileDialog;
};

// Runs the Loaded hook of every resource-string component under Form (Form included):
// the step after a form has set all design texts and numbers.
void ResourceComponentsLoaded(QObject* Form);
