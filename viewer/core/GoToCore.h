// The Go to command's input, without Qt: a triangle number ("123") or an easting and
// northing pair ("1000.5, 2000" or "1000.5 2000"). Errors are EGoToError with a message
// for the user.
#pragma once

#include <string>

#include "Baseobj.h"

class EGoToError : public Exception {
  using Exception::Exception;
};

struct TGoToTarget {
  bool IsTriangle = false;
  int Triangle = 0;  // 1-based, as the triangle info window shows it
  double X = 0, Y = 0;
};

// TriangleCount bounds the numbers accepted; Decimal is the decimal separator besides '.'.
TGoToTarget ParseGoTo(const std::string& Text, int TriangleCount, const std::string& Decimal = ".");
