// The sound server's speakers and microphones, by the index that the audio components use: the
// default device comes first, so index 0 is the one the user chose for the whole desktop.
#pragma once

#include <vidpack/platform/Export.h>

#include <cstdint>
#include <string>

namespace vidpack {

enum TAudioFlow : uint8_t { afRender, afCapture };

// Any thread. Each call asks the server afresh; with no server there are no devices and every call
// fails quietly.
class VIDPACK_EXPORT TAudioDevices {
 public:
  explicit TAudioDevices(TAudioFlow flow) : FFlow(flow) {}

  int Count() const;
  // The description a user sees; empty out of range.
  std::string Name(int index) const;
  // What WaveIn and WaveOut open: the server's own name, empty for the default device.
  std::string ServerName(int index) const;

  // 0..65535, where 65535 is the device's full volume. Index -1 and 0xFFFF mean the default
  // device. Setting keeps the balance of the channels; reading gives the loudest one.
  bool SetVolume(int index, uint16_t value) const;
  bool GetVolume(int index, uint16_t& value) const;

 private:
  TAudioFlow FFlow;
};

// -1 and 0xFFFF, the two ways callers name the default device.
constexpr bool IsDefaultAudioDevice(int index) { return index == -1 || index == 0xFFFF; }

}  // namespace vidpack
