/*
 * Sets up a scroll area whose bars display a position while wheel and key input is turned away.
 * Whether a bar is shown depends on the chosen style and on whether SetScrollRange was ever called
 * for it; both lead to ApplyScrollBarPolicy. Key handling has two stages: event claims the
 * navigation keys from shortcuts, then keyPressEvent passes them on unless a subclass uses them.
 */
#include "Kelbase.h"

#include <QKeyEvent>
#include <QScrollBar>

TKelvaneCustomControl::TKelvaneCustomControl(QWidget* Parent) : QAbstractScrollArea(Parent) {
  setFrameStyle(QFrame::Box | QFrame::Plain);
  setLineWidth(1);
  setFocusPolicy(Qt::ClickFocus);
  for (QScrollBar* B : {horizontalScrollBar(), verticalScrollBar()}) {
    // Scrolling is only what the bars' own actions ask for (see TMapView).
    B->setContextMenuPolicy(Qt::NoContextMenu);
    B->installEventFilter(this);
    // A new QScrollBar runs from 0 to 99, so the empty range has to be set.
    B->setRange(0, 0);
  }
  ApplyScrollBarPolicy();
}

void TKelvaneCustomControl::SetBorderStyle(TBorderStyle S) {
  if (S == FBorderStyle) return;
  FBorderStyle = S;
  setFrameStyle(S == TBorderStyle::bsSingle ? (QFrame::Box | QFrame::Plain) : QFrame::NoFrame);
}

void TKelvaneCustomControl::SetScrollBars(TScrollStyle S) {
  if (S == FScrollBars) return;
  FScrollBars = S;
  ApplyScrollBarPolicy();
}

void TKelvaneCustomControl::ApplyScrollBarPolicy() {
  // The ranged flags are never cleared, so a bar that once had a range stays even when the style
  // goes back to ssNone.
  const bool H =
      FRangedH || FScrollBars == TScrollStyle::ssHorizontal || FScrollBars == TScrollStyle::ssBoth;
  const bool V =
      FRangedV || FScrollBars == TScrollStyle::ssVertical || FScrollBars == TScrollStyle::ssBoth;
  setHorizontalScrollBarPolicy(H ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(V ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
}

QScrollBar* TKelvaneCustomControl::ScrollBar(TScrollBarKind Bar) const {
  return Bar == TScrollBarKind::sbHorizontal ? horizontalScrollBar() : verticalScrollBar();
}

int TKelvaneCustomControl::GetHScrollPos() const { return horizontalScrollBar()->value(); }
int TKelvaneCustomControl::GetVScrollPos() const { return verticalScrollBar()->value(); }

void TKelvaneCustomControl::SetScrollRange(TScrollBarKind Bar, int Min, int Max, bool) {
  QScrollBar* B = ScrollBar(Bar);
  {
    const QSignalBlocker Quiet(B);  // a range change is no scroll request
    // This also pulls the value inside the new limits: at 80, a range of 0 to 50 makes it 50, and
    // that change is silent too.
    B->setRange(Min, Max);
  }
  B->setEnabled(Max > Min);
  bool& Ranged = Bar == TScrollBarKind::sbHorizontal ? FRangedH : FRangedV;
  if (!Ranged) {
    Ranged = true;
    ApplyScrollBarPolicy();
  }
}

bool TKelvaneCustomControl::IsNavigationKey(int QtKey) {
  switch (QtKey) {
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_End:
    case Qt::Key_Home:
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_Right:
    case Qt::Key_Down:
      return true;
    default:
      return false;
  }
}

bool TKelvaneCustomControl::event(QEvent* E) {
  if (E->type() == QEvent::ShortcutOverride) {
    auto* K = static_cast<QKeyEvent*>(E);
    if (IsNavigationKey(K->key())) {
      // Qt asks the focus widget with ShortcutOverride before it tries shortcuts. Accepting makes
      // the key arrive as an ordinary key press instead.
      K->accept();
      return true;
    }
  }
  return QAbstractScrollArea::event(E);
}

// Replaces the base class's scrolling by arrow and page keys; an ignored event goes on to the
// parent widget.
void TKelvaneCustomControl::keyPressEvent(QKeyEvent* E) { E->ignore(); }

void TKelvaneCustomControl::wheelEvent(QWheelEvent* E) { E->ignore(); }

bool TKelvaneCustomControl::eventFilter(QObject* Watched, QEvent* E) {
  // The wheel over a bar would move it without a request the view sees.
  if (E->type() == QEvent::Wheel &&
      (Watched == horizontalScrollBar() || Watched == verticalScrollBar())) {
    // Returning true keeps the event from the bar, while ignoring it lets it travel on to the
    // parent widgets.
    E->ignore();
    return true;
  }
  return QAbstractScrollArea::eventFilter(Watched, E);
}
