// The audio devices of one direction, by the index that the audio components use (-1: the
// default device), with their names and volume.
#pragma once

#include <vidpack/platform/AudioDevices.h>
#include <vidpack/platform/Export.h>

namespace vidpack {

class VIDPACK_EXPORT TZVAudioDeviceCollection {
 public:
  // afRender lists speakers, afCapture microphones. Never throws.
  explicit TZVAudioDeviceCollection(TAudioFlow flow) : FDevices(flow) {}

  int GetAudioDeviceCount() const { return FDevices.Count(); }
  // Empty unless 0 <= index < count.
  std::string GetAudioDeviceList(int index) const { return FDevices.Name(index); }
  // The 16-bit id that the playback engine keeps; -1 becomes 0xFFFF, the default device.
  static uint16_t GetAudioDeviceIdForAPI(int index) { return static_cast<uint16_t>(index); }
  // The device as the sound server names it; empty for the default.
  std::string ServerName(int index) const { return FDevices.ServerName(index); }

  // 0..65535 on that device only; false when it has none or there is no such device.
  bool SetVolume(int index, uint16_t value) const { return FDevices.SetVolume(index, value); }
  bool GetVolume(int index, uint16_t& value) const { return FDevices.GetVolume(index, value); }

 private:
  TAudioDevices FDevices;
};

}  // namespace vidpack
