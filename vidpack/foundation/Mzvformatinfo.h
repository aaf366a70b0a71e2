// Names, file extensions and numbers of the format enumerations.
#pragma once

#include <vidpack/foundation/MZVTypeEnums.h>
#include <vidpack/platform/Export.h>

#include <string>

namespace vidpack {

// "?" for the default codec and for a value out of range. Extensions have no dot, and a blank
// between them.
VIDPACK_EXPORT std::string GetVideoCodecName(TZVVideoCodec codec);
VIDPACK_EXPORT std::string GetVideoCodecFileExts(TZVVideoCodec codec);
VIDPACK_EXPORT std::string GetAudioCodecName(TZVAudioCodec codec);
VIDPACK_EXPORT std::string GetAudioCodecFileExt(TZVAudioCodec codec);
VIDPACK_EXPORT std::string GetSampleFormatName(TZVSampleFormat format);

VIDPACK_EXPORT int GetBitsPerSample(TZVSampleFormat format);
constexpr int GetBitsPerSample(TZVBitsPerSample bits) { return bits == zvbps16 ? 16 : 8; }
constexpr TZVBitsPerSample ConvertBitsPerSample(int bits) { return bits > 8 ? zvbps16 : zvbps8; }

VIDPACK_EXPORT int GetSamplesPerSec(TZVSamplesPerSec rate);
// A rate that is not listed gives the lowest when it is below that, and otherwise the highest.
VIDPACK_EXPORT TZVSamplesPerSec ConvertSamplesPerSec(int rate);

// 0 x 0 for zvDefault.
VIDPACK_EXPORT void GetSizeFromResolution(TZVVideoResolution resolution, int& width, int& height);

// How many milliseconds `size` bytes of PCM last; 0 without a rate or a channel.
VIDPACK_EXPORT int64_t GetTrackMSec(uint32_t size, int samplesPerSec, TZVBitsPerSample bits,
                                    int channels);
VIDPACK_EXPORT int64_t GetTrackMSec(uint32_t size, int samplesPerSec, TZVSampleFormat format,
                                    int channels);

}  // namespace vidpack
