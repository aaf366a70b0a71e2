// A round joystick that pans and tilts cameras: a shaded ring with four arrows and a centre button
// that sends the cameras home. A camera registers itself by naming the joystick as its
// CameraControl. Pressing an arrow (two, towards a diagonal) moves every registered camera and
// releasing stops them; while a direction is held, each completed move is followed by the same
// move. The arrow keys and space work the other way round: releasing a key starts the move and
// the next press stops it. See docs/display.md.
//
// Main thread.
#pragma once

#include <vidpack/display/MZVMoveZones.h>
#include <vidpack/foundation/MZVConsumers.h>
#include <vidpack/foundation/MZVType.h>
#include <vidpack/platform/Control.h>
#include <vidpack/platform/Export.h>

#include <vector>

namespace vidpack {

class TZVCamera;

class VIDPACK_EXPORT TZVCamControl : public TControl, public ICameraControl {
 public:
  explicit TZVCamControl(TComponent* owner = nullptr);
  ~TZVCamControl() override;

  bool ShowFocus() const;
  void SetShowFocus(bool value);
  TColor BorderColor() const;
  void SetBorderColor(TColor value);
  TColor ArrowLineColor() const;
  void SetArrowLineColor(TColor value);
  TColor ArrowColor() const;
  void SetArrowColor(TColor value);
  TColor ArrowColorClicked() const;
  void SetArrowColorClicked(TColor value);
  TColor ArrowColorHot() const;
  void SetArrowColorHot(TColor value);
  TColor DiskColor() const;
  void SetDiskColor(TColor value);
  // Percent.
  int DiskBrightness() const;
  void SetDiskBrightness(int value);

  // --- The cameras (ICameraControl); a camera calls these when its CameraControl changes.

  TComponent& AsComponent() override { return *this; }
  // Anything but a camera is ignored.
  void RegisterCamera(TZVVideoSource& camera) override;
  // Throws EAssertionFailed for a camera that is not registered.
  void UnRegisterCamera(TZVVideoSource& camera) override;
  const std::vector<TZVCamera*>& Cameras() const;
  // Some registered camera can move that way.
  bool CameraCanMove(TZVCamMovementEx direction) const;

  // Where a point falls: the centre, one or two arrows, or nothing when `active` is false or no
  // camera can move that way.
  TZVMoveZones HitTest(int x, int y, bool active) const;
  TZVMoveZones HeldZones() const;
  TZVMoveZones HoverZones() const;
  void MoveStateDownButton();
  void ResetStateDownButton();
  void ResetButtonState();

  void LockUpdates();
  void UnlockUpdates(bool allowRedraw);
  bool IsUpdateLocked() const;
  void RepaintControl();
  void Draw(TCanvas& canvas);

  // With the camera as sender, after stops of which one at least was issued.
  TNotifyEvent OnBeginMove;
  // With the camera as sender, when one of its moves ended; status 0 success, 1 failure.
  TZVCamDoneEvent OnEndMove;

  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseMove(TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseEnter() override;
  void MouseLeave() override;
  void KeyDown(TKey& key, TShiftState shift) override;
  void KeyUp(TKey& key, TShiftState shift) override;

 protected:
  void Paint() override;
  void Resize() override { RepaintControl(); }
  void DoEnter() override;
  void DoExit() override;

 private:
  // The looks, the cameras, what the mouse and keys hold and the cached ring
  // (display/MZVCamControl.cpp).
  struct TCore;
  const std::unique_ptr<TCore> FCore;
};

}  // namespace vidpack
