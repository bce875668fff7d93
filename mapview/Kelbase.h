// TKelvaneCustomControl: the base of the map view, a control with its own drawing area
// (the viewport), an optional one-pixel border and two scroll bars that it owns.
//
// The scroll bars are real QScrollBars. A bar is present when ScrollBars asks for it or
// once SetScrollRange has given it a range; a present bar whose range is empty is
// disabled, not hidden. The control keeps no scroll behaviour of its own: the wheel and
// the keys do not scroll it, and a subclass handles the bars' actions.
#pragma once

#include <QAbstractScrollArea>

#include "MapTypes.h"

class QScrollBar;

class TKelvaneCustomControl : public QAbstractScrollArea {
  Q_OBJECT

 public:
  enum class TBorderStyle { bsNone, bsSingle };
  enum class TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

  explicit TKelvaneCustomControl(QWidget* Parent = nullptr);

  // bsSingle (the default) draws a thin one-pixel border around the control.
  TBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle S);
  // Which bars are always present (default ssNone).
  TScrollStyle ScrollBars() const { return FScrollBars; }
  void SetScrollBars(TScrollStyle S);

  int GetHScrollPos() const;
  int GetVScrollPos() const;
  // Sets only the range of one bar (the position is kept inside it) and makes the bar
  // present; it is disabled while Max <= Min. Redraw is accepted for callers that ask
  // for no redraw: the bar draws itself at the next paint either way.
  void SetScrollRange(TScrollBarKind Bar, int Min, int Max, bool Redraw);
  QScrollBar* ScrollBar(TScrollBarKind Bar) const;

  // The eight navigation keys (Page Up, Page Down, End, Home and the arrows) belong to
  // the control while it has the focus: they are not taken as shortcuts by the window.
  static bool IsNavigationKey(int QtKey);

 protected:
  bool event(QEvent* E) override;
  void keyPressEvent(QKeyEvent* E) override;
  void wheelEvent(QWheelEvent* E) override;
  void scrollContentsBy(int, int) override {}
  bool eventFilter(QObject* Watched, QEvent* E) override;

 private:
  void ApplyScrollBarPolicy();

  TBorderStyle FBorderStyle = TBorderStyle::bsSingle;
  TScrollStyle FScrollBars = TScrollStyle::ssNone;
  bool FRangedH = false, FRangedV = false;
};
