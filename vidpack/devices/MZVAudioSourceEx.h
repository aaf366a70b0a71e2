// An audio source that also plays what it gives out, on the output it names.
#pragma once

#include <vidpack/devices/MZVAudioOutput.h>
#include <vidpack/platform/Export.h>

namespace vidpack {

class VIDPACK_EXPORT TZVAudioSourceWithOutput : public TZVAudioSource {
 public:
  using TZVAudioSource::TZVAudioSource;
  ~TZVAudioSourceWithOutput() override;

  TCustomZVAudioOutput* AudioOutput() const { return FAudioOutput; }
  virtual void SetAudioOutput(TCustomZVAudioOutput* value);

  // After the consumers of the base, the output plays the block, stamped on the local clock.
  void OutputSound(TMemoryStream& stream, int& dataSize, const TGUID& guid, int& samplesPerSec,
                   TZVBitsPerSample& bitsPerSample, int& channels) override;

 protected:
  // Whether the output may drop blocks that come too late.
  virtual bool AllowDropTracks() const { return true; }
  void Notification(TComponent* component) override;

 private:
  std::atomic<TCustomZVAudioOutput*> FAudioOutput = nullptr;
};

}  // namespace vidpack
