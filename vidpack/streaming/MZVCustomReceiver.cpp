/*
 * Takes each received block of sound to the receiver's senders, recorders and meters and then
 * plays it. HandOutAudio shows the block to all of them as it came, lets OnDecodeAudio change a
 * copy, and passes the result to PlayAudio. That uses the attached output if there is one, and
 * otherwise the receiver's own engine. The settings live in the core and are copied to the engine
 * whenever they change. AudioOutputLock keeps the output from being exchanged while a block is
 * being played on it.
 */
#include <vidpack/devices/MZVSound.h>
#include <vidpack/streaming/internal/MZVCustomReceiverCore.h>

namespace vidpack {
namespace {

// Brings both sample sizes to one scale of 0 to 128 above kSilenceLevel. An 8-bit sample is
// unsigned around 128, so 28 gives 100; a 16-bit sample of -25600 gives 25600 >> 8, also 100. An
// odd last byte of 16-bit sound is left out, and an empty block gives kSilenceLevel.
int PeakLevel(TByteView samples, TZVBitsPerSample bits) {
  int peak = 0;
  if (bits == zvbps8) {
    for (const uint8_t sample : samples) peak = std::max(peak, std::abs(sample - 128));
  } else {
    for (TByteReader reader(samples); reader.Remaining() >= sizeof(int16_t);) {
      peak = std::max(peak, std::abs(reader.Read<int16_t>()) >> 8);
    }
  }
  return kSilenceLevel + peak;
}

}  // namespace

TCustomZVReceiver::TCustomZVReceiver(TComponent* owner)
    : TZVVideoSource(owner), FCustomCore(std::make_unique<TZVCustomReceiverCore>(*this)) {}

TCustomZVReceiver::~TCustomZVReceiver() {
  BeginDestroy();
  // Must happen while the core still exists, because the output is detached through it.
  SetAudioOutput(nullptr);
}

void TCustomZVReceiver::RegisterAudioViewer(IAudioViewer* viewer) {
  FCustomCore->AudioViewers.Add(viewer);
}
void TCustomZVReceiver::UnRegisterAudioViewer(IAudioViewer* viewer) {
  FCustomCore->AudioViewers.Remove(viewer);
}
TCustomZVAudioOutput* TCustomZVReceiver::AudioOutput() const { return FCustomCore->AudioOutput; }
void TCustomZVReceiver::SetAudioOutput(TCustomZVAudioOutput* value) {
  FCustomCore->SetAudioOutput(value);
}
uint16_t TCustomZVReceiver::AudioLatency() const { return FCustomCore->AudioLatency; }
uint16_t TCustomZVReceiver::BufferDuration() const { return FCustomCore->BufferDuration; }
bool TCustomZVReceiver::Mute() const { return FCustomCore->Mute; }
const TZVDataReadDebugEvent& TCustomZVReceiver::DebugDataRead() const {
  return FCustomCore->DebugDataRead;
}
void TCustomZVReceiver::SetDebugDataRead(const TZVDataReadDebugEvent& value) {
  FCustomCore->DebugDataRead = value;
}
void TCustomZVReceiver::ClearAudioBuffer(const TGUID& guidFrom) {
  FCustomCore->ClearAudioBuffer(guidFrom);
}

void TCustomZVReceiver::Notification(TComponent* component) {
  TZVVideoSource::Notification(component);
  // Forgets the output when it is the component that the notification is about, so that no later
  // block goes to it.
  if (component == FCustomCore->AudioOutput.load()) SetAudioOutput(nullptr);
}

void TCustomZVReceiver::SetAudioLatency(uint16_t value) {
  FCustomCore->AudioLatency = value;
  FCustomCore->PlaySound->SetAudioLatency(value);
  // The output keeps a latency of its own, which has to follow; one attached later gets the value
  // in SetAudioOutput.
  if (TCustomZVAudioOutput* output = FCustomCore->AudioOutput) output->AudioLatency = value;
}

void TCustomZVReceiver::SetBufferDuration(uint16_t value) {
  FCustomCore->BufferDuration = value;
  FCustomCore->PlaySound->SetBufferDuration(value);
}

void TCustomZVReceiver::SetMute(bool value) {
  FCustomCore->Mute = value;
  FCustomCore->PlaySound->SetMute(value);
}

uint16_t TCustomZVReceiver::GetVolume() const {
  uint16_t value = 0;
  return FCustomCore->PlaySound->AudioDeviceCollection().GetVolume(0, value) ? value : 0;
}

void TCustomZVReceiver::SetVolume(uint16_t value) {
  FCustomCore->PlaySound->AudioDeviceCollection().SetVolume(0, value);
}

// --- The core

TZVCustomReceiverCore::TZVCustomReceiverCore(TCustomZVReceiver& receiver)
    : Receiver(receiver),
      AudioViewers(receiver.DisplayLock()),
      PlaySound(std::make_unique<TZVPlaySound>()) {
  PlaySound->SetAudioDeviceId(0xFFFF);  // the default device
  // The engine starts with the core's own defaults, so that the getters and the engine agree
  // before any setter is called.
  PlaySound->SetBufferDuration(BufferDuration);
  PlaySound->SetAudioLatency(AudioLatency);
}

TZVCustomReceiverCore::~TZVCustomReceiverCore() = default;

// Detaches the old output before the new one takes its place. Null only detaches, after which
// PlayAudio falls back to the engine. Setting the same output again does nothing, so it is not
// registered twice.
void TZVCustomReceiverCore::SetAudioOutput(TCustomZVAudioOutput* value) {
  TCustomZVAudioOutput* old = AudioOutput;
  if (old == value) return;
  if (old) {
    Receiver.RemoveFreeNotification(old);
    old->UnRegisterVideoSource(&Receiver);
  }
  {
    // A block on its way to the old output gets there first.
    const TSafeLock lock(AudioOutputLock);
    AudioOutput = value;
  }
  if (!value) return;
  value->AudioLatency = AudioLatency;
  Receiver.FreeNotification(value);
  value->RegisterVideoSource(&Receiver);
}

void TZVCustomReceiverCore::HandOutAudio(const TZVAudioBlock& block) {
  TCustomZVReceiver* const receiver = &Receiver;
  receiver->CamSenders().ForEach(
      [&](IMediaSender& sender) { sender.SenderGetAudio(receiver, block); });
  receiver->CamRecorders().ForEach(
      [&](IMediaRecorder& recorder) { recorder.RecorderGetAudio(receiver, block); });
  AudioViewers.ForEach([&](IAudioViewer& viewer) {
    // A meter is skipped while it is in full screen, or when it shows another stream than the one
    // this block belongs to.
    if (viewer.IsFullScreen() || !viewer.ShowsStream(block.GUID, block.AudioIndex)) return;
    viewer.GetViewerAudio(receiver, PeakLevel(block.Data, block.Format.BitsPerSample));
  });
  if (!receiver->OnDecodeAudio) return PlayAudio(block);

  // The block is const and was shared with the others above, so the handler works on a copy of the
  // bytes and of the format.
  TZVAudioBlock changed = block;
  TMemoryStream stream(block.Data);
  int size = static_cast<int>(stream.Size());
  bool doDefault = true;
  // Bound by reference: what the handler writes to the rate, bits and channels lands in
  // changed.Format.
  auto& [rate, bits, channels] = changed.Format;
  receiver->OnDecodeAudio(receiver, stream, size, block.AudioIndex, changed.StartTime,
                          changed.Duration, rate, bits, channels, doDefault);
  // The handler may have resized the stream or set any size. With 1000 bytes in the stream, a size
  // of 1200 becomes 1000 and -1 becomes 0. Data is only a view, so the stream has to live until
  // PlayAudio returns.
  changed.Data = TByteView(stream.Memory()).first(std::clamp<int64_t>(size, 0, stream.Size()));
  if (doDefault) PlayAudio(changed);
}

// Each sender's blocks play at their time stamps, which may follow the least delayed arrival.
void TZVCustomReceiverCore::PlayAudio(const TZVAudioBlock& block) {
  if (Receiver.IsDestroying()) return;
  {
    // Held for the whole call into the output, which makes SetAudioOutput wait until the block is
    // through. The engine below is used after the lock is released.
    const TLockGuard lock(AudioOutputLock);
    if (TCustomZVAudioOutput* output = AudioOutput) {
      TMemoryStream stream(block.Data);  // the output may change it
      int size = static_cast<int>(block.Data.size());
      int64_t startTime = block.StartTime;
      uint32_t duration = block.Duration;
      // Copies, unlike in HandOutAudio, so that the output cannot change the caller's block.
      auto [rate, bits, channels] = block.Format;
      return output->PlayAudio(stream, size, block.GUID, block.AudioIndex, startTime, duration,
                               rate, bits, channels, true, true);
    }
  }
  const TMemoryStream stream(block.Data);
  PlaySound->PlayAudio(block.GUID, block.AudioIndex, stream, static_cast<int>(block.Data.size()),
                       block.StartTime, block.Duration, block.Format.SamplesPerSec,
                       block.Format.BitsPerSample, block.Format.Channels, true, true);
}

void TZVCustomReceiverCore::ClearAudioBuffer(const TGUID& guidFrom) {
  // Both are cleared, as the engine may still hold blocks from before an output was attached.
  PlaySound->ClearBuffer(guidFrom);
  const TSafeLock lock(AudioOutputLock);
  if (TCustomZVAudioOutput* output = AudioOutput) output->ClearBuffer(guidFrom);
}

void TZVCustomReceiverCore::EndAudioStream(const TGUID& guidFrom, uint16_t audioIndex) {
  // Ends a single stream, sender and audio index together; other streams of that sender go on in
  // both places.
  PlaySound->DeleteGUID(guidFrom, audioIndex);
  const TLockGuard lock(AudioOutputLock);
  if (TCustomZVAudioOutput* output = AudioOutput) output->DeleteGUID(guidFrom, audioIndex);
}

}  // namespace vidpack
