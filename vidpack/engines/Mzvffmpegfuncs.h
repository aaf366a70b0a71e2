// Turns our settings into FFmpeg's options and numbers, and finds what an encoder will take in
// place of a value that it lacks. Options and encoders need a loaded FFmpeg.
#pragma once

#include <vidpack/engines/MZVFFMpegCommon.h>
#include <vidpack/foundation/MZVTypeEnums.h>
#include <vidpack/platform/Export.h>
#include <vidpack/platform/Text.h>

namespace vidpack {

// --- Options for opening a stream. Each is true when FFmpeg stored it.

VIDPACK_EXPORT bool SetDictProperty(AVDictionary*& dict, const std::string& name,
                                    const std::string& value);
// Lines of name=value.
VIDPACK_EXPORT bool SetDictProperties(AVDictionary*& dict, const TStrings& lines);
VIDPACK_EXPORT bool SetDictHTTPProxy(AVDictionary*& dict, const std::string& host, int port);
VIDPACK_EXPORT bool SetDictRTSPTransport(AVDictionary*& dict, TZVProtocolsEx transports);
VIDPACK_EXPORT bool SetDictRTSPFlags(AVDictionary*& dict, TZVRTSPFlags flags);
VIDPACK_EXPORT bool SetDictAllowedMediaTypes(AVDictionary*& dict, bool video, bool audio);
VIDPACK_EXPORT bool SetDictMaxDelay(AVDictionary*& dict, int value);
VIDPACK_EXPORT bool SetDictSTimeout(AVDictionary*& dict, int value);
VIDPACK_EXPORT bool SetDictBufferSize(AVDictionary*& dict, int value);
VIDPACK_EXPORT bool SetDictTimeout(AVDictionary*& dict, int value);
VIDPACK_EXPORT bool SetDictThreads(AVDictionary*& dict, int value);
VIDPACK_EXPORT bool SetDictRecvBufferSize(AVDictionary*& dict, int value);
VIDPACK_EXPORT bool SetDictTcpNodelay(AVDictionary*& dict, bool value);
VIDPACK_EXPORT bool SetDictBitrate(AVDictionary*& dict, int value);
VIDPACK_EXPORT bool SetDictBurstBits(AVDictionary*& dict, int value);
VIDPACK_EXPORT bool SetDictPktSize(AVDictionary*& dict, int value);
VIDPACK_EXPORT bool SetDictOverrunNonfatal(AVDictionary*& dict, bool value);
// At least 32.
VIDPACK_EXPORT bool SetDictProbeSize(AVDictionary*& dict, int64_t size);

// --- The same options straight on a format context

VIDPACK_EXPORT bool SetFormatContextRTSPTransport(AVFormatContext* context, TZVProtocol protocol);
VIDPACK_EXPORT bool SetFormatContextRTSPAllowedMediaTypes(AVFormatContext* context, bool video,
                                                          bool audio);
VIDPACK_EXPORT bool SetFormatContextMaxDelay(AVFormatContext* context, int value);
VIDPACK_EXPORT bool SetFormatContextSTimeout(AVFormatContext* context, int value);
VIDPACK_EXPORT bool SetFormatContextRecvBufferSize(AVFormatContext* context, int value);
VIDPACK_EXPORT bool SetFormatContextTcpNodelay(AVFormatContext* context, bool value);
VIDPACK_EXPORT bool SetFormatContextBufferSize(AVFormatContext* context, int value);
VIDPACK_EXPORT bool SetFormatContextBitrate(AVFormatContext* context, int value);
VIDPACK_EXPORT bool SetFormatContextBurstBits(AVFormatContext* context, int value);
VIDPACK_EXPORT bool SetFormatContextPktSize(AVFormatContext* context, int value);
VIDPACK_EXPORT bool SetFormatContextOverrunNonfatal(AVFormatContext* context, bool value);
VIDPACK_EXPORT bool SetFormatContextTimeout(AVFormatContext* context, int value);
VIDPACK_EXPORT bool SetFormatContextThreads(AVFormatContext* context, int value);

// --- Formats

constexpr TAVSampleFormat GetFFmpegSampleFormat(TZVBitsPerSample bits) {
  return bits == zvbps16 ? avsfS16 : avsfU8;
}
constexpr TAVSampleFormat GetFFmpegSampleFormat(TZVSampleFormat format) {
  return static_cast<TAVSampleFormat>(format);
}
// False for 8-bit and planar formats.
VIDPACK_EXPORT bool ConvertFFmpegSampleFormat(TAVSampleFormat format,
                                              TZVSampleFormat& sampleFormat);
// Mono for less than one channel, 7.1 for more than eight.
VIDPACK_EXPORT uint64_t ChannelsToChannelLayout(int channels);
// Bytes. Throws EZVMediaError for a format above avsfDBLP.
VIDPACK_EXPORT int GetFFmpegSampleSize(TAVSampleFormat format);
constexpr int GetFlagFilter(TZVFFMpegFilter filter) {
  return filter == zvffNone ? 0 : 1 << (filter - 1);
}

// --- What an encoder takes. Of two values that are equally good, the first listed wins.

// 1 for 8 bits to 5 for doubles, planar or not.
VIDPACK_EXPORT int SampleFormatRank(TAVSampleFormat format);
VIDPACK_EXPORT bool CheckSampleFormat(const AVCodec* codec, TAVSampleFormat format);
VIDPACK_EXPORT TAVSampleFormat GetBestSampleFormat(const AVCodec* codec);
VIDPACK_EXPORT TAVSampleFormat GetSimilarSampleFormat(const AVCodec* codec, TAVSampleFormat format);

VIDPACK_EXPORT bool CheckChannelLayout(const AVCodec* codec, uint64_t layout);
VIDPACK_EXPORT uint64_t GetBestChannelLayout(const AVCodec* codec);
VIDPACK_EXPORT uint64_t GetSimilarChannelLayout(const AVCodec* codec, uint64_t layout);

// Empty when the encoder publishes none.
VIDPACK_EXPORT std::vector<int> GetSampleRates(const AVCodec* codec);
VIDPACK_EXPORT bool CheckSampleRate(const AVCodec* codec, int rate);
VIDPACK_EXPORT int GetBestSampleRate(const AVCodec* codec);
VIDPACK_EXPORT int GetSimilarSampleRate(const AVCodec* codec, int rate);

VIDPACK_EXPORT bool CheckBitrate(const AVCodec* codec, int bitrate);
VIDPACK_EXPORT int GetSimilarBitrate(const AVCodec* codec, int bitrate);

// Whether there is an encoder; false without FFmpeg.
VIDPACK_EXPORT bool IsFFmpegCodecAvailable(int codecId);
VIDPACK_EXPORT bool IsCodecAvailable(TZVAudioCodec codec);
VIDPACK_EXPORT bool IsCodecAvailable(TZVVideoCodec codec);

}  // namespace vidpack
