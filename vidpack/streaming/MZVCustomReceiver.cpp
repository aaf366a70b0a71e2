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

void TCustomZVReceiver::SetAudioLatency(uint16_t value) { FAudioLatency = value; }
void TCustomZVReceiver::SetBufferDuration(uint16_t value) { FBufferDuration = value; }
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

void TCustomZVReceiver::PlayAudio(const TZVAudioBlock&) {}
void TCustomZVReceiver::ClearAudioBuffer(const TGUID&) {}
void TCustomZVReceiver::EndAudioStream(const TGUID&, uint16_t) {}

}  // namespace vidpack
