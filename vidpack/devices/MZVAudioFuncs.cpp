/*
 * Changes and measures blocks of PCM held in memory streams. Small helpers hide the difference
 * between 8-bit samples centred on 128 and signed 16-bit ones, and clamp whatever is written back.
 * The pitch change and the noise gate share one path: samples become numbers from -1 to 1, go
 * through the thread's TFourier, are edited as a spectrum and are transformed back. Prepare has to
 * come before each block, since it sizes and clears the work array that Transform uses.
 */
#include <vidpack/devices/MZVAudioFuncs.h>
#include <vidpack/platform/internal/Math.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <numbers>
#include <vector>

namespace vidpack {

// NaN needs its own test: it compares false with both bounds, so std::clamp would hand it back
// unchanged.
double TZVSoundProcessing::ClampVolumeMultiplier(double value) {
  return std::isnan(value) ? 1.0 : std::clamp(value, 0.001, 9999.0);
}

void TZVSoundProcessingProperties::SetSoundProcessing(TZVSoundProcessing value) {
  value.VolumeMultiplier = TZVSoundProcessing::ClampVolumeMultiplier(value.VolumeMultiplier);
  FProcessing.Set(value);
}

void TZVSoundProcessingProperties::SetVolumeMultiplier(double value) {
  Change(&TZVSoundProcessing::VolumeMultiplier, TZVSoundProcessing::ClampVolumeMultiplier(value));
}
namespace {

using TComplex = std::complex<double>;

// Samples as they are in memory, and as numbers from -1 to 1.
int SampleCount(const TMemoryStream& stream, TZVBitsPerSample bits) {
  const auto size = static_cast<int64_t>(stream.Memory().size());
  return static_cast<int>(bits == zvbps16 ? size / 2 : size);
}

int ReadSample(const TBytes& bytes, int index, TZVBitsPerSample bits) {
  if (bits == zvbps8) return bytes[index];
  int16_t value = 0;
  // Copied rather than read through an int16_t pointer, which could break the alignment and
  // aliasing rules.
  std::memcpy(&value, bytes.data() + 2 * static_cast<size_t>(index), 2);
  return value;
}

void WriteSample(TBytes& bytes, int index, TZVBitsPerSample bits, int value) {
  if (bits == zvbps8) {
    bytes[index] = static_cast<uint8_t>(std::clamp(value, 0, 255));
    return;
  }
  // Clamped before narrowing: 40000 is stored as 32767, where a bare cast would wrap it to -25536.
  const auto sample = static_cast<int16_t>(std::clamp(value, -32768, 32767));
  std::memcpy(bytes.data() + 2 * static_cast<size_t>(index), &sample, 2);
}

// abs() in int, so that -32768 has one.
int Magnitude(int sample, TZVBitsPerSample bits) {
  return bits == zvbps8 ? std::abs(sample - 128) : std::abs(sample);
}

double Normalise(int sample, TZVBitsPerSample bits) {
  return bits == zvbps8 ? (sample - 128) / 128.0 : sample / 32768.0;
}

int Denormalise(double value, TZVBitsPerSample bits) {
  return bits == zvbps8 ? std::clamp(RoundHalfEven(value * 128 + 128), 0, 255)
                        : std::clamp(RoundHalfEven(value * 32768), -32768, 32767);
}

// A radix-2 transform whose twiddles and work array stay with the thread for the next block of
// the same length.
class TFourier {
 public:
  // Sized to the power of two at or above `count`, zero-filled.
  std::vector<TComplex>& Prepare(int count) {
    const int size = std::max(GetMaxPower2(count, false), 1);
    if (size != static_cast<int>(FTwiddles.size()) * 2 || FReversed.size() != size_t(size)) {
      FTwiddles.resize(size / 2);
      for (int k = 0; k < size / 2; ++k) {
        FTwiddles[k] = std::polar(1.0, -2 * std::numbers::pi * k / size);
      }
      FReversed.assign(size, 0);
      // Counts j upwards with its bits mirrored, so the carry starts at the top bit and runs down.
      // For a size of 8, i = 1, 2, 3 gives j = 4, 2, 6.
      for (int i = 1, j = 0; i < size; ++i) {
        int bit = size >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        FReversed[i] = j;
      }
    }
    FWork.assign(size, TComplex());
    return FWork;
  }

