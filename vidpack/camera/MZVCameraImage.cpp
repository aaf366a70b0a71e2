// One set of picture settings, whatever the camera plays.
#include <vidpack/camera/MZVCamera.h>

namespace vidpack {

void TZVCamera::SetVideoResolution(TZVVideoResolution value) {
  const bool isOnlyStored = IsDesigning() || IsLoading() || DeviceType() == zvdtIPCamera;
  if (const auto device = FDevice; isOnlyStored || (device && device->SetVideoResolution(value))) {
    FVideoResolution = value;
  } else {
    EndApplyProperties(false);
  }
}

int TZVCamera::GetColorControlProperty(TZVColorControlProperty control) const {
  if (DeviceType() == zvdtIPCamera) return FColorControls.at(control);
  return FDevice ? FDevice->GetColorControlProperty(control) : 0;
}

void TZVCamera::SetColorControlProperty(TZVColorControlProperty control, int value) {
  if (FDevice) FDevice->SetColorControlProperty(control, value);
}

bool TZVCamera::GetColorControlPropertyRange(TZVColorControlProperty control, int& minValue,
                                             int& maxValue, int& defValue, int& step) {
  const std::optional<TZVControlRange> named =
      FDevice ? FDevice->ColorControlRange(control) : std::nullopt;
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

// Only an IP camera mirrors its picture; a device keeps the flags, and that counts as a failure.
bool TZVCamera::SetFlipHorizontallyFlipVertically(bool horizontally, bool vertically) {
  if (FDevice) FDevice->SetFlipHorizontallyFlipVertically(horizontally, vertically);
  EndApplyProperties(false);
  return false;
}

}  // namespace vidpack
