// The WAV source: on each tick of a main-thread timer one block of the file goes the way a
// captured block goes. Ticks follow the length of the blocks, on absolute deadlines.
#include <vidpack/devices/MZVAudioFuncs.h>
#include <vidpack/devices/MZVCustomMic.h>
#include <vidpack/devices/Mzvwavfile.h>
#include <vidpack/foundation/MZVUtils.h>
#include <vidpack/platform/internal/Math.h>

#include <cstring>

namespace vidpack {

// Reads the header, fills the read-ahead buffer and starts the timer. An unsupported sample width
// or an Exception on the way closes the file again and returns false, so DoSetActive leaves the
// source inactive.
bool TCustomZVMicrophone::OpenWavFile() {
  CloseWavFile();
  try {
    WavFile = std::make_unique<TFileStream>(FWavFileName, fmOpenRead);
    ReadWaveHeader(*WavFile, WavSampleCount, WavSamplesPerSec, WavBitsPerSample, WavChanneles);
    // Wider samples would be read as 16-bit ones.
    if (WavBitsPerSample != 8 && WavBitsPerSample != 16) return CloseWavFile(), false;
    WavFirstSample = WavFile->Position();
    CurSample = 0;
    WavSampleSize = WavChanneles * WavBitsPerSample / 8;
    const int64_t second = WavSamplesPerSec;
    // For 16-bit mono at 44100 Hz, 81920 bytes are 40960 frames, less than a second, so 44100 are
    // buffered. A file of 10000 frames lowers that to 10000, and one without frames still gets a
    // buffer of 1.
    int64_t frames =
        FAudioBufferSize == 0
            ? WavSampleCount
            : std::max<int64_t>(std::min<int64_t>(FAudioBufferSize / WavSampleSize, WavSampleCount),
                                second);
    frames = std::max<int64_t>(std::min<int64_t>(frames, WavSampleCount), 1);
    WavBufferSample = static_cast<int>(frames);
    WavData.assign(static_cast<size_t>(frames) * WavSampleSize, 0);
    WavAccessSampleCount = 0;
    WavReadSample = 0;
    WavOpen = true;
    ReadWavSamples(WavBufferSample);
  } catch (const Exception&) {
    CloseWavFile();
    return false;
  }
  // Active before the event and the first tick, so an OnOpenWavFile handler already sees a running
  // source.
  TZVAudioSourceWithOutput::SetActive(true);
  OnOpenWavFile(this, WavSampleCount, WavSamplesPerSec, WavBitsPerSample, WavChanneles);
  WavNextTick = ZVMGetTickCount();
  StartTimer(1);
  return true;
}

// Tops up the buffer by at most count frames. Frames not yet played move to the front first, with
// memmove because the ranges may overlap, and new ones are read in behind them; the clamp to the
// free room keeps the read inside WavData.
void TCustomZVMicrophone::ReadWavSamples(int count) {
  const size_t frame = static_cast<size_t>(WavSampleSize);
  if (WavAccessSampleCount > 0 && WavReadSample > 0) {
    std::memmove(WavData.data(), WavData.data() + WavReadSample * frame,
                 WavAccessSampleCount * frame);
  } else if (WavAccessSampleCount == 0) {
    WavReadSample = 0;
  }
  const int room = WavBufferSample - WavAccessSampleCount;
  const int wanted = std::clamp(count, 0, room);
  const size_t read = WavFile->Read(std::span(WavData).subspan(
      WavAccessSampleCount * frame, static_cast<size_t>(wanted) * frame));
  // Only whole frames count: 10 bytes read at 4 bytes a frame add 2.
  WavAccessSampleCount += static_cast<int>(read / frame);
  WavReadSample = 0;
}

// Plays one block per tick: tops up the buffer, converts the frames with gain and the optional
// fold to mono, queues the result through GetAudio, then rewinds, closes or sets the timer for the
// next tick.
void TCustomZVMicrophone::ReadWavFile() {
  if (!WavOpen) return;
  const int left = WavSampleCount - CurSample;
  // Without the options a block is one second of frames or whatever is left, added in 64 bits so
  // that a position near the int limit does not overflow. With them it is also limited to the
  // buffer.
  const int count = FWavUseOptions
                        ? std::min({GetMaxPower2(WavSamplesPerSec, false), left, WavBufferSample})
                        : static_cast<int>(std::min<int64_t>(int64_t{CurSample} + WavSamplesPerSec,
                                                             WavSampleCount) -
                                           CurSample);
  OnReadWavFile(this, CurSample, count);
  if (WavAccessSampleCount < count) ReadWavSamples(count - WavAccessSampleCount);
  // A file that was cut short while playing has fewer frames than it said; it ends there, and
  // only what was handed out counts as played.
  const int frames = std::min(count, WavAccessSampleCount);
  const bool isCutShort = frames < count;

  const bool isMono = FWavUseMonoChanneles;
  const bool is8Bit = WavBitsPerSample == 8;
  // 8-bit samples are unsigned around 128. At gain 2 a sample of 138 becomes 10 * 2 + 128 = 148,
  // while 200 would reach 272 and is held at 255.
  const int silence = is8Bit ? 128 : 0;
  const int lowest = is8Bit ? 0 : -32768;
  const int highest = is8Bit ? 255 : 32767;
  const TZVSoundProcessing processing = SoundProcessing();
  const double gain = processing.VolumeMultiplier;
  const int outChannels = isMono ? 1 : WavChanneles;
  TMemoryStream block;
  TBytes& out = block.Memory();
  out.reserve(static_cast<size_t>(frames) * outChannels * (WavBitsPerSample / 8));
  const auto put = [&](int value) {
    const int sample = std::clamp(value, lowest, highest);
    if (is8Bit) {
      out.push_back(static_cast<uint8_t>(sample));
    } else {
      out.insert(out.end(), {static_cast<uint8_t>(sample), static_cast<uint8_t>(sample >> 8)});
    }
  };
  int peak = 0;
  const uint8_t* frame = WavData.data() + static_cast<size_t>(WavReadSample) * WavSampleSize;
  for (int i = 0; i < frames; ++i, frame += WavSampleSize) {
    int64_t sum = 0;
    for (int channel = 0; channel < WavChanneles; ++channel) {
      int sample = 0;
      if (is8Bit) {
        sample = frame[channel] - silence;
      } else {
        int16_t word = 0;
        std::memcpy(&word, frame + 2 * channel, 2);
        sample = word;
      }
      // Taken before gain, and brought to the 8-bit scale for both widths: a 16-bit sample of
      // 16384 counts as 64.
      peak = std::max(peak, is8Bit ? std::abs(sample) : std::abs(sample) >> 8);
      sum += sample;
      // Gain works about silence, once, and saturates.
      if (!isMono) put(RoundHalfEven(sample * gain) + silence);
    }
    // Gain applies to the sum and the division comes last: channels of 100 and 50 at gain 1.5 give
    // 225, then 112, as the integer division drops the half.
    if (isMono)
      put(static_cast<int>(RoundHalfEven<int64_t>(double(sum) * gain) / WavChanneles) + silence);
  }
  CurSample += frames;
  WavAccessSampleCount -= frames;
  WavReadSample += frames;
  SetLevel(peak + kSilenceLevel);

  const TZVBitsPerSample bits = ConvertBitsPerSample(WavBitsPerSample);
  bool passes = true;
  if (FWavUseOptions) {
    FilterBlock(block, processing, bits, outChannels, WavSamplesPerSec);
    // As with captured blocks, the third silent block in a row is the first one held back.
    passes = SilenceCount < 3;
  }
  if (passes && !out.empty()) {
    if (FWavUseOptions && processing.Pitch != 0) {
      VoiceChange(block, processing.Pitch, bits, outChannels);
    }
    GetAudio(block, TGUID(), outChannels, bits, WavSamplesPerSec);
  }

  if (CurSample >= WavSampleCount || isCutShort) {
    if (!FWavRepeat) {
      CloseWavFile();
      return;
    }
    // The buffer is emptied along with the rewind; frames left in it would otherwise play ahead of
    // the file's start.
    CurSample = 0;
    WavFile->SetPosition(WavFirstSample);
    WavAccessSampleCount = 0;
    WavReadSample = 0;
  }
  // The next block is due when this one has played.
  WavNextTick += int64_t{std::max(count, 1)} * 1000 / std::max(WavSamplesPerSec, 1);
  StartTimer(static_cast<int>(std::clamp<int64_t>(WavNextTick - ZVMGetTickCount(), 1, 1000000)));
}

void TCustomZVMicrophone::CloseWavFile() {
  // A file can be held without being open, when the header was refused. It is then released
  // without the close event; a second call finds neither and returns.
  if (!WavOpen && !WavFile) return;
  const bool wasOpen = WavOpen;
  StopTimer();
  WavFile.reset();
  WavData = TBytes();
  WavOpen = false;
  if (!wasOpen) return;
  SetLevelNoSound();
  OnCloseWavFile(this, CurSample, WavSampleCount);
}

}  // namespace vidpack
