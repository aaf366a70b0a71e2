/*
 * Turns moves and colour settings into web camera property calls, and carries play and stop
 * requests over to the device's thread. Move and CanMove look a direction up in one table, apply
 * the flips and go through Step and CanStep, which work from the device's own range. The colour
 * control methods first map the control to a property and skip it when the device lacks it.
 * RunVideo and StopVideo only raise a flag and signal the event; ServeRequests does the work on
 * the device's thread.
 */
#include <vidpack/devices/MZVCustomWebCam.h>

#include <algorithm>

namespace vidpack {
namespace {

struct TDirectionStep {
  TZVCamMovementEx Direction;
  int Dx;  // pan
  int Dy;  // tilt
};

// zvdHome has no row because it is no step: Move and CanMove handle it before they call FindStep.
constexpr TDirectionStep kDirectionSteps[] = {
    {zvdLeft, -1, 0},   {zvdUp, 0, 1},      {zvdRight, 1, 0},      {zvdDown, 0, -1},
    {zvdUpLeft, -1, 1}, {zvdUpRight, 1, 1}, {zvdDownLeft, -1, -1}, {zvdDownRight, 1, -1},
};

const TDirectionStep* FindStep(TZVCamMovementEx direction) {
  const auto* found = std::ranges::find(kDirectionSteps, direction, &TDirectionStep::Direction);
  return found == std::end(kDirectionSteps) ? nullptr : found;
}

constexpr TZVColorControlProperty kColorControls[] = {zvccpBrightness, zvccpContrast,
                                                      zvccpSaturation, zvccpHue, zvccpSharpness};

}  // namespace

// Works by enum order, so a new property must go inside its own group: zvwcpZoom (3) is not above
// zvwcpFocus (6) and counts as a camera control.
TZVWebCamPropertyGroup GetPropertyGroup(TZVWebCamProperty property) {
  if (property <= zvwcpFocus) return zvwcpgCameraControl;
  if (property <= zvwcpGain) return zvwcpgVideoProcAmp;
  return zvwcpgUnknown;
}

// On false, property is left unassigned, so callers must test the result before they read it.
bool ConvertColorControlToWebCamProperty(TZVColorControlProperty control,
                                         TZVWebCamProperty& property) {
  switch (control) {
    case zvccpBrightness:
      property = zvwcpBrightness;
      return true;
    case zvccpContrast:
      property = zvwcpContrast;
      return true;
    case zvccpSaturation:
      property = zvwcpSaturation;
      return true;
    case zvccpHue:
      property = zvwcpHue;
      return true;
    case zvccpSharpness:
      property = zvwcpSharpness;
      return true;
  }
  return false;
}

// The delta counts device steps, not raw units: at 95 with Step 10 and MaxValue 100, a delta of 1
// aims at 105 and is clamped to 100.
void TZVCustomWebCam::Step(TZVWebCamProperty property, int delta) {
  // Returns before the device is read, which lets Move pass 0 for an axis the camera does not
  // have.
  if (delta == 0) return;
  const int current = GetPropertyValue(property);
  const TZVWebCamPropertyInfo range = GetPropertyRange(property);
  const int target = std::clamp(current + delta * range.Step, range.MinValue, range.MaxValue);
  // At the limit nothing is written, as a write would also switch the property to manual control.
  if (target != current) SetPropertyValue(property, target);
}

bool TZVCustomWebCam::CanStep(TZVWebCamProperty property, int delta) {
  if (delta == 0) return false;
  const int current = GetPropertyValue(property);
  const TZVWebCamPropertyInfo range = GetPropertyRange(property);
  // Less than a full step of room is enough, since Step clamps: 95 of 100 can still go up.
  return delta > 0 ? current < range.MaxValue : current > range.MinValue;
}

bool TZVCustomWebCam::Move(TZVCamMovementEx direction) {
  const bool hasPan = IsAvailable(zvwcpPan);
  const bool hasTilt = IsAvailable(zvwcpTilt);
  if (direction == zvdHome) {
    for (const auto property : {zvwcpPan, zvwcpTilt}) {
      if (IsAvailable(property)) SetPropertyValue(property, GetPropertyDefaultValue(property));
    }
    return hasPan || hasTilt;
  }
  const TDirectionStep* step = FindStep(direction);
  // A diagonal needs both axes, a straight direction only its own.
  if (!step || (step->Dx && !hasPan) || (step->Dy && !hasTilt)) return false;
  // A flip reverses the sign: zvdLeft pans by +1 when the image is flipped horizontally.
  Step(zvwcpPan, GetFlipHorizontally() ? -step->Dx : step->Dx);
  Step(zvwcpTilt, GetFlipVertically() ? -step->Dy : step->Dy);
  return true;
}

bool TZVCustomWebCam::CanMove(TZVCamMovementEx direction) {
  const bool hasPan = IsAvailable(zvwcpPan);
  const bool hasTilt = IsAvailable(zvwcpTilt);
  if (direction == zvdHome) return hasPan || hasTilt;
  const TDirectionStep* step = FindStep(direction);
  if (!step || (step->Dx && !hasPan) || (step->Dy && !hasTilt)) return false;
  const int dx = GetFlipHorizontally() ? -step->Dx : step->Dx;
  const int dy = GetFlipVertically() ? -step->Dy : step->Dy;
  const bool panCan = dx != 0 && CanStep(zvwcpPan, dx);
  const bool tiltCan = dy != 0 && CanStep(zvwcpTilt, dy);
  // A diagonal needs room on both axes. In a straight direction the axis with delta 0 yields
  // false, so the other one decides.
  if (dx != 0 && dy != 0) return panCan && tiltCan;
  return panCan || tiltCan;
}

void TZVCustomWebCam::ResetColorControlProperties() {
  for (const auto control : kColorControls) {
    TZVWebCamProperty property;
    if (!ConvertColorControlToWebCamProperty(control, property) || !IsAvailable(property)) continue;
    const TZVWebCamPropertyInfo range = GetPropertyRange(property);
    SetPropertyValue(property, range.DefaultValue);
    // Must follow the value, because SetPropertyValue switches to manual control and would undo
    // the automatic mode.
    if (range.ControlMode == 3) SetPropertyAutoMode(property, true);
  }
}

int TZVCustomWebCam::GetColorControlProperty(TZVColorControlProperty control) {
  TZVWebCamProperty property;
  // An absent control reads as 0, which can also be a real value; ColorControlRange tells the two
  // apart.
  if (!ConvertColorControlToWebCamProperty(control, property) || !IsAvailable(property)) return 0;
  return GetPropertyValue(property);
}

void TZVCustomWebCam::SetColorControlProperty(TZVColorControlProperty control, int value) {
  TZVWebCamProperty property;
  if (ConvertColorControlToWebCamProperty(control, property) && IsAvailable(property))
    SetPropertyValue(property, value);
}

std::optional<TZVControlRange> TZVCustomWebCam::ColorControlRange(TZVColorControlProperty control) {
  TZVWebCamProperty property;
  if (!ConvertColorControlToWebCamProperty(control, property) || !IsAvailable(property))
    return std::nullopt;
  const TZVWebCamPropertyInfo range = GetPropertyRange(property);
  return TZVControlRange{range.MinValue, range.MaxValue, range.DefaultValue, range.Step};
}

int TZVCustomWebCam::GetFocusDistance() {
  return IsAvailable(zvwcpFocus) ? GetPropertyValue(zvwcpFocus) : 0;
}

void TZVCustomWebCam::SetFocusDistance(int value) {
  if (IsAvailable(zvwcpFocus)) SetPropertyValue(zvwcpFocus, value);
}

void TZVCustomWebCam::RunVideo() {
  // The flag goes up before the signal, so that the woken thread finds it. Repeated requests
  // before that merge into one.
  FRunRequest = true;
  Event.SetEvent();
}

void TZVCustomWebCam::StopVideo() {
  if (OnStoppingDevice) OnStoppingDevice(this);
  FStopRequest = true;
  Event.SetEvent();
}

void TZVCustomWebCam::ServeRequests() {
  if (FRunRequest.exchange(false)) {
    PlayVideoStream();
    // Both requests may have shared one wake-up, so the event is set again or the stop could wait
    // for an unrelated signal.
    if (FStopRequest) Event.SetEvent();  // served on the next round
    return;
  }
  if (!FStopRequest.exchange(false)) return;
  Stop();
  if (OnStopDevice) OnStopDevice(this);
}

}  // namespace vidpack
