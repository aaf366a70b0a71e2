/*
 * Feeds the base microphone from two sources: a capture device, whose blocks go to CaptureBlock as
 * they come, and a WAV file, which a timer reads through ReadWavFile. The overrides here open,
 * close and time both sources for the base. Device names, counts and volumes come from one capture
 * collection, and the index from AudioInputDeviceIndex picks the device.
 */
#include <vidpack/devices/MZVAudioFuncs.h>
#include <vidpack/devices/MZVMicrophone.h>
#include <vidpack/platform/Application.h>

namespace vidpack {

TCustomZVMicrophonePlatform::TCustomZVMicrophonePlatform(TComponent* owner)
    : TCustomZVMicrophone(owner) {
  // A component in the designer gets no timer, so StartTimer and StopTimer must cope with a null
  // FTimer.
  if (!IsDesigning()) FTimer = std::make_unique<TTimer>(1000, [this](TObject*) { ReadWavFile(); });
}

TCustomZVMicrophonePlatform::~TCustomZVMicrophonePlatform() { BeginDestroy(); }

void TCustomZVMicrophonePlatform::StopThreads() {
  // Only the flag: the device is closed just below, not through the start and stop path.
  TZVAudioSource::SetActive(false);  // NOLINT(bugprone-parent-virtual-call)
  DeinitMicrophone();
  CloseWavFile();
  TCustomZVMicrophone::StopThreads();
}

uint32_t TCustomZVMicrophonePlatform::CaptureBlockBytes(int samplesPerSec, TZVBitsPerSample bits,
                                                        uint16_t bufferDuration) {
  // The rate counts in whole units of 1024: 44100 Hz gives 43, so 16 bits make 2 * 1024 * 43 =
  // 88064 bytes a second, and 100 ms want 8806 before the rounding to a power of two. A rate below
  // 1024 wants 0 bytes; the max below still asks for one sample.
  const uint64_t perSecond = uint64_t(GetBitsPerSample(bits) / 8) * 1024 * (samplesPerSec / 1024);
  const uint64_t wanted = perSecond * bufferDuration / 1000;
  return static_cast<uint32_t>(
      std::max(GetMaxPower2(static_cast<int>(std::min<uint64_t>(wanted, 1 << 30)), true),
               GetBitsPerSample(bits) / 8));
}

bool TCustomZVMicrophonePlatform::InitMicrophone() {
  const TZVBitsPerSample bits = BitsPerSample();
  const int rate = GetSamplesPerSec(SamplesPerSec());
  const int index = AudioInputDeviceIndex();
  const std::string device = index < 0 ? std::string() : FAudioDeviceCollection.ServerName(index);
  const TWaveFormat format{
      .SamplesPerSec = rate, .BitsPerSample = GetBitsPerSample(bits), .Channels = 1};
  return FWaveIn.Open(device, format, CaptureBlockBytes(rate, bits, BufferDuration()),
                      [this](TByteView block) {
                        // A program that is quitting gets no more sound.
                        if (!Application().Terminated()) CaptureBlock(block);
                      });
}

void TCustomZVMicrophonePlatform::DeinitMicrophone() { FWaveIn.Close(); }

void TCustomZVMicrophonePlatform::StartTimer(int intervalMs) {
  if (!FTimer) return;
  FTimer->SetInterval(intervalMs);
  FTimer->SetEnabled(true);
}

void TCustomZVMicrophonePlatform::StopTimer() {
  if (FTimer) FTimer->SetEnabled(false);
}

int TCustomZVMicrophonePlatform::GetAudioInputDeviceCount() const {
  return FAudioDeviceCollection.GetAudioDeviceCount();
}

std::string TCustomZVMicrophonePlatform::GetAudioInputDeviceList(int index) const {
  return FAudioDeviceCollection.GetAudioDeviceList(index);
}

void TCustomZVMicrophonePlatform::SetMicrophoneVolume(uint16_t value) {
  FAudioDeviceCollection.SetVolume(AudioInputDeviceIndex(), value);
}

bool TCustomZVMicrophonePlatform::GetMicrophoneVolume(uint16_t& value) {
  return FAudioDeviceCollection.GetVolume(AudioInputDeviceIndex(), value);
}

}  // namespace vidpack
