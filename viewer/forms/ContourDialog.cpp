/*
 * Edits contour options in a modal form and hands them back only once they pass the tracer's
 * check. The constructor fills the fields from the current options and the height range; accept()
 * parses the text, stops at the first problem with a message and the focus on a field, and
 * otherwise stores the result in FOptions. After Cancel, FOptions still holds what was passed in.
 */
#include "ContourDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <cmath>

#include "ContourLayer.h"

TContourDialog::TContourDialog(QWidget* Parent, const TContourOptions& Current, double MinZ,
                               double MaxZ)
    : QDialog(Parent), FOptions(Current), FMinZ(MinZ), FMaxZ(MaxZ) {
  const double AutoInterval = AutoContourInterval(MinZ, MaxZ);
  setObjectName("dlgContours");
  setWindowTitle("Contours");
  chkAuto = new QCheckBox(
      QString("&Automatic interval (%1)").arg(QString::fromStdString(ContourLabel(AutoInterval))),
      this);
  edtInterval = new QLineEdit(this);
  edtBase = new QLineEdit(this);
  lblError = new QLabel(this);
  lblError->setStyleSheet("color: red");
  // An interval of 0 or less means automatic; the negated test sends NaN the same way.
  chkAuto->setChecked(!(Current.Interval > 0));
  edtInterval->setText(
      QString::fromStdString(ContourLabel(Current.Interval > 0 ? Current.Interval : AutoInterval)));
  // Set by hand, because toggled is connected only further down and so misses the setChecked
  // above.
  edtInterval->setEnabled(!chkAuto->isChecked());
  edtBase->setText(QString::fromStdString(ContourLabel(Current.Base)));
  connect(chkAuto, &QCheckBox::toggled, edtInterval,
          [this](bool On) { edtInterval->setEnabled(!On); });
  auto* Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(Buttons, &QDialogButtonBox::accepted, this, &TContourDialog::accept);
  connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* Form = new QFormLayout(this);
  Form->addRow(chkAuto);
  Form->addRow("&Interval:", edtInterval);
  Form->addRow("&Base:", edtBase);
  Form->addRow(lblError);
  Form->addRow(Buttons);
}

void TContourDialog::accept() {
  bool OkI = true, OkB = false;
  // Automatic is stored as 0 and the disabled field's text is not parsed, so leftover text there
  // cannot block OK.
  const double I = chkAuto->isChecked() ? 0 : edtInterval->text().trimmed().toDouble(&OkI);
  const double B = edtBase->text().trimmed().toDouble(&OkB);
  if (!chkAuto->isChecked() && !(OkI && I > 0 && std::isfinite(I))) {
    lblError->setText("The interval must be a positive number.");
    edtInterval->setFocus();
    return;
  }
  if (!OkB || !std::isfinite(B)) {
    lblError->setText("The base must be a number.");
    edtBase->setFocus();
    return;
  }
  // The tracer's own rule, on the interval it will trace at: what passes here is traced.
  const double Traced = I > 0 ? I : AutoContourInterval(FMinZ, FMaxZ);
  // With automatic on, the focus goes to the base, since the interval field is disabled.
  if (const std::string Problem = ContourLevelsProblem(FMinZ, FMaxZ, Traced, B); !Problem.empty()) {
    lblError->setText(QString::fromStdString(Problem));
    (chkAuto->isChecked() ? edtBase : edtInterval)->setFocus();
    return;
  }
  FOptions = {I, B};
  QDialog::accept();
}
