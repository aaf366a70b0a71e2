// The receiver as far as meters and sound outputs need it, and the way out of its sound.
#pragma once

#include <vidpack/devices/MZVAudioOutput.h>
#include <vidpack/foundation/MZVMediaSource.h>
#include <vidpack/platform/Export.h>

#include <memory>

namespace vidpack {

class TZVCustomReceiverCore;

class VIDPACK_EXPORT TCustomZVReceiver : public TZVVideoSource {
 public:
  explicit TCustomZVReceiver(TComponent* owner = nullptr);
  ~TCustomZVReceiver() override;

  // Unregistering a meter that is not registered is an assertion failure.
  void RegisterAudioViewer(IAudioViewer* viewer);
  void UnRegisterAudioViewer(IAudioViewer* viewer);

  // Plays what is received in place of the receiver's own engine, which otherwise plays it on the
  // default device. The output's AudioLatency follows the receiver's.
  TCustomZVAudioOutput* AudioOutput() const;
  virtual void SetAudioOutput(TCustomZVAudioOutput* value);

  // Milliseconds: how far sound is played behind the sender, and how much of it the engine hands
  // to the device at a time.
  uint16_t AudioLatency() const;
  void SetAudioLatency(uint16_t value);
  uint16_t BufferDuration() const;
  void SetBufferDuration(uint16_t value);
  // Silences the receiver's own engine only; an AudioOutput has its own.
  bool Mute() const;
  void SetMute(bool value);
  // 0..65535, of the first speaker that the sound server lists; 0 when it cannot be read.
  uint16_t GetVolume() const;
  void SetVolume(uint16_t value);

  // On the reading thread, for every block of bytes; in pull mode for every packet.
  TZVDataReadEvent OnDataRead;
  virtual void SetDataRead(const TZVDataReadEvent& value) { OnDataRead = value; }
  // On the sound thread, before a block is played.
  TZVDecodeAudioEvent OnDecodeAudio;

  // Told of each block of bytes read, on the main thread. It has one owner at a time.
  const TZVDataReadDebugEvent& DebugDataRead() const;
  virtual void SetDebugDataRead(const TZVDataReadDebugEvent& value);

 protected:
  // Drops what waits to be played of that sender, in the engine and in the output.
  void ClearAudioBuffer(const TGUID& guidFrom);
  void Notification(TComponent* component) override;
  TZVCustomReceiverCore& CustomCore() { return *FCustomCore; }

 private:
  const std::unique_ptr<TZVCustomReceiverCore> FCustomCore;
};

}  // namespace vidpack
