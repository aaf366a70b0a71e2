/*
 * Links an audio source to one output component and plays each block there after the base class
 * has handed it out. The link is an atomic pointer, swapped and used for playing under the display
 * lock, while registration and free notifications are moved from the old output to the new one
 * around the swap. When the output component goes away, Notification clears the link through the
 * same setter.
 */
#include <vidpack/devices/MZVAudioSourceEx.h>
#include <vidpack/foundation/MZVUtils.h>
#include <vidpack/foundation/Mzvformatinfo.h>

namespace vidpack {

TZVAudioSourceWithOutput::~TZVAudioSourceWithOutput() {
  BeginDestroy();
  SetAudioOutput(nullptr);
}

void TZVAudioSourceWithOutput::SetAudioOutput(TCustomZVAudioOutput* value) {
  TCustomZVAudioOutput* old = FAudioOutput;
  if (old == value) return;
  if (old) {
    RemoveFreeNotification(old);
    old->UnRegisterAudioSource(this);
  }
  {
    // No block is on its way to the old output once this returns.
    const TSafeLock lock(DisplayLock());
    FAudioOutput = value;
  }
  if (value) {
    FreeNotification(value);
    value->RegisterAudioSource(this);
  }
}

void TZVAudioSourceWithOutput::Notification(TComponent* component) {
  TZVAudioSource::Notification(component);
  if (component == FAudioOutput.load()) SetAudioOutput(nullptr);
}

void TZVAudioSourceWithOutput::OutputSound(TMemoryStream& stream, int& dataSize, const TGUID& guid,
                                           int& samplesPerSec, TZVBitsPerSample& bitsPerSample,
                                           int& channels) {
  // Taken before the base serves its consumers, so the time they need does not shift the block's
  // start.
  int64_t startTime = ZVMGetTickCountSinceStart();
  TZVAudioSource::OutputSound(stream, dataSize, guid, samplesPerSec, bitsPerSample, channels);
  const TSafeLock lock(DisplayLock());
  TCustomZVAudioOutput* output = FAudioOutput;
  if (!output) return;
  auto duration = static_cast<uint32_t>(
      GetTrackMSec(std::max(dataSize, 0), samplesPerSec, bitsPerSample, channels));
  output->PlayAudio(stream, dataSize, guid, 0, startTime, duration, samplesPerSec, bitsPerSample,
                    channels, false, AllowDropTracks());
}

}  // namespace vidpack
