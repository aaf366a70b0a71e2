// The mouse, the keyboard and touch gestures, as a control's events tell of them.
#pragma once

#include <vidpack/platform/Event.h>
#include <vidpack/platform/Export.h>
#include <vidpack/platform/Geometry.h>
#include <vidpack/platform/Set.h>

namespace vidpack {

enum TMouseButton : uint8_t { mbLeft, mbRight, mbMiddle };

// The keys and buttons that are down; ssDouble marks the second press of a double click.
enum TShiftStateItem : uint8_t { ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble };
using TShiftState = TSet<TShiftStateItem>;

// A letter is its capital and a digit its character. A handler sets the key to 0 to swallow it.
using TKey = uint16_t;
inline constexpr TKey VK_BACK = 8;
inline constexpr TKey VK_TAB = 9;
inline constexpr TKey VK_RETURN = 13;
inline constexpr TKey VK_SHIFT = 16;
inline constexpr TKey VK_CONTROL = 17;
inline constexpr TKey VK_MENU = 18;
inline constexpr TKey VK_ESCAPE = 27;
inline constexpr TKey VK_SPACE = 32;
inline constexpr TKey VK_PRIOR = 33;
inline constexpr TKey VK_NEXT = 34;
inline constexpr TKey VK_END = 35;
inline constexpr TKey VK_HOME = 36;
inline constexpr TKey VK_LEFT = 37;
inline constexpr TKey VK_UP = 38;
inline constexpr TKey VK_RIGHT = 39;
inline constexpr TKey VK_DOWN = 40;
inline constexpr TKey VK_INSERT = 45;
inline constexpr TKey VK_DELETE = 46;
inline constexpr TKey VK_F1 = 112;  // F2 to F24 follow

using TCursor = int;
inline constexpr TCursor crDefault = 0;
inline constexpr TCursor crNone = -1;
inline constexpr TCursor crArrow = -2;
inline constexpr TCursor crCross = -3;
inline constexpr TCursor crHourGlass = -11;
inline constexpr TCursor crHandPoint = -21;
inline constexpr TCursor crSizeAll = -22;

using TMouseEvent =
    TEvent<void(TObject* sender, TMouseButton button, TShiftState shift, int x, int y)>;
using TMouseMoveEvent = TEvent<void(TObject* sender, TShiftState shift, int x, int y)>;
// One notch of the wheel is 120. These two give the position on the screen.
using TMouseWheelEvent = TEvent<void(TObject* sender, TShiftState shift, int wheelDelta,
                                     TPoint mousePos, bool& handled)>;
using TMouseWheelUpDownEvent =
    TEvent<void(TObject* sender, TShiftState shift, TPoint mousePos, bool& handled)>;
using TContextPopupEvent = TEvent<void(TObject* sender, TPoint mousePos, bool& handled)>;
using TKeyEvent = TEvent<void(TObject* sender, TKey& key, TShiftState shift)>;
using TKeyPressEvent = TEvent<void(TObject* sender, char32_t& key)>;

// The gestures that a touch screen makes and a control can ask for; a press held still for a
// while is recognised from the mouse too.
enum TGestureKind : uint8_t { gkPan, gkPinch, gkSwipe, gkTap, gkTapAndHold };
using TGestureKinds = TSet<TGestureKind>;
enum TGestureState : uint8_t { gsBegin, gsUpdate, gsEnd, gsCancel };

struct VIDPACK_EXPORT TGestureEventInfo {
  TGestureKind Kind = gkTap;
  TGestureState State = gsBegin;
  // In client coordinates: where the fingers are, or a pinch's centre; (0, 0) when unknown.
  TPoint Location;
  // A pan's movement since it began.
  TPoint Offset;
  // A pinch's scale since it began.
  double ScaleFactor = 1;
  // A swipe's direction in degrees, 0 to the right and counter-clockwise.
  double Angle = 0;
};
// Setting `handled` tells the window that the gesture was taken.
using TGestureEvent = TEvent<void(TObject* sender, const TGestureEventInfo& info, bool& handled)>;

}  // namespace vidpack
