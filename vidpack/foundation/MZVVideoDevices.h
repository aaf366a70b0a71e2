// The catalogue of local cameras and their modes, which all web cameras of the process share.
#pragma once

#include <vidpack/foundation/MZVType.h>
#include <vidpack/platform/Export.h>

#include <memory>

namespace vidpack {

// Any thread.
class VIDPACK_EXPORT TZVMVideoDevice {
 public:
  TZVMVideoDevice(std::string deviceName, std::string deviceId)
      : DeviceName(std::move(deviceName)), DeviceId(std::move(deviceId)) {}

  const std::string DeviceName;
  const std::string DeviceId;
  TGuarded<TZVCamVideoMode> DeviceCurVideoMode{
      {.Width = -1, .Height = -1, .ColorModel = zvcmOther}};

  int GetVideoModeCount() const;
  // Throws EListError outside the list.
  TZVCamVideoMode GetVideoModeList(int index) const;
  void AddVideoMode(const TZVCamVideoMode& mode);

  // The mode of that size; else the nearest in area of those that fit into it; else the nearest of
  // all. The earlier one on a tie, and -1 without modes.
  int FindMostAppropriateVideoMode(int width, int height) const;

 private:
  TGuarded<std::vector<TZVCamVideoMode>> FModes;
};

// Any thread. A device stays valid while it is held, also after Clear.
class VIDPACK_EXPORT TZVMVideoDeviceList {
 public:
  int GetVideoDeviceCount() const;
  // Throws EListError outside the list.
  std::shared_ptr<TZVMVideoDevice> GetVideoDeviceList(int index) const;
  // Null unless both match.
  std::shared_ptr<TZVMVideoDevice> FindVideoDevice(std::string_view deviceName,
                                                   std::string_view deviceId) const;
  // Gives the device, which may have been there already.
  std::shared_ptr<TZVMVideoDevice> AddVideoDevice(std::string_view deviceName,
                                                  std::string_view deviceId);
  void Clear() { FDevices.Set({}); }

 private:
  TGuarded<std::vector<std::shared_ptr<TZVMVideoDevice>>> FDevices;
};

VIDPACK_EXPORT TZVMVideoDeviceList& VideoDevices();

}  // namespace vidpack
