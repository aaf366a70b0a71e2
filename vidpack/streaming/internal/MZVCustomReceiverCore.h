// What TCustomZVReceiver keeps behind its API: the way out of its sound, through its level meters,
// its output or its own engine.
#pragma once

#include <vidpack/streaming/MZVCustomReceiver.h>

namespace vidpack {

class TZVPlaySound;

class TZVCustomReceiverCore {
 public:
  explicit TZVCustomReceiverCore(TCustomZVReceiver& receiver);
  ~TZVCustomReceiverCore();

  // For the sound thread.
  void HandOutAudio(const TZVAudioBlock& block);
  void PlayAudio(const TZVAudioBlock& block);
  void EndAudioStream(const TGUID& guidFrom, uint16_t audioIndex);
  // Main thread. Drops what waits to be played of that sender, in the engine and in the output.
  void ClearAudioBuffer(const TGUID& guidFrom);
  void SetAudioOutput(TCustomZVAudioOutput* value);

  TCustomZVReceiver& Receiver;
  TConsumerList<IAudioViewer> AudioViewers;
  const std::unique_ptr<TZVPlaySound> PlaySound;
  // Held while a block is handed to the output, so that none reaches one that was unset.
  TZVCriticalSection AudioOutputLock;
  std::atomic<TCustomZVAudioOutput*> AudioOutput = nullptr;
  TZVDataReadDebugEvent DebugDataRead;
  std::atomic<uint16_t> AudioLatency = 1000;
  std::atomic<uint16_t> BufferDuration = 1000;
  std::atomic<bool> Mute = false;
};

}  // namespace vidpack
