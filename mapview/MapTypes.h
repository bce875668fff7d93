// Plain types shared by the map view core, its Qt widget and the control base class.
#pragma once

// Scroll positions run from 0 to this; they are the stored form of the view position.
inline constexpr int kScrollMax = 1000000;

enum class TScrollBarKind { sbHorizontal, sbVertical };

// What a scroll bar asks for. "Up" is also "left" and "down" also "right".
enum class TScrollRequest {
  srLineUp,
  srLineDown,
  srPageUp,
  srPageDown,
  srThumbPosition,  // the thumb was released at a position
  srThumbTrack,     // the thumb is being dragged: nothing moves until it is released
  srTop,
  srBottom,
  srEndScroll,
};

// What a left-button drag does.
enum TMapMouseMode { mmNone = 0, mmZoom = 1, mmPan = 2 };

// Options of the map view, combined with |.
enum TMapViewOption : unsigned {
  moMouseZoom = 1u << 0,   // MouseMode may be changed (otherwise it stays mmNone)
  moShowScale = 1u << 1,   // draw the scale bar
  moShowAspect = 1u << 2,  // draw the vertical-aspect marker
};
using TMapViewOptions = unsigned;

enum class TMouseButton { mbLeft, mbRight, mbMiddle, mbExtra };

// Keys and buttons held with a mouse event, combined with |. ssExtra stands for the
// side buttons. A drag looks at Shift, Ctrl and the buttons only, never at Alt.
enum TShiftStateFlag : unsigned {
  ssShift = 1u << 0,
  ssAlt = 1u << 1,
  ssCtrl = 1u << 2,
  ssLeft = 1u << 3,
  ssRight = 1u << 4,
  ssMiddle = 1u << 5,
  ssDouble = 1u << 6,
  ssExtra = 1u << 7,
};
using TShiftState = unsigned;
