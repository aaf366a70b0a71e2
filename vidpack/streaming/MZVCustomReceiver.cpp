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

TCustomZVReceiver::TCustomZVReceiver(TComponent* owner) : TZVVideoSource(owner) {}

TCustomZVReceiver::~TCustomZVReceiver() { BeginDestroy(); }

void TCustomZVReceiver::SetAudioLatency(uint16_t value) {
  FAudioLatency = value;
  const std::lock_guard lock(FPlaySoundMutex);
  if (FPlaySound) FPlaySound->SetAudioLatency(value);
}

void TCustomZVReceiver::SetBufferDuration(uint16_t value) {
  FBufferDuration = value;
  const std::lock_guard lock(FPlaySoundMutex);
  if (FPlaySound) FPlaySound->SetBufferDuration(value);
}

void TCustomZVReceiver::SetMute(bool value) { FMute = value; }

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
  if (FMute || IsDestroying()) return;
  const std::lock_guard lock(FPlaySoundMutex);
  if (!FPlaySound) {
    FPlaySound = std::make_unique<TZVPlaySound>();
    FPlaySound->SetBufferDuration(FBufferDuration);
    FPlaySound->SetAudioLatency(FAudioLatency);
  }
  const TMemoryStream stream(block.Data);
  FPlaySound->PlayAudio(block.GUID, block.AudioIndex, stream, static_cast<int>(block.Data.size()),
                        block.StartTime, block.Duration, block.Format.SamplesPerSec,
                        block.Format.BitsPerSample, block.Format.Channels, true, true);
}

void TCustomZVReceiver::ClearAudioBuffer(const TGUID& guidFrom) {
  const std::lock_guard lock(FPlaySoundMutex);
  if (FPlaySound) FPlaySound->ClearBuffer(guidFrom);
}

void TCustomZVReceiver::EndAudioStream(const TGUID& guidFrom, uint16_t audioIndex) {
  const std::lock_guard lock(FPlaySoundMutex);
  if (FPlaySound) FPlaySound->DeleteGUID(guidFrom, audioIndex);
}

}  // namespace vidpack
