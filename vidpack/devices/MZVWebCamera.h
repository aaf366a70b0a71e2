// The web camera on the kernel's video capture interface. The camera makes one for its web camera
// source: it lists the machine's cameras into the shared catalogue, opens one, chooses a capture
// mode by the wanted resolution, and hands every sample to the camera as a frame.
#pragma once

#include <vidpack/devices/MZVCustomWebCam.h>
#include <vidpack/devices/MZVDSGrabber.h>
#include <vidpack/imaging/MZVImg.h>
#include <vidpack/platform/CaptureDevice.h>
#include <vidpack/platform/Export.h>

namespace vidpack {

// The codes of the end notice besides 0 and 1.
inline constexpr int kWebCamOpenFailed = 1005;
inline constexpr int kWebCamStartFailed = 1013;
inline constexpr int kWebCamStopFailed = 1014;

// The GUID of a capture subtype: the four characters, then -0000-0010-8000-00AA00389B71.
VIDPACK_EXPORT TGUID MediaSubtypeGUID(uint32_t fourCC);
VIDPACK_EXPORT extern const TGUID kMediaTypeVideo;
VIDPACK_EXPORT extern const TGUID kFormatVideoInfo;

// "VideoInfo", "VideoInfo2" or "Other".
VIDPACK_EXPORT std::string ConvertMediaFormatTypeString(const TGUID& formatType);

// Main thread. Frames come on the device's own capture thread; the notices on the main thread.
class VIDPACK_EXPORT TZVWebCam : public TZVCustomWebCam {
 public:
  explicit TZVWebCam(IDeviceOwner& camera);
  ~TZVWebCam() override;

  // --- Devices
  void CreateVideoDeviceList() override;
  int GetVideoDeviceCount() override;
  std::string GetVideoDeviceList(int index) override;
  std::string GetVideoDeviceIdList(int index) override;
  void FillVideoDeviceList(TStrings& list) override;
  int GetVideoDeviceIndex() const override { return FVideoDeviceIndex; }
  // The last device for an index past the end.
  void SetVideoDeviceIndex(int index) override;
  // Opens it, in the mode that the resolution asks for; a device that played plays on.
  void SetVideoDevice(int index) override;
  void DestroyVideoDevice() override;

  // --- Modes
  int GetCamVideoModeCount() override;
  int GetCamVideoModeIndex() override;
  bool GetCamCurrentVideoMode(TZVCamVideoMode& mode) override;
  bool GetCamVideoMode(int index, TZVCamVideoMode& mode) override;
  bool SetCamVideoMode(int index) override;
  // The device's own number of mode `index`; -1 without a device or such a mode.
  int GetRealVideoModeIndex(int index);
  // The resolution of mode `index`'s size; zvDefault when no resolution has that size.
  TZVVideoResolution GetVideoResolutionByIndex(int index);
  // The mode that a start with `resolution` would choose; -1 without a device or for zvDefault.
  int GetIndexByVideoResolutionOnStart(TZVVideoResolution resolution);
  // The format that the device has now, asked of it; false when it is not open or does not say.
  bool GetVideoParams(TZVCamVideoMode& mode);

  // --- Playing. Both send their notices; Stop of an idle device too.
  void PlayVideoStream() override;
  void Stop() override;
  bool IsVideoPlaying() const override { return FPlaying; }
  // The last error code of the device: 0 after a good stop, kWebCamStopFailed after a stop (or a
  // change of mode or rate) that the device refused, kWebCamStartFailed after a failed start.
  int ErrCode() const { return FErrCode; }

  void SetFramePerSec(double value) override;
  bool SetVideoResolution(TZVVideoResolution value) override;

  // --- Properties, in the device's own units
  TZVWebCamProperties GetAvailableProperties() override;
  int GetPropertyValue(TZVWebCamProperty property) override;
  void SetPropertyValue(TZVWebCamProperty property, int value) override;
  bool GetPropertyAutoMode(TZVWebCamProperty property) override;
  void SetPropertyAutoMode(TZVWebCamProperty property, bool value) override;
  TZVWebCamPropertyInfo GetPropertyRange(TZVWebCamProperty property) override;

 private:
  void Execute() override;
  std::shared_ptr<TZVMVideoDevice> CurrentDevice() const;
  void FillCamVideoMode(TZVMVideoDevice& device) VIDPACK_REQUIRES(FLock);
  // False when the device refused the mode.
  bool ApplyMode(int index) VIDPACK_REQUIRES(FLock);
  void ChooseModeOnStart() VIDPACK_REQUIRES(FLock);
  void StartCapture() VIDPACK_REQUIRES(FLock);
  // A device that would not stop leaves kWebCamStopFailed.
  void StopCapture() VIDPACK_REQUIRES(FLock);
  void EndStream(int status);
  void CheckProperty(TZVWebCamProperty property);
  void OnSample(std::span<const uint8_t> bytes, const TCaptureFormat& format);

  IDeviceOwner& FCamera;
  // In catalogue order. Opened by id, since another camera may rebuild the catalogue.
  std::vector<std::string> FDeviceIds;
  std::vector<std::string> FDeviceNames;
  std::atomic<int> FVideoDeviceIndex = 0;  // -1 once the list is read, until one opens
  TCaptureDevice FDevice;
  TMutex FLock;  // the device: changes hold it, samples only try it
  std::vector<TCaptureMode> FCaptureModes
      VIDPACK_GUARDED_BY(FLock);  // of the open device, in order
  std::atomic<bool> FAborting = false;
  std::atomic<bool> FPlaying = false;
  std::atomic<bool> FUnplugged = false;
  std::atomic<int> FErrCode = 0;

  bool FPropertiesKnown = false;
  TZVWebCamProperties FAvailableProperties;
  std::array<TZVWebCamPropertyInfo, kWebCamPropertyCount> FPropertyInfos{};

  // The capture thread's
  TZVMBitmap FFrame;
  TZVImageWrapper FJpeg;
};

}  // namespace vidpack
