// The base of everything that the library shows in a host's window: a component with a widget.
//
// Qt lets a widget be drawn only in its paint event. A control keeps its picture in a bitmap, so
// its Canvas can be drawn on and read at any time; what is drawn reaches the screen by itself.
#pragma once

#include <vidpack/platform/Component.h>
#include <vidpack/platform/Export.h>
#include <vidpack/platform/Graphics.h>
#include <vidpack/platform/Input.h>

#include <vector>

class QMenu;
class QWidget;

namespace vidpack {

class TControl;

// Which gestures a control asks for; none at first. A touch screen's taps and drags reach every
// control as the mouse's presses and moves whatever this holds.
class VIDPACK_EXPORT TTouchManager {
 public:
  TGestureKinds Gestures() const { return FGestures; }
  void SetGestures(TGestureKinds value);
  void Assign(const TTouchManager& source) { SetGestures(source.Gestures()); }

 private:
  friend class TControl;
  explicit TTouchManager(TControl& control) : FControl(control) {}

  TControl& FControl;
  TGestureKinds FGestures;
};

// These two place a control in a parent that has no Qt layout.
enum TAlign : uint8_t { alNone, alTop, alBottom, alLeft, alRight, alClient };
enum TAnchorKind : uint8_t { akLeft, akTop, akRight, akBottom };
using TAnchors = TSet<TAnchorKind>;

// A cursor of the program's own, for SetCursor: a black shape with a white edge on a 32 x 32
// square, its hot spot at `hotSpot`. Made at its first use. Main thread.
VIDPACK_EXPORT void RegisterCursor(TCursor id, std::vector<TPoint> shape, TPoint hotSpot);

// Main thread, unless a member says otherwise. Without a QApplication the constructor throws
// EOutOfResources.
class VIDPACK_EXPORT TControl : public TComponent {
 public:
  explicit TControl(TComponent* owner = nullptr);
  ~TControl() override;

  // --- The widget

  // Show it, or put it into a layout. Either may go first: the control or the widget's parent.
  QWidget* Widget() const;
  // Null also when the widget lies in one of the host's own.
  TControl* Parent() const;
  void SetParent(TControl* value);
  // Any thread: it has been shown, and still has that widget. The second asks the same of Parent.
  bool HandleAllocated() const { return FHandleAllocated; }
  bool ParentHandleAllocated() const { return FParentHandleAllocated; }

  // --- Place and size. The getters work on any thread.

  TRect BoundsRect() const { return FBounds.Get(); }
  void SetBoundsRect(const TRect& value);
  void SetBounds(int left, int top, int width, int height) {
    SetBoundsRect(Bounds(left, top, width, height));
  }
  int Left() const { return BoundsRect().Left; }
  void SetLeft(int value) { SetBounds(value, Top(), Width(), Height()); }
  int Top() const { return BoundsRect().Top; }
  void SetTop(int value) { SetBounds(Left(), value, Width(), Height()); }
  int Width() const { return BoundsRect().Width(); }
  void SetWidth(int value) { SetBounds(Left(), Top(), value, Height()); }
  int Height() const { return BoundsRect().Height(); }
  void SetHeight(int value) { SetBounds(Left(), Top(), Width(), value); }
  TRect ClientRect() const;

  TAlign Align() const { return FAlign; }
  void SetAlign(TAlign value);
  TAnchors Anchors() const { return FAnchors; }
  void SetAnchors(TAnchors value) { FAnchors = value; }

  // Pixels an inch; at first those of the screen. A change scales the size and the font.
  int CurrentPPI() const { return FPixelsPerInch; }
  void ScaleForPPI(int pixelsPerInch);

  // --- Looks

  // Setting one of these two turns its Parent... off.
  TColor Color() const;
  void SetColor(TColor value);
  const TFont& Font() const;
  void SetFont(const TFont& value);
  bool ParentColor() const { return FParentColor; }
  void SetParentColor(bool value);
  bool ParentFont() const { return FParentFont; }
  void SetParentFont(bool value);
  // What lies behind the control: the colour of Parent or of the host's widget.
  TColor BackgroundColor() const;

  bool Visible() const;
  void SetVisible(bool value);
  bool Enabled() const;
  void SetEnabled(bool value);
  TCursor Cursor() const { return FCursor; }
  void SetCursor(TCursor value);
  const std::string& Hint() const { return FHint; }
  void SetHint(std::string value);
  bool ShowHint() const { return FShowHint; }
  void SetShowHint(bool value);
  // It opens at a right click, and stays the host's.
  QMenu* PopupMenu() const;
  void SetPopupMenu(QMenu* value);
  // Only stored: a control never flickers.
  bool DoubleBuffered() const { return FDoubleBuffered; }
  void SetDoubleBuffered(bool value) { FDoubleBuffered = value; }

