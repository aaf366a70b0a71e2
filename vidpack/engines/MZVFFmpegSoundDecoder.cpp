/*
 * Turns decoded audio frames into blocks of 8 or 16 bit sound for the media object's handler, and
 * measures how far playback trails the clock. Open must succeed first: it settles FOutput, which
 * Convert, Deliver and MeasureLag all rely on. Deliver reuses one block, FBlock, for every frame.
 */
#include <vidpack/engines/Mzvffmpegfuncs.h>
#include <vidpack/engines/internal/MZVFFmpegSoundDecoder.h>
#include <vidpack/platform/internal/Math.h>

namespace vidpack {

bool TFFmpegSoundDecoder::Open() {
  if (FDecoder->OpenDecoder() < 0) return false;
  const TSoundFormat input = TSoundFormat::Of(FDecoder->Context());
  const TZVBitsPerSample bits = SampleFormatRank(input.SampleFormat) == 1 ? zvbps8 : zvbps16;
  FOutput = input;
  FOutput.SampleFormat = GetFFmpegSampleFormat(bits);
  if (FOutput.SampleFormat != input.SampleFormat) {
    // Channels are reduced only when the sample format has to change: six channels then become
    // two, while six already in the output format stay six.
    FOutput.Channels = std::min(input.Channels, 2);
    FOutput.Layout = ChannelsToChannelLayout(FOutput.Channels);
  }
  FMedia.InAudioSampleFormat = input.SampleFormat;
  FMedia.InAudioSampleRate = input.SampleRate;
  FMedia.InAudioChannels = input.Channels;
  FMedia.InAudioChannelsConverted = FOutput.Channels;
  FMedia.InAudioBitsPerSample = bits;
  return input.SampleRate > 0 && input.Channels > 0 &&
         (input == FOutput || FResampler.Prepare(input, FOutput));
}

bool TFFmpegSoundDecoder::Convert(const AVFrame* frame) {
  const TSoundFormat input = TSoundFormat::Of(frame);
  const uint8_t* const* planes = VIDPACK_AV(frame, extended_data);
  const int count = VIDPACK_AV(frame, nb_samples);
  const size_t step = FOutput.BytesPerStep();
  TBytes& block = FBlock.Memory();
  // Compared for each frame, not just in Open, so a frame whose format, rate or channel count
  // differs goes through the resampler.
  if (input.SampleFormat == FOutput.SampleFormat && input.SampleRate == FOutput.SampleRate &&
      input.Channels == FOutput.Channels) {
    block.assign(planes[0], planes[0] + count * step);
    return count > 0;
  }
  const int room = FResampler.Prepare(input, FOutput) ? FResampler.MostOutput(count) : 0;
  if (room <= 0) return false;
  block.resize(room * step);
  uint8_t* const target[] = {block.data()};
  // The block was sized for the most the resampler may give and now shrinks to what it gave: with
  // a step of 4, room for 1100 samples but 1088 written leaves 4352 bytes. An error counts as 0,
  // so the block is empty and nothing is delivered.
  block.resize(std::max(FResampler.Convert(target, room, planes, count), 0) * step);
  return !block.empty();
}

void TFFmpegSoundDecoder::Deliver(const AVFrame* frame) {
  if (!Convert(frame)) return;
  // The handler may change any of these.
  int size = static_cast<int>(FBlock.Size());
  int64_t startTime = 0;
  uint32_t duration = 0;
  int sampleRate = FOutput.SampleRate;
  TZVBitsPerSample bits = FMedia.InAudioBitsPerSample;
  int channels = FOutput.Channels;
  FBlock.SetPosition(0);
  FMedia.OnGetAudio(&FMedia, FBlock, size, 0, startTime, duration, sampleRate, bits, channels);
}

std::optional<int> TFFmpegSoundDecoder::MeasureLag() {
  const int64_t now = TickCount();
  if (!FStartTick) FStartTick = now;
  int64_t position = -1;
  FMedia.OnGetAudioPlayPositon(FMedia.Owner, position);
  if (position < 0) return std::nullopt;
  // Zero doubles as "no start yet", so a position of 0 is passed over and the first one above it
  // becomes the base.
  if (FStartPosition == 0) {
    FStartPosition = position;
    return std::nullopt;
  }
  const double playedMs =
      static_cast<double>(position - FStartPosition) * 1000 / FOutput.SampleRate;
  // Positive when the sound is behind: 2000 ms on the clock and 92160 samples played at 48000 Hz,
  // which is 1920 ms, give 80.
  return RoundHalfEven(static_cast<double>(now - *FStartTick) - playedMs);
}

}  // namespace vidpack
