// The small contour dialog: automatic interval or a typed one, and the base level.
#pragma once

#include <QDialog>

#include "Contours.h"

class QCheckBox;
class QLabel;
class QLineEdit;

class TContourDialog : public QDialog {
  Q_OBJECT
 public:
  // MinZ, MaxZ: the model's height range, for the automatic interval and the check
  // (ContourLevelsProblem) that the tracer will take the interval and base.
  TContourDialog(QWidget* Parent, const TContourOptions& Current, double MinZ, double MaxZ);
  // The options as entered; valid after accept().
  TContourOptions Options() const { return FOptions; }
  void accept() override;

  QCheckBox* chkAuto;
  QLineEdit *edtInterval, *edtBase;
  QLabel* lblError;

 private:
  TContourOptions FOptions;
  double FMinZ, FMaxZ;
};
