// The toolbar's small pictures, drawn in code.
#pragma once

#include <QIcon>

namespace icons {
QIcon ZoomIn();          // magnifier with a plus
QIcon ZoomOut();         // magnifier with a minus
QIcon ZoomExtents();     // magnifier with an equals sign
QIcon ZoomPrevious();    // magnifier with a back arrow
QIcon ZoomToTriangle();  // magnifier with a red triangle
QIcon ZoomMode();        // arrow pointer
QIcon PanMode();         // open hand
QIcon Print();           // printer, 20 x 19
QIcon Profile();         // a section line over a ground profile, 16 x 16
QIcon Application();     // the program: a small triangulated terrain
}  // namespace icons
