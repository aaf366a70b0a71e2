// Where audio sources hand their PCM blocks to be played. The audio player is one; a host may
// write its own.
#pragma once

#include <vidpack/foundation/MZVMediaSource.h>
#include <vidpack/platform/Export.h>

namespace vidpack {

class VIDPACK_EXPORT TCustomZVAudioOutput : public TComponent {
 public:
  explicit TCustomZVAudioOutput(TComponent* owner = nullptr) : TComponent(owner) {}
  ~TCustomZVAudioOutput() override { BeginDestroy(); }

  // Unregistering one that is not registered is an assertion failure.
  void RegisterAudioViewer(IAudioViewer* viewer) { FAudioViewers.Add(viewer); }
  void UnRegisterAudioViewer(IAudioViewer* viewer) { FAudioViewers.Remove(viewer); }
  void RegisterVideoSource(TZVVideoSource* source) { FVideoSources.Add(source); }
  void UnRegisterVideoSource(TZVVideoSource* source) { FVideoSources.Remove(source); }
  void RegisterAudioSource(TZVAudioSource* source) { FAudioSources.Add(source); }
  void UnRegisterAudioSource(TZVAudioSource* source) { FAudioSources.Remove(source); }
  const TConsumerList<IAudioViewer>& AudioViewers() const { return FAudioViewers; }
  const TConsumerList<TZVVideoSource>& VideoSources() const { return FVideoSources; }
  const TConsumerList<TZVAudioSource>& AudioSources() const { return FAudioSources; }

  bool Active() const { return FActive; }
  virtual void SetActive(bool value) { FActive = value; }
  // 0..65535; 0 when the output has no volume.
  uint16_t Volume() {
    uint16_t value = 0;
    return GetOutputVolume(value) ? value : 0;
  }
  void SetVolume(uint16_t value) { SetOutputVolume(value); }

  // On the thread that delivers the block. The base only raises OnGetAudio, whose handler may
  // change the block and its values.
  virtual void PlayAudio(TMemoryStream& stream, int& dataSize, const TGUID& guid,
                         uint16_t audioIndex, int64_t& startTime, uint32_t& duration,
                         int& samplesPerSec, TZVBitsPerSample& bitsPerSample, int& channels,
                         bool allowUpdateTime, bool allowDrop);
  // Drops what waits to be played of that source.
  virtual void ClearBuffer(const TGUID& /*guid*/) {}
  // Forgets that source's stream, so that its next block starts afresh.
  virtual void DeleteGUID(const TGUID& /*guid*/, uint16_t /*audioIndex*/) {}

  TZVAudioEventEx OnGetAudio;

  // --- Inert: kept for owners and hosts, such as a receiver with its latency; nothing in the
  // library reads them.
  std::atomic<int64_t> AudioTimeInterval = 0;
  std::atomic<int64_t> AudioLatency = 0;

 protected:
  virtual bool SetOutputVolume(uint16_t /*value*/) { return false; }
  virtual bool GetOutputVolume(uint16_t& /*value*/) { return false; }

 private:
  TZVCriticalSection FListLock;
  TConsumerList<IAudioViewer> FAudioViewers{FListLock};
  TConsumerList<TZVVideoSource> FVideoSources{FListLock};
  TConsumerList<TZVAudioSource> FAudioSources{FListLock};
  std::atomic<bool> FActive = false;
};

}  // namespace vidpack
