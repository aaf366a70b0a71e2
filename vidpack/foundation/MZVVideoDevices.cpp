#include <vidpack/foundation/MZVVideoDevices.h>

#include <algorithm>
#include <cstdlib>

namespace vidpack {
namespace {

using TDevices = std::vector<std::shared_ptr<TZVMVideoDevice>>;

template <class TItem>
int CountOf(const TGuarded<std::vector<TItem>>& list) {
  return list.With([](const auto& items) { return static_cast<int>(items.size()); });
}

template <class TItem>
TItem ItemOf(const TGuarded<std::vector<TItem>>& list, int index) {
  return list.With([index](const auto& items) {
    CheckIndex(index, items.size());
    return items[index];
  });
}

std::shared_ptr<TZVMVideoDevice> Find(const TDevices& devices, std::string_view name,
                                      std::string_view id) {
  const auto found = std::ranges::find_if(devices, [&](const auto& device) {
    return device->DeviceName == name && device->DeviceId == id;
  });
  return found == devices.end() ? nullptr : *found;
}

}  // namespace

int TZVMVideoDevice::GetVideoModeCount() const { return CountOf(FModes); }

TZVCamVideoMode TZVMVideoDevice::GetVideoModeList(int index) const { return ItemOf(FModes, index); }

void TZVMVideoDevice::AddVideoMode(const TZVCamVideoMode& mode) {
  FModes.With([&](auto& modes) { modes.push_back(mode); });
}

int TZVMVideoDevice::FindMostAppropriateVideoMode(int width, int height) const {
  const auto distance = [&](const TZVCamVideoMode& mode) {
    const bool isTooLarge = mode.Width > width || mode.Height > height;
    return std::pair(isTooLarge,
                     std::abs(int64_t{width} * height - int64_t{mode.Width} * mode.Height));
  };
  return FModes.With([&](const auto& modes) {
    return modes.empty()
               ? -1
               : static_cast<int>(std::ranges::min_element(modes, {}, distance) - modes.begin());
  });
}

int TZVMVideoDeviceList::GetVideoDeviceCount() const { return CountOf(FDevices); }

std::shared_ptr<TZVMVideoDevice> TZVMVideoDeviceList::GetVideoDeviceList(int index) const {
  return ItemOf(FDevices, index);
}

std::shared_ptr<TZVMVideoDevice> TZVMVideoDeviceList::FindVideoDevice(
    std::string_view deviceName, std::string_view deviceId) const {
  return FDevices.With(
      [&](const TDevices& devices) { return Find(devices, deviceName, deviceId); });
}

std::shared_ptr<TZVMVideoDevice> TZVMVideoDeviceList::AddVideoDevice(std::string_view deviceName,
                                                                     std::string_view deviceId) {
  return FDevices.With([&](TDevices& devices) {
    if (auto known = Find(devices, deviceName, deviceId)) return known;
    return devices.emplace_back(
        std::make_shared<TZVMVideoDevice>(std::string(deviceName), std::string(deviceId)));
  });
}

TZVMVideoDeviceList& VideoDevices() {
  static TZVMVideoDeviceList& devices = *new TZVMVideoDeviceList;
  return devices;
}

}  // namespace vidpack
