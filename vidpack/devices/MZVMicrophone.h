// The microphone on the sound server's capture devices, and the component that hosts use.
#pragma once

#include <vidpack/devices/MZVAudioDevice.h>
#include <vidpack/devices/MZVCustomMic.h>
#include <vidpack/platform/Export.h>
#include <vidpack/platform/Timer.h>
#include <vidpack/platform/WaveIn.h>

namespace vidpack {

class VIDPACK_EXPORT TCustomZVMicrophonePlatform : public TCustomZVMicrophone {
 public:
  explicit TCustomZVMicrophonePlatform(TComponent* owner = nullptr);
  ~TCustomZVMicrophonePlatform() override;

  // Bytes of each captured block: a power of two near half the buffer duration's worth.
  static uint32_t CaptureBlockBytes(int samplesPerSec, TZVBitsPerSample bits,
                                    uint16_t bufferDuration);

 protected:
  void StopThreads() override;
  bool InitMicrophone() override;
  void DeinitMicrophone() override;
  void StartTimer(int intervalMs) override;
  void StopTimer() override;
  int GetAudioInputDeviceCount() const override;
  std::string GetAudioInputDeviceList(int index) const override;
  void SetMicrophoneVolume(uint16_t value) override;
  bool GetMicrophoneVolume(uint16_t& value) override;

 private:
  TZVAudioDeviceCollection FAudioDeviceCollection{afCapture};
  TWaveIn FWaveIn;
  std::unique_ptr<TTimer> FTimer;
};

// Capture events come on the capture thread, the WAV file's on the main thread; OnGetAudio on
// the microphone's data thread.
class VIDPACK_EXPORT TZVMicrophone : public TCustomZVMicrophonePlatform {
 public:
  using TCustomZVMicrophonePlatform::TCustomZVMicrophonePlatform;
  ~TZVMicrophone() override { BeginDestroy(); }
};

}  // namespace vidpack
