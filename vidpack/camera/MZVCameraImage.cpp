// One set of picture settings, whatever the camera plays.
#include <vidpack/camera/control/MZVIPCamAPI.h>
#include <vidpack/camera/internal/MZVCameraState.h>
#include <vidpack/engines/MZVGSTObject.h>
#include <vidpack/platform/internal/Math.h>

namespace vidpack {

namespace {

struct TColorCommand {
  TZVCamProperty Property;
  TZVCamCommand Command;
};
// By TZVColorControlProperty.
constexpr std::array<TColorCommand, 5> kColorCommands{{{zvcp_Brightness, zvcmdBrightness},
                                                       {zvcp_Contrast, zvcmdContrast},
                                                       {zvcp_Saturation, zvcmdSaturation},
                                                       {zvcp_Hue, zvcmdHue},
                                                       {zvcp_Sharpness, zvcmdSharpness}}};

// Sends one picture setting of an IP camera. Without a host it sends nothing and reports nothing.
bool SetIPCameraProperty(TZVCamera& camera, TZVCamProperty property, int value,
                         TZVCamCommand command) {
  if (camera.CameraHost().empty()) return false;
  const std::string url = TZVIPCameraAPI::SetPropURL(&camera, property, std::to_string(value));
  const bool sent = !url.empty() && camera.MultiExecuteVideoProperty(url, command);
  if (!sent) camera.EndApplyProperties(false);
  return sent;
}

}  // namespace

void TZVCamera::SetVideoResolution(TZVVideoResolution value) {
  if (DeviceType() == zvdtIPCamera && !IsDesigning() && !IsLoading() && !CameraHost().empty()) {
    if (SetIPCameraProperty(*this, zvcp_VideoResolution, value, zvcmdVideoResolution)) {
      FState->FPicture.VideoResolution = value;
    }
    return;
  }
  const bool isOnlyStored = IsDesigning() || IsLoading() || DeviceType() == zvdtIPCamera;
  if (const auto device = FState->FSource.Device();
      isOnlyStored || (device && device->SetVideoResolution(value))) {
    FState->FPicture.VideoResolution = value;
  } else {
    EndApplyProperties(false);
  }
}

// A GStreamer player keeps brightness and contrast as they are given, and scales by the sharpness;
// it has no hue or saturation.
int TZVCamera::GetColorControlProperty(TZVColorControlProperty control) const {
  if (DeviceType() == zvdtIPCamera) return FState->FPicture.ColorControls.at(control);
  if (const TZVMGstreamer* player = FState->FSource.GStreamerPlayer()) {
    switch (control) {
      case zvccpBrightness:
        return player->Brightness;
      case zvccpContrast:
        return player->Contrast;
      case zvccpSharpness:
        return RoundHalfEven(player->Sharpness.load());
      default:
        return 0;
    }
  }
  return FState->FSource.Device() ? FState->FSource.Device()->GetColorControlProperty(control) : 0;
}

void TZVCamera::SetColorControlProperty(TZVColorControlProperty control, int value) {
  if (DeviceType() == zvdtIPCamera) {
    const TColorCommand& command = kColorCommands.at(control);
    if (SetIPCameraProperty(*this, command.Property, value, command.Command)) {
      FState->FPicture.ColorControls.at(control) = value;
    }
    return;
  }
  if (TZVMGstreamer* player = FState->FSource.GStreamerPlayer()) {
    if (control == zvccpBrightness) player->Brightness = value;
    if (control == zvccpContrast) player->Contrast = value;
    if (control == zvccpSharpness) player->Sharpness = value;
    return;
  }
  if (const auto device = FState->FSource.Device()) device->SetColorControlProperty(control, value);
}

void TZVCamera::SetQuality(int /*value*/) { EndApplyProperties(false); }

void TZVCamera::SetFocusType(int value) {
  if (DeviceType() == zvdtIPCamera && !CameraHost().empty()) {
    if (SetIPCameraProperty(*this, zvcp_FocusType, value, zvcmdFocusType))
      FState->FPicture.FocusType = value;
    return;
  }
  EndApplyProperties(false);
}

int TZVCamera::GetFocusDistance() const {
  if (DeviceType() == zvdtIPCamera) return FState->FPicture.FocusDistance;
  TZVCustomWebCam* const webCam = WebCamDevice();
  return webCam ? webCam->GetFocusDistance() : 0;
}

// A web camera takes the distance, and yet the write counts as failed, as for the other sources.
void TZVCamera::SetFocusDistance(int value) {
  if (DeviceType() == zvdtIPCamera && !CameraHost().empty()) {
    if (SetIPCameraProperty(*this, zvcp_FocusDist, value, zvcmdFocusDist))
      FState->FPicture.FocusDistance = value;
    return;
  }
  if (TZVCustomWebCam* webCam = WebCamDevice()) webCam->SetFocusDistance(value);
  EndApplyProperties(false);
}

void TZVCamera::SetVideoMode(TZVVideoMode value) {
  if (DeviceType() != zvdtIPCamera || CameraHost().empty()) return;
  const std::string url = TZVIPCameraAPI::SetPropURL(this, zvcp_VideoMode, std::to_string(value));
  if (!url.empty() && MultiExecute(url, zvcmdNone)) FState->FPicture.VideoMode = value;
}

// A GStreamer player counts in kilobits of 1024 bits.
int TZVCamera::GetBitrate() const {
  if (DeviceType() == zvdtIPCamera) return FState->FParameters->Decoder().Bitrate();
  const TZVMGstreamer* player = FState->FSource.GStreamerPlayer();
  return player ? player->KBitrate << 10 : 0;
}

void TZVCamera::SetBitrate(int value) {
  value = std::max(0, value);
  if (DeviceType() == zvdtIPCamera) return FState->FParameters->Decoder().SetBitrate(value);
  if (TZVMGstreamer* player = FState->FSource.GStreamerPlayer()) player->KBitrate = value >> 10;
}

bool TZVCamera::SwitchLEDOn() { return CallIPCameraMethod(zvcm_LedOn); }
bool TZVCamera::SwitchLEDOff() { return CallIPCameraMethod(zvcm_LedOff); }

bool TZVCamera::GetColorControlPropertyRange(TZVColorControlProperty control, int& minValue,
                                             int& maxValue, int& defValue, int& step) {
  if (DeviceType() == zvdtIPCamera) {
    minValue = maxValue = defValue = 0;
    step = 1;
    return !CameraHost().empty() &&
           GetAccessibleCamProperties().Contains(kColorCommands.at(control).Property) &&
           TZVIPCameraAPI::GetColorControlPropertyRange(this, control, minValue, maxValue, defValue,
                                                        step);
  }
  const std::optional<TZVControlRange> named =
      FState->FSource.Device() ? FState->FSource.Device()->ColorControlRange(control)
                               : std::nullopt;
  const TZVControlRange range = named.value_or(TZVControlRange());
  minValue = range.MinValue;
  maxValue = range.MaxValue;
  defValue = range.DefValue;
  step = range.Step;
  return named.has_value();
}

bool TZVCamera::ResetColorControlProperty(TZVColorControlProperty control) {
  TZVControlRange range;
  if (!GetColorControlPropertyRange(control, range.MinValue, range.MaxValue, range.DefValue,
                                    range.Step))
    return false;
  SetColorControlProperty(control, range.DefValue);
  return true;
}

bool TZVCamera::ResetImageSetting() {
  if (CallIPCameraMethod(zvcm_ResetImageSettings)) return true;
  if (auto* webCam = WebCamDevice()) {
    webCam->ResetColorControlProperties();
    return true;
  }
  bool anyReset = false;
  for (const auto control :
       {zvccpBrightness, zvccpContrast, zvccpSaturation, zvccpHue, zvccpSharpness}) {
    anyReset |= ResetColorControlProperty(control);
  }
  return anyReset;
}

// An IP camera mirrors its picture; a device keeps the flags, and that counts as a failure.
bool TZVCamera::SetFlipHorizontallyFlipVertically(bool horizontally, bool vertically) {
  if (DeviceType() == zvdtIPCamera) {
    int flip = horizontally ? TState::TPicture::kFlipHorizontally
                            : FState->FPicture.Flip & ~TState::TPicture::kFlipHorizontally;
    flip = vertically ? flip | TState::TPicture::kFlipVertically
                      : flip & ~TState::TPicture::kFlipVertically;
    if (CallIPCameraMethod(zvcm_Flip, std::to_string(flip))) {
      FState->FPicture.Flip = flip;
      return true;
    }
    EndApplyProperties(false);
    return false;
  }
  if (const auto device = FState->FSource.Device())
    device->SetFlipHorizontallyFlipVertically(horizontally, vertically);
  EndApplyProperties(false);
  return false;
}

}  // namespace vidpack
