// A web camera as the camera drives it: the devices to choose from, their capture modes, the image
// and pan/tilt settings, and playing and stopping. The property dialog works on this base only, so
// it serves any implementation.
#pragma once

#include <vidpack/foundation/MZVDeviceThread.h>
#include <vidpack/foundation/MZVVideoDevices.h>
#include <vidpack/platform/Export.h>
#include <vidpack/platform/Set.h>

namespace vidpack {

// The first seven are camera controls, the other ten image amplifier controls.
enum TZVWebCamProperty : uint8_t {
  zvwcpPan,
  zvwcpTilt,
  zvwcpRoll,
  zvwcpZoom,
  zvwcpExposure,
  zvwcpIris,
  zvwcpFocus,
  zvwcpBrightness,
  zvwcpContrast,
  zvwcpHue,
  zvwcpSaturation,
  zvwcpSharpness,
  zvwcpGamma,
  zvwcpColorEnable,
  zvwcpWhiteBalance,
  zvwcpBacklightCompensation,
  zvwcpGain,
};
inline constexpr int kWebCamPropertyCount = zvwcpGain + 1;
using TZVWebCamProperties = TSet<TZVWebCamProperty>;

enum TZVWebCamPropertyGroup : uint8_t { zvwcpgUnknown, zvwcpgCameraControl, zvwcpgVideoProcAmp };
VIDPACK_EXPORT TZVWebCamPropertyGroup GetPropertyGroup(TZVWebCamProperty property);

// ControlMode: 1 automatic control possible, 2 manual, 3 both.
struct VIDPACK_EXPORT TZVWebCamPropertyInfo {
  int MinValue = 0;
  int MaxValue = 0;
  int Step = 1;
  int DefaultValue = 0;
  int ControlMode = 0;
};

// False for a control that has no web camera property.
VIDPACK_EXPORT bool ConvertColorControlToWebCamProperty(TZVColorControlProperty control,
                                                        TZVWebCamProperty& property);

// Main thread, unless a member says otherwise.
class VIDPACK_EXPORT TZVCustomWebCam : public TZVDeviceThread, public IVideoDeviceChoice {
 public:
  // --- Devices. The catalogue, VideoDevices(), holds their modes.
  virtual void CreateVideoDeviceList() = 0;
  virtual std::string GetVideoDeviceIdList(int index) = 0;
  void SetVideoDevice(int index) override = 0;
  virtual void DestroyVideoDevice() = 0;

  // --- Capture modes of the current device
  virtual int GetCamVideoModeCount() = 0;
  virtual int GetCamVideoModeIndex() = 0;
  virtual bool GetCamCurrentVideoMode(TZVCamVideoMode& mode) = 0;
  virtual bool GetCamVideoMode(int index, TZVCamVideoMode& mode) = 0;
  // Throws EListError for an index outside the list; the video goes on.
  virtual bool SetCamVideoMode(int index) = 0;

  // --- Properties. Each of these throws EZVMediaError for a property that is not available, or
  // when the device refuses.
  virtual TZVWebCamProperties GetAvailableProperties() { return {}; }
  virtual int GetPropertyValue(TZVWebCamProperty) { return 0; }
  // Switches the property to manual control.
  virtual void SetPropertyValue(TZVWebCamProperty, int) {}
  virtual bool GetPropertyAutoMode(TZVWebCamProperty) { return false; }
  virtual void SetPropertyAutoMode(TZVWebCamProperty, bool) {}
  virtual TZVWebCamPropertyInfo GetPropertyRange(TZVWebCamProperty) { return {}; }
  int GetPropertyDefaultValue(TZVWebCamProperty property) {
    return GetPropertyRange(property).DefaultValue;
  }

  // One step of pan and tilt; zvdHome goes to their defaults.
  bool Move(TZVCamMovementEx direction);
  bool CanMove(TZVCamMovementEx direction);
  // Brightness, contrast, saturation, hue and sharpness to their defaults, automatic where it can.
  void ResetColorControlProperties();

  int GetColorControlProperty(TZVColorControlProperty control) override;
  void SetColorControlProperty(TZVColorControlProperty control, int value) override;
  std::optional<TZVControlRange> ColorControlRange(TZVColorControlProperty control) override;
  int GetFocusDistance();
  void SetFocusDistance(int value);

  virtual bool GetFlipHorizontally() { return false; }
  virtual bool GetFlipVertically() { return false; }

  TZVVideoResolution VideoResolution() const { return FVideoResolution; }
  double FramePerSec() const { return FFramePerSec; }

  // --- Requests to the device's own thread, from any thread: RunVideo has it play, StopVideo
  // stop. A play request that is still waiting goes first.
  void RunVideo();
  void StopVideo();
  // At once, on the thread that calls StopVideo.
  TNotifyEvent OnStoppingDevice;
  // On the device's thread, once it has stopped for StopVideo.
  TNotifyEvent OnStopDevice;

 protected:
  // The device's thread, after each wake-up.
  void ServeRequests();

  std::atomic<TZVVideoResolution> FVideoResolution = zvDefault;
  std::atomic<double> FFramePerSec = 25.0;

 private:
  bool IsAvailable(TZVWebCamProperty property) {
    return GetAvailableProperties().Contains(property);
  }
  void Step(TZVWebCamProperty property, int delta);
  bool CanStep(TZVWebCamProperty property, int delta);

  std::atomic<bool> FRunRequest = false;
  std::atomic<bool> FStopRequest = false;
};

}  // namespace vidpack