  void Transform(bool inverse) {
    const int size = static_cast<int>(FWork.size());
    for (int i = 0; i < size; ++i) {
      // The comparison swaps each pair once; without it the second visit would undo the first.
      if (i < FReversed[i]) std::swap(FWork[i], FWork[FReversed[i]]);
    }
    for (int length = 2; length <= size; length <<= 1) {
      const int step = size / length;
      for (int start = 0; start < size; start += length) {
        for (int k = 0; k < length / 2; ++k) {
          // A stage of `length` points uses every step-th entry of the full table: at size 8, the
          // stage of length 4 takes entries 0 and 2. Conjugating them lets the same table serve
          // the inverse.
          const TComplex twiddle = inverse ? std::conj(FTwiddles[k * step]) : FTwiddles[k * step];
          const TComplex odd = FWork[start + k + length / 2] * twiddle;
          FWork[start + k + length / 2] = FWork[start + k] - odd;
          FWork[start + k] += odd;
        }
      }
    }
    if (inverse) {
      for (TComplex& value : FWork) value /= size;
    }
  }

 private:
  std::vector<TComplex> FTwiddles;
  std::vector<int> FReversed;
  std::vector<TComplex> FWork;
};

// One instance per thread, so no lock is needed. Callers on the same thread share its work array,
// so what Prepare returns holds a block only until the next Prepare there.
TFourier& ThreadFourier() {
  thread_local TFourier fourier;
  return fourier;
}

}  // namespace

int GetMaxPower2(int value, bool lower) {
  // 5 gives 8, or 4 with `lower`; 8 gives 8, or again 4. Growth stops at 2^30, since another
  // doubling would overflow int, so a larger value gets a power below itself.
  int power = 1;
  while (power < value && power < (1 << 30)) power <<= 1;
  return lower ? power / 2 : power;
}

void MulAmplitude(TMemoryStream& stream, double value, TZVBitsPerSample bits, int /*channels*/) {
  if (!(value >= 2.0)) return;
  TBytes& bytes = stream.Memory();
  const int count = SampleCount(stream, bits);
  const int silence = bits == zvbps8 ? 128 : 0;
  for (int i = 0; i < count; ++i) {
    // Scales the distance from silence, not the raw byte: at a gain of 2, an 8-bit 100 is -28,
    // becomes -56 and is stored as 72.
    const int sample = ReadSample(bytes, i, bits) - silence;
    WriteSample(bytes, i, bits, RoundHalfEven(value * sample) + silence);
  }
}

// Takes the mean magnitude in one pass, then looks for a sample that strays from it in a second. A
// `level` of 0 skips the loudness test and leaves the evenness test. In 16 bits, level 10 and
// delta 2 ask for an average below 2560 and magnitudes within 512 of it.
bool Silence(const TMemoryStream& stream, uint8_t level, uint8_t delta, TZVBitsPerSample bits,
             int /*channels*/) {
  const int count = SampleCount(stream, bits);
  if (count == 0) return false;
  const TBytes& bytes = stream.Memory();
  const int scale = bits == zvbps16 ? 256 : 1;
  int64_t sum = 0;
  for (int i = 0; i < count; ++i) sum += Magnitude(ReadSample(bytes, i, bits), bits);
  const int64_t average = sum / count;
  if (level > 0 && average >= int64_t{level} * scale) return false;
  const int64_t spread = int64_t{delta} * scale;
  for (int i = 0; i < count; ++i) {
    const int magnitude = Magnitude(ReadSample(bytes, i, bits), bits);
    if (magnitude < average - spread || magnitude > average + spread) return false;
  }
  return true;
}

void MovingArerage(TMemoryStream& stream, const TMemoryStream* previous, int count,
                   TZVBitsPerSample bits, int /*channels*/) {
  const int samples = SampleCount(stream, bits);
  if (count < 2 || samples == 0) return;
  const TBytes& bytes = stream.Memory();
  const bool hasPrevious = previous && previous->Size() > 0;
  const int previousSamples = hasPrevious ? SampleCount(*previous, bits) : 0;
  // Before the block: the tail of the previous one, or the block's first sample.
  const auto magnitudeAt = [&](int index) {
    if (index >= 0) return Magnitude(ReadSample(bytes, index, bits), bits);
    if (previousSamples + index >= 0) {
      return Magnitude(ReadSample(previous->Memory(), previousSamples + index, bits), bits);
    }
    return Magnitude(ReadSample(bytes, 0, bits), bits);
  };

  TBytes result(bytes.size());
  int64_t sum = 0;
  // Fills the window that ends at sample 0: a count of 4 adds indexes -3 to 0. With 100 samples in
  // the previous block, -3 reads its sample 97.
  for (int i = -count + 1; i <= 0; ++i) sum += magnitudeAt(i);
  const int64_t first = sum / count;
  WriteSample(result, 0, bits,
              bits == zvbps8 ? static_cast<int>(std::min<int64_t>(first + 128, 255))
                             : static_cast<int>(std::min<int64_t>(first, 32767)));
  for (int l = 1; l < samples; ++l) {
    const int written = ReadSample(result, l - 1, bits);
    const int64_t before = bits == zvbps8 ? std::abs(written - 128) : written;
    const int sign = bits == zvbps16 && ReadSample(bytes, l, bits) < 0 ? -1 : 1;
    const int64_t value = (before * count + magnitudeAt(l) - magnitudeAt(l - count)) * sign / count;
    WriteSample(result, l, bits,
                bits == zvbps8 ? static_cast<int>(std::clamp<int64_t>(value + 128, 0, 255))
                               : static_cast<int>(std::clamp<int64_t>(value, 0, 32767)));
  }
  stream.Memory() = std::move(result);
}

void VoiceChange(TMemoryStream& stream, int value, TZVBitsPerSample bits, int /*channels*/) {
  const int samples = SampleCount(stream, bits);
  if (value == 0 || samples == 0) return;
  TBytes& bytes = stream.Memory();
  TFourier& fourier = ThreadFourier();
  std::vector<TComplex>& work = fourier.Prepare(samples);
  for (int i = 0; i < samples; ++i) work[i] = Normalise(ReadSample(bytes, i, bits), bits);
  fourier.Transform(false);

  const int size = static_cast<int>(work.size());
  const std::vector<TComplex> spectrum = work;
  // Lowering keeps each bin at a tenth, to be overwritten where a moved bin lands; raising starts
  // from the DC bin alone.
  if (value < 0) {
    for (TComplex& bin : work) bin /= 10;
  } else {
    std::ranges::fill(work, TComplex());
    work[0] = spectrum[0];
  }
  const double half = size / 2.0;
  const int shift = std::abs(value);
  const auto mirror = [size](int bin) { return (size - bin) % size; };
  for (int i = 1; i <= size / 2; ++i) {
    // This is i / (1 + shift / 100), rounded. With a shift of 100 and 16 bins, i = 4 gives 2:
    // raising copies bin 2 to bin 4 and doubles its frequency, lowering moves bin 4 to bin 2 and
    // halves it. Where lowering sends several bins to one place, the last one stays.
    const int from =
        std::clamp(RoundHalfEven(half * (i / (half + half / 100 * shift))), 0, size - 1);
    if (value > 0) {
      work[i] = spectrum[from];
      work[mirror(i)] = spectrum[mirror(from)];
    } else {
      work[from] = spectrum[i];
      work[mirror(from)] = spectrum[mirror(i)];
    }
  }
  fourier.Transform(true);
  for (int i = 0; i < samples; ++i) WriteSample(bytes, i, bits, Denormalise(work[i].real(), bits));
}

void NoiseReduction(TMemoryStream& stream, TZVBitsPerSample bits, int channels, int samplesPerSec,
                    int level) {
  if (stream.Memory().empty() || channels < 1 || (bits != zvbps8 && bits != zvbps16)) return;
  const int perChannel = SampleCount(stream, bits) / channels;
  if (perChannel == 0) return;
  // An amplitude, squared below because std::norm returns the squared magnitude. Level 20 at 8000
  // samples a second gives 0.2, so bins with a power under 0.04 are cleared.
  const double limit = double(level) * samplesPerSec / 800000;
  const double threshold = limit * limit;
  TBytes& bytes = stream.Memory();
  TFourier& fourier = ThreadFourier();
  for (int channel = 0; channel < channels; ++channel) {
    std::vector<TComplex>& work = fourier.Prepare(perChannel);
    for (int j = 0; j < perChannel; ++j) {
      work[j] = Normalise(ReadSample(bytes, channel + j * channels, bits), bits);
    }
    fourier.Transform(false);
    for (TComplex& bin : work) {
      if (std::norm(bin) < threshold) bin = 0;
    }
    fourier.Transform(true);
    for (int j = 0; j < perChannel; ++j) {
      WriteSample(bytes, channel + j * channels, bits, Denormalise(work[j].real(), bits));
    }
  }
}

void ConvertSignedUnsignedSamples(TMemoryStream& stream, int size, TZVBitsPerSample bits) {
  TBytes& bytes = stream.Memory();
  const size_t count = std::min<size_t>(std::max(size, 0), bytes.size());
  if (bits == zvbps8) {
    for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(bytes[i] - 128);
    return;
  }
  // In little-endian samples the odd bytes hold the sign bit; flipping it moves the value by 32768
  // in either direction.
  for (size_t i = 1; i < count; i += 2) bytes[i] = static_cast<uint8_t>(bytes[i] ^ 0x80);
}

int GetSoundLevel_U8(TByteView data) {
  int peak = 0;
  for (const uint8_t byte : data) {
    peak = std::max(peak, std::abs(int{byte} - 128));
    if (peak == 127) break;
  }
  return peak;
}

int GetSoundLevel_S8(TByteView data) {
  int peak = 0;
  for (const uint8_t byte : data) {
    peak = std::max(peak, std::abs(int{static_cast<int8_t>(byte)}));
    if (peak == 127) break;
  }
  return peak;
}

namespace {

// kBias is the value of silence in TSample. The peak keeps its full width until the final shift
// brings it to the 8-bit scale: -32768 gives 128, and a peak under 256 gives 0.
template <class TSample, int kBias>
int Level16(TByteView data) {
  int peak = 0;
  for (size_t i = 0; i + 1 < data.size(); i += 2) {
    TSample sample = 0;
    std::memcpy(&sample, data.data() + i, 2);
    peak = std::max(peak, std::abs(int{sample} - kBias));
  }
  return peak >> 8;
}

}  // namespace

int GetSoundLevel_U16(TByteView data) { return Level16<uint16_t, 32768>(data); }
int GetSoundLevel_S16(TByteView data) { return Level16<int16_t, 0>(data); }

int GetSoundLevel(TByteView data, TZVBitsPerSample bits) {
  return bits == zvbps16 ? GetSoundLevel_S16(data) : GetSoundLevel_U8(data);
}

TZVSampleFormat BitsPerSampleToSampleFormat(TZVBitsPerSample bits) {
  return bits == zvbps16 ? zvsf16 : zvsf8;
}

TZVBitsPerSample SampleFormatToBitsPerSample(TZVSampleFormat format) {
  return format == zvsf16 ? zvbps16 : zvbps8;
}

}  // namespace vidpack
