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

  bool ShowFocus() const { return FShowFocus; }
  void SetShowFocus(bool value) { Change(FShowFocus, value); }
  TColor BorderColor() const { return FBorderColor; }
  void SetBorderColor(TColor value) { Change(FBorderColor, value); }
  TColor ArrowLineColor() const { return FArrowLineColor; }
  void SetArrowLineColor(TColor value) { Change(FArrowLineColor, value); }
  TColor ArrowColor() const { return FArrowColor; }
  void SetArrowColor(TColor value) { Change(FArrowColor, value); }
  TColor ArrowColorClicked() const { return FArrowColorClicked; }
  void SetArrowColorClicked(TColor value) { Change(FArrowColorClicked, value); }
  TColor ArrowColorHot() const { return FArrowColorHot; }
  void SetArrowColorHot(TColor value) { Change(FArrowColorHot, value); }
  TColor DiskColor() const { return FDiskColor; }
  void SetDiskColor(TColor value) { Change(FDiskColor, value); }
  // Percent.
  int DiskBrightness() const { return FDiskBrightness; }
  void SetDiskBrightness(int value) { Change(FDiskBrightness, value); }

  // --- The cameras (ICameraControl); a camera calls these when its CameraControl changes.

  TComponent& AsComponent() override { return *this; }
  // Anything but a camera is ignored.
  void RegisterCamera(TZVVideoSource& camera) override;
  // Throws EAssertionFailed for a camera that is not registered.
  void UnRegisterCamera(TZVVideoSource& camera) override;
  const std::vector<TZVCamera*>& Cameras() const { return FCams; }
  // Some registered camera can move that way.
  bool CameraCanMove(TZVCamMovementEx direction) const;

  // Where a point falls: the centre, one or two arrows, or nothing when `active` is false or no
  // camera can move that way.
  TZVMoveZones HitTest(int x, int y, bool active) const;
  TZVMoveZones HeldZones() const { return FHeld; }
  TZVMoveZones HoverZones() const { return FHover; }
  void MoveStateDownButton();
  void ResetStateDownButton();
  void ResetButtonState();

  void LockUpdates() { ++FLockCounter; }
  void UnlockUpdates(bool allowRedraw);
  bool IsUpdateLocked() const { return FLockCounter > 0; }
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
  template <class T>
  void Change(T& field, T value) {
    if (field != value) {
      field = value;
      RepaintControl();
    }
  }
  void HookDoneControl(TObject* camera, int status);
  void StopDirections(const TZVMoveZones& dropped);
  TColor GetArrowFillColor(bool hot, bool clicked) const;
  TColor DrawDisk(TCanvas& canvas);

  int FLockCounter = 0;
  bool FShowFocus = true;
  bool FIsInMove = false;
  bool FPressed = false;  // a mouse button went down here and is not up yet
  TZVMoveZones FHover, FHeld;
  std::vector<TZVCamera*> FCams;  // weak, in registration order
  TColor FBorderColor = 0x9D6135;
  TColor FArrowLineColor = 0xFFFFFF;
  TColor FArrowColor = 0x9D6135;
  TColor FArrowColorClicked = 0x0E94DC;
  TColor FArrowColorHot = 0xDDA67D;
  TColor FDiskColor = 0x7F7F7F;
  int FDiskBrightness = 100;

  // The shaded ring and centre button, drawn again only when their looks change.
  struct TDiskKey {
    int Width = -1, Height = -1;
    TColor Disk = 0, Border = 0, Background = 0;
    int Brightness = 0;
    bool Enabled = false, Focus = false;
    bool operator==(const TDiskKey&) const = default;
  };
  TDiskKey FDiskKey;
  std::unique_ptr<TBitmap> FDisk;
  TColor FCenterShade = 0;
};

}  // namespace vidpack
