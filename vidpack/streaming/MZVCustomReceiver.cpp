#include <vidpack/devices/MZVSound.h>
#include <vidpack/streaming/MZVCustomReceiver.h>

namespace vidpack {
namespace {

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
    : TZVVideoSource(owner), FPlaySound(std::make_unique<TZVPlaySound>()) {
  FPlaySound->SetAudioDeviceId(0xFFFF);  // the default device
  FPlaySound->SetBufferDuration(FBufferDuration);
  FPlaySound->SetAudioLatency(FAudioLatency);
}

TCustomZVReceiver::~TCustomZVReceiver() {
  BeginDestroy();
  SetAudioOutput(nullptr);
}

void TCustomZVReceiver::SetAudioOutput(TCustomZVAudioOutput* value) {
  TCustomZVAudioOutput* old = FAudioOutput;
  if (old == value) return;
  if (old) {
    RemoveFreeNotification(old);
    old->UnRegisterVideoSource(this);
  }
  {
    // A block on its way to the old output gets there first.
    const TSafeLock lock(FAudioOutputLock);
    FAudioOutput = value;
  }
  if (!value) return;
  value->AudioLatency = FAudioLatency;
  FreeNotification(value);
  value->RegisterVideoSource(this);
}

void TCustomZVReceiver::Notification(TComponent* component) {
  TZVVideoSource::Notification(component);
  if (component == FAudioOutput.load()) SetAudioOutput(nullptr);
}

void TCustomZVReceiver::SetAudioLatency(uint16_t value) {
  FAudioLatency = value;
  FPlaySound->SetAudioLatency(value);
  if (TCustomZVAudioOutput* output = FAudioOutput) output->AudioLatency = value;
}

void TCustomZVReceiver::SetBufferDuration(uint16_t value) {
  FBufferDuration = value;
  FPlaySound->SetBufferDuration(value);
}

void TCustomZVReceiver::SetMute(bool value) {
  FMute = value;
  FPlaySound->SetMute(value);
}

uint16_t TCustomZVReceiver::GetVolume() const {
  uint16_t value = 0;
  return FPlaySound->AudioDeviceCollection().GetVolume(0, value) ? value : 0;
}

void TCustomZVReceiver::SetVolume(uint16_t value) {
  FPlaySound->AudioDeviceCollection().SetVolume(0, value);
}

void TCustomZVReceiver::HandOutAudio(const TZVAudioBlock& block) {
  CamSenders().ForEach([&](IMediaSender& sender) { sender.SenderGetAudio(this, block); });
  CamRecorders().ForEach([&](IMediaRecorder& recorder) { recorder.RecorderGetAudio(this, block); });
  FAudioViewers.ForEach([&](IAudioViewer& viewer) {
    if (viewer.IsFullScreen() || !viewer.ShowsStream(block.GUID, block.AudioIndex)) return;
    viewer.GetViewerAudio(this, PeakLevel(block.Data, block.Format.BitsPerSample));
  });
  if (!OnDecodeAudio) return PlayAudio(block);

  TZVAudioBlock changed = block;
  TMemoryStream stream(block.Data);
  int size = static_cast<int>(stream.Size());
  bool doDefault = true;
  auto& [rate, bits, channels] = changed.Format;
  OnDecodeAudio(this, stream, size, block.AudioIndex, changed.StartTime, changed.Duration, rate,
                bits, channels, doDefault);
  changed.Data = TByteView(stream.Memory()).first(std::clamp<int64_t>(size, 0, stream.Size()));
  if (doDefault) PlayAudio(changed);
}

// Each sender's blocks play at their time stamps, which may follow the least delayed arrival.
void TCustomZVReceiver::PlayAudio(const TZVAudioBlock& block) {
  if (IsDestroying()) return;
  {
    const std::lock_guard lock(FAudioOutputLock);
    if (TCustomZVAudioOutput* output = FAudioOutput) {
      TMemoryStream stream(block.Data);  // the output may change it
      int size = static_cast<int>(block.Data.size());
      int64_t startTime = block.StartTime;
      uint32_t duration = block.Duration;
      auto [rate, bits, channels] = block.Format;
      return output->PlayAudio(stream, size, block.GUID, block.AudioIndex, startTime, duration,
                               rate, bits, channels, true, true);
    }
  }
  const TMemoryStream stream(block.Data);
  FPlaySound->PlayAudio(block.GUID, block.AudioIndex, stream, static_cast<int>(block.Data.size()),
                        block.StartTime, block.Duration, block.Format.SamplesPerSec,
                        block.Format.BitsPerSample, block.Format.Channels, true, true);
}

// Main thread.
void TCustomZVReceiver::ClearAudioBuffer(const TGUID& guidFrom) {
  FPlaySound->ClearBuffer(guidFrom);
  const TSafeLock lock(FAudioOutputLock);
  if (TCustomZVAudioOutput* output = FAudioOutput) output->ClearBuffer(guidFrom);
}

void TCustomZVReceiver::EndAudioStream(const TGUID& guidFrom, uint16_t audioIndex) {
  FPlaySound->DeleteGUID(guidFrom, audioIndex);
  const std::lock_guard lock(FAudioOutputLock);
  if (TCustomZVAudioOutput* output = FAudioOutput) output->DeleteGUID(guidFrom, audioIndex);
}

}  // namespace vidpack
