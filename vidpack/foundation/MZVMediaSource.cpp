#include <vidpack/foundation/MZVMediaSource.h>
#include <vidpack/foundation/MZVUtils.h>
#include <vidpack/foundation/Mzvformatinfo.h>
#include <vidpack/platform/internal/Math.h>

namespace vidpack {

int FrameInterval(double framePerSec) {
  return RoundHalfEven(1000 / std::max(kLowestFramePerSec, framePerSec));
}

void TZVVideoSource::SetFramePerSec(double value) {
  FFramePerSec = value > kLowestFramePerSec ? value : kLowestFramePerSec;
}

int TZVVideoSource::FramePerSecInt() const { return std::max(RoundHalfEven(FramePerSec()), 1); }

bool TZVVideoSource::StoredFramePerSec() const {
  return std::abs(FramePerSec() - kDefaultFramePerSec) > 0.00001;
}

TZVVideoResolution TZVVideoSource::GetOptimalVideoResolution(int width, int height) {
  for (int resolution = zv1900_1280; resolution > zv160_120; --resolution) {
    TSize below;
    GetSizeFromResolution(static_cast<TZVVideoResolution>(resolution - 1), below.Width,
                          below.Height);
    if (width > below.Width && height > below.Height)
      return static_cast<TZVVideoResolution>(resolution);
  }
  return zv160_120;
}

uint16_t TZVAudioSource::Volume() {
  uint16_t volume = 0;
  return GetMicrophoneVolume(volume) ? volume : 0;
}

void TZVAudioSource::SetLevel(int value) {
  FAudioViewers.ForEach([&](IAudioViewer& viewer) {
    if (!viewer.IsFullScreen()) viewer.GetViewerAudio(this, static_cast<uint16_t>(value));
  });
}

void TZVAudioSource::SetLevelNoSound() {
  if (!IsDestroying()) SetLevel(kSilenceLevel);
}

void TZVAudioSource::OutputSound(TMemoryStream& stream, int& dataSize, const TGUID& guid,
                                 int& samplesPerSec, TZVBitsPerSample& bitsPerSample,
                                 int& channels) {
  int64_t startTime = ZVMGetTickCountSinceStart();
  // Each sender stamps the block on its own clock, read before the handler can take its time.
  std::vector<std::pair<const IMediaSender*, int64_t>> senderTimes;
  FCamSenders.ForEach([&](IMediaSender& sender) {
    senderTimes.emplace_back(&sender, sender.GetTickCountSinceStart());
  });
  auto duration = static_cast<uint32_t>(
      GetTrackMSec(std::max(dataSize, 0), samplesPerSec, bitsPerSample, channels));

  stream.SetPosition(0);
  OnGetAudio(this, stream, dataSize, 0, startTime, duration, samplesPerSec, bitsPerSample,
             channels);
  stream.SetPosition(0);

  TZVAudioBlock block = {
      .Data = stream.Rest().first(std::clamp<int64_t>(dataSize, 0, stream.Size())),
      .Format = {samplesPerSec, bitsPerSample, channels},
      .GUID = guid,
      .Duration = duration};
  FCamSenders.ForEach([&](IMediaSender& sender) {
    const auto read =
        std::ranges::find(senderTimes, &sender, [](const auto& entry) { return entry.first; });
    block.StartTime = read != senderTimes.end() ? read->second : sender.GetTickCountSinceStart();
    sender.SenderGetAudio(this, block);
  });
  block.StartTime = startTime;
  CamRecorders().ForEach([&](IMediaRecorder& recorder) { recorder.RecorderGetAudio(this, block); });
}

}  // namespace vidpack
