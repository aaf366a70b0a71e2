// The receiver as far as meters and sound outputs need it, and the way out of its sound.
#pragma once

#include <vidpack/foundation/MZVMediaSource.h>

#include <memory>
#include <mutex>

namespace vidpack {

class TZVPlaySound;

class TCustomZVReceiver : public TZVVideoSource {
 public:
  explicit TCustomZVReceiver(TComponent* owner = nullptr);
  ~TCustomZVReceiver() override;

  // Unregistering a meter that is not registered is an assertion failure.
  void RegisterAudioViewer(IAudioViewer* viewer) { FAudioViewers.Add(viewer); }
  void UnRegisterAudioViewer(IAudioViewer* viewer) { FAudioViewers.Remove(viewer); }

  // Milliseconds: how far sound is played behind the sender, and how much of it is buffered.
  uint16_t AudioLatency() const { return FAudioLatency; }
  void SetAudioLatency(uint16_t value);
  uint16_t BufferDuration() const { return FBufferDuration; }
  void SetBufferDuration(uint16_t value);
  bool Mute() const { return FMute; }
  void SetMute(bool value);

  // On the reading thread, for every block of bytes; in pull mode for every packet.
  TZVDataReadEvent OnDataRead;
  virtual void SetDataRead(const TZVDataReadEvent& value) { OnDataRead = value; }
  // On the sound thread, before a block is played.
  TZVDecodeAudioEvent OnDecodeAudio;

  // Told of each block of bytes read, on the main thread. It has one owner at a time.
  const TZVDataReadDebugEvent& DebugDataRead() const { return FDebugDataRead; }
  virtual void SetDebugDataRead(const TZVDataReadDebugEvent& value) { FDebugDataRead = value; }

 protected:
  // Drops what waits to be played of that sender.
  void ClearAudioBuffer(const TGUID& guidFrom);

 private:
  friend class TZVMultiGetData;

  // For the sound thread.
  void HandOutAudio(const TZVAudioBlock& block);
  void PlayAudio(const TZVAudioBlock& block);
  void EndAudioStream(const TGUID& guidFrom, uint16_t audioIndex);

  TConsumerList<IAudioViewer> FAudioViewers{DisplayLock()};
  // Plays the sound on the default device, made with the first block.
  std::mutex FPlaySoundMutex;
  std::unique_ptr<TZVPlaySound> FPlaySound;
  TZVDataReadDebugEvent FDebugDataRead;
  std::atomic<uint16_t> FAudioLatency = 1000;
  std::atomic<uint16_t> FBufferDuration = 1000;
  std::atomic<bool> FMute = false;
};

}  // namespace vidpack
