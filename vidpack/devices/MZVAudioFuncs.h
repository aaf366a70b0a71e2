// The routines that every audio part applies to blocks of PCM. A block is a memory stream of whole
// interleaved frames, 8-bit unsigned (silence 128) or 16-bit signed little-endian (silence 0);
// those that change samples work in place and keep the size.
#pragma once

#include <vidpack/foundation/MZVTypeEnums.h>
#include <vidpack/foundation/Mzvformatinfo.h>
#include <vidpack/platform/Export.h>
#include <vidpack/platform/Guarded.h>
#include <vidpack/platform/Streams.h>

namespace vidpack {

// What a player or a microphone does to each block, read whole once a block so that a change never
// lands halfway through one.
struct TZVSoundProcessing {
  bool Mute = false;
  double VolumeMultiplier = 1.0;  // 0.001..9999; only 2.0 and above change the sound
  bool NoiseReduction = false;
  int NoiseReductionLevel = 20;
  int8_t Pitch = 0;  // percent up or down

  // NaN gives 1.0; the rest is clamped into its range.
  static double ClampVolumeMultiplier(double value);
};

// The properties of a TZVSoundProcessing, for the components that own one. Any thread.
class VIDPACK_EXPORT TZVSoundProcessingProperties {
 public:
  explicit TZVSoundProcessingProperties(TZVSoundProcessing initial = {}) : FProcessing(initial) {}

  // The whole family at once, as Assign copies it.
  TZVSoundProcessing SoundProcessing() const { return FProcessing.Get(); }
  void SetSoundProcessing(TZVSoundProcessing value);

  bool Mute() const { return SoundProcessing().Mute; }
  void SetMute(bool value) { Change(&TZVSoundProcessing::Mute, value); }
  double VolumeMultiplier() const { return SoundProcessing().VolumeMultiplier; }
  void SetVolumeMultiplier(double value);
  bool NoiseReduction() const { return SoundProcessing().NoiseReduction; }
  void SetNoiseReduction(bool value) { Change(&TZVSoundProcessing::NoiseReduction, value); }
  int NoiseReductionLevel() const { return SoundProcessing().NoiseReductionLevel; }
  void SetNoiseReductionLevel(int value) {
    Change(&TZVSoundProcessing::NoiseReductionLevel, value);
  }
  int8_t Pitch() const { return SoundProcessing().Pitch; }
  void SetPitch(int8_t value) { Change(&TZVSoundProcessing::Pitch, value); }

 protected:
  ~TZVSoundProcessingProperties() = default;

 private:
  template <class TField>
  void Change(TField TZVSoundProcessing::*field, TField value) {
    FProcessing.With([&](TZVSoundProcessing& processing) { processing.*field = value; });
  }

  TGuarded<TZVSoundProcessing> FProcessing;
};

// The smallest power of two not below `value`, or half of it with `lower`. 1 or less gives 1, or
// 0 with `lower`.
VIDPACK_EXPORT int GetMaxPower2(int value, bool lower);

// Gain; nothing below 2.0, so callers that act above 1.0 leave 1.0 to 2.0 untouched. Clamped.
VIDPACK_EXPORT void MulAmplitude(TMemoryStream& stream, double value, TZVBitsPerSample bits,
                                 int channels = 1);
// True when every magnitude lies within `delta` of the average and that is below `level` (for
// 16-bit both count in steps of 256). False for an empty block.
VIDPACK_EXPORT bool Silence(const TMemoryStream& stream, uint8_t level, uint8_t delta,
                            TZVBitsPerSample bits, int channels = 1);
// Replaces the block by a running mean of `count` magnitudes; the window starts in `previous`,
// or, when that is short or empty, on the block's first sample.
VIDPACK_EXPORT void MovingArerage(TMemoryStream& stream, const TMemoryStream* previous, int count,
                                  TZVBitsPerSample bits, int channels = 1);
// Raises the pitch by `value` percent, or lowers it for a negative value. Channels are not told
// apart: the block is one sequence.
VIDPACK_EXPORT void VoiceChange(TMemoryStream& stream, int value, TZVBitsPerSample bits,
                                int channels = 1);
// A spectral gate on each channel: frequencies whose power lies below a threshold that grows with
// `level` and the rate are removed.
VIDPACK_EXPORT void NoiseReduction(TMemoryStream& stream, TZVBitsPerSample bits, int channels,
                                   int samplesPerSec, int level);
// Turns signed samples into unsigned ones and back, in the first `size` bytes.
VIDPACK_EXPORT void ConvertSignedUnsignedSamples(TMemoryStream& stream, int size,
                                                 TZVBitsPerSample bits);

// Peak magnitudes on the meters' scale, 0..128; add 128 before handing them to a meter. The
// 8-bit scans stop at 127.
VIDPACK_EXPORT int GetSoundLevel_U8(TByteView data);
VIDPACK_EXPORT int GetSoundLevel_S8(TByteView data);
VIDPACK_EXPORT int GetSoundLevel_U16(TByteView data);
VIDPACK_EXPORT int GetSoundLevel_S16(TByteView data);
// The level of a block of either width.
VIDPACK_EXPORT int GetSoundLevel(TByteView data, TZVBitsPerSample bits);

VIDPACK_EXPORT TZVSampleFormat BitsPerSampleToSampleFormat(TZVBitsPerSample bits);
VIDPACK_EXPORT TZVBitsPerSample SampleFormatToBitsPerSample(TZVSampleFormat format);

}  // namespace vidpack
