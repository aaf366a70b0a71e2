// The 44-byte header of RIFF/WAVE PCM files, and whole files written sample by sample.
#pragma once

#include <vidpack/platform/Export.h>
#include <vidpack/platform/Streams.h>

#include <array>
#include <functional>
#include <span>

namespace vidpack {

// Bytes 0 to 35 of the file.
struct VIDPACK_EXPORT TWaveHeader {
  std::array<char, 4> idRiff{};
  uint32_t RiffLen = 0;
  std::array<char, 4> idWave{};
  std::array<char, 4> idFmt{};
  uint32_t InfoLen = 0;
  uint16_t WaveType = 0;
  uint16_t Ch = 0;
  uint32_t Freq = 0;
  uint32_t BytesPerSec = 0;
  uint16_t align = 0;
  uint16_t Bits = 0;
};

// Bytes 36 to 43.
struct VIDPACK_EXPORT TDataHeader {
  std::array<char, 4> idData{};
  uint32_t DataLen = 0;
};

inline constexpr int kWaveHeaderBytes = 44;

// A sample count is a count of frames. Throws "Wrong parameters" for a negative count or a rate
// below 1.
VIDPACK_EXPORT void CreateWaveHeader(int sampleCount, int samplesPerSec, int16_t bitsPerSample,
                                     int16_t channels, TWaveHeader& waveHeader,
                                     TDataHeader& dataHeader);
VIDPACK_EXPORT void WriteWaveHeader(TStream& stream, const TWaveHeader& waveHeader,
                                    const TDataHeader& dataHeader);

// Puts sample `index` of `channel` into the buffer.
using TZVWaveSampleCallback =
    std::function<void(int16_t channel, int index, std::span<uint8_t, 2> buffer)>;
// The header, then each frame, its channels interleaved. Only 8 and 16 bits and one or two
// channels are written; anything else throws "Wrong parameters" before a byte is written.
VIDPACK_EXPORT void SaveSound(TStream& stream, int sampleCount, int samplesPerSec,
                              int16_t bitsPerSample, int16_t channels,
                              const TZVWaveSampleCallback& callback);

// No sound device plays faster; a file that claims more is refused.
inline constexpr int kHighestWaveRate = 384000;

// Leaves the stream at the first sample. A fault throws EZVMediaError: "Wrong idRIFF",
// "Wrong idWAVE", "Wrong idFmt", "Unknown WAV format" (also for a rate above kHighestWaveRate) or
// "Wrong idData" (also when more than 1024 chunks come before the samples). The count is of the
// frames that the file really holds.
VIDPACK_EXPORT void ReadWaveHeader(TStream& stream, int& sampleCount, int& samplesPerSec,
                                   int16_t& bitsPerSample, int16_t& channels);

}  // namespace vidpack