  // --- Touch

  TTouchManager& Touch() { return FTouch; }
  const TTouchManager& Touch() const { return FTouch; }
  // Main thread, for the gestures that Touch asks for.
  TGestureEvent OnGesture;

  // --- The keyboard focus

  bool TabStop() const { return FTabStop; }
  void SetTabStop(bool value);
  // Orders it among the controls of its parent that have one; -1 leaves the order to Qt.
  int TabOrder() const { return FTabOrder; }
  void SetTabOrder(int value);
  bool CanFocus() const;
  bool Focused() const;
  void SetFocus();

  // --- Painting

  TCanvas& Canvas();
  // Paint is called soon, with the canvas clipped to what was asked for.
  void Invalidate() { InvalidateRect(ClientRect()); }
  void InvalidateRect(const TRect& rect);
  // Paints now when it is on the screen.
  void Repaint();

  // --- Input. A control that stands in for hidden ones calls these itself. Each raises its event.

  virtual void MouseDown(TMouseButton button, TShiftState shift, int x, int y);
  virtual void MouseMove(TShiftState shift, int x, int y);
  virtual void MouseUp(TMouseButton button, TShiftState shift, int x, int y);
  virtual void MouseEnter() { OnMouseEnter(this); }
  virtual void MouseLeave() { OnMouseLeave(this); }
  // A held key repeats KeyDown alone. The arrows come here too; Tab moves the focus.
  virtual void KeyDown(TKey& key, TShiftState shift) { OnKeyDown(this, key, shift); }
  virtual void KeyUp(TKey& key, TShiftState shift) { OnKeyUp(this, key, shift); }
  // A turn of the wheel, in eighths of a degree, that no handler of the events took. True when the
  // control has used it; one that scrolls its content does.
  virtual bool ScrollByWheel(TShiftState /*shift*/, TPoint /*angleDelta*/) { return false; }

  TNotifyEvent OnClick;
  TNotifyEvent OnDblClick;
  TContextPopupEvent OnContextPopup;
  TMouseEvent OnMouseDown;
  TMouseMoveEvent OnMouseMove;
  TMouseEvent OnMouseUp;
  TNotifyEvent OnMouseEnter;
  TNotifyEvent OnMouseLeave;
  TMouseWheelEvent OnMouseWheel;
  TMouseWheelUpDownEvent OnMouseWheelDown;
  TMouseWheelUpDownEvent OnMouseWheelUp;
  TKeyEvent OnKeyDown;
  TKeyPressEvent OnKeyPress;
  TKeyEvent OnKeyUp;
  TNotifyEvent OnEnter;
  TNotifyEvent OnExit;

 protected:
  // Takes the looks, Align, Anchors, Touch and the events of another control.
  void AssignControl(const TControl& source);

  virtual void Paint() {}
  // True for a control whose window is filled with its Color before each Paint; the library's
  // own views paint every pixel themselves and leave it off.
  virtual bool ErasesBackground() const { return false; }
  virtual void Resize() {}
  virtual void ChangeScale(int multiplier, int divisor);
  // The colour or the font, its own or its parent's, or Enabled has changed.
  virtual void LooksChanged() { Invalidate(); }
  // It has got or lost the focus.
  virtual void DoEnter() { OnEnter(this); }
  virtual void DoExit() { OnExit(this); }
  // The focus has moved, anywhere in the program.
  virtual void FocusChanged() {}

 private:
  class TWidget;

  void ConfigureWidget() const;
  void TakeBounds(const TRect& value);
  void NotifyLooksChanged();

  mutable TWidget* FWidget = nullptr;  // Qt deletes it with its parent
  TBitmap FPicture;
  TGuarded<TRect> FBounds{{0, 0, 50, 50}};
  std::atomic<TAlign> FAlign = alNone;
  TAnchors FAnchors = {akLeft, akTop};
  std::atomic<int> FPixelsPerInch = ScreenPixelsPerInch();
  std::atomic<bool> FHandleAllocated = false;
  std::atomic<bool> FParentHandleAllocated = false;
  TColor FColor = clBtnFace;
  TFont FFont;
  bool FParentColor = true;
  bool FParentFont = true;
  TCursor FCursor = crDefault;
  std::string FHint;
  bool FShowHint = false;
  bool FDoubleBuffered = false;
  bool FTabStop = false;
  int FTabOrder = -1;
  bool FScaling = false;  // in ScaleForPPI
  TTouchManager FTouch{*this};
};

}  // namespace vidpack
