// Turns our settings into FFmpeg's options and numbers, and finds what an encoder will take in
// place of a value that it lacks. Options and encoders need a loaded FFmpeg.
#pragma once

#include <vidpack/engines/MZVFFMpegCommon.h>
#include <vidpack/foundation/MZVTypeEnums.h>
#include <vidpack/platform/Text.h>

namespace vidpack {

// --- Options for opening a stream. Each is true when FFmpeg stored it.

bool SetDictProperty(AVDictionary*& dict, const std::string& name, const std::string& value);
// Lines of name=value.
bool SetDictProperties(AVDictionary*& dict, const TStrings& lines);
bool SetDictHTTPProxy(AVDictionary*& dict, const std::string& host, int port);
bool SetDictRTSPTransport(AVDictionary*& dict, TZVProtocolsEx transports);
bool SetDictRTSPFlags(AVDictionary*& dict, TZVRTSPFlags flags);
bool SetDictAllowedMediaTypes(AVDictionary*& dict, bool video, bool audio);
bool SetDictMaxDelay(AVDictionary*& dict, int value);
bool SetDictSTimeout(AVDictionary*& dict, int value);
bool SetDictBufferSize(AVDictionary*& dict, int value);
bool SetDictTimeout(AVDictionary*& dict, int value);
bool SetDictThreads(AVDictionary*& dict, int value);
bool SetDictRecvBufferSize(AVDictionary*& dict, int value);
bool SetDictTcpNodelay(AVDictionary*& dict, bool value);
bool SetDictBitrate(AVDictionary*& dict, int value);
bool SetDictBurstBits(AVDictionary*& dict, int value);
bool SetDictPktSize(AVDictionary*& dict, int value);
bool SetDictOverrunNonfatal(AVDictionary*& dict, bool value);
// At least 32.
bool SetDictProbeSize(AVDictionary*& dict, int64_t size);

// --- The same options straight on a format context

bool SetFormatContextRTSPTransport(AVFormatContext* context, TZVProtocol protocol);
bool SetFormatContextRTSPAllowedMediaTypes(AVFormatContext* context, bool video, bool audio);
bool SetFormatContextMaxDelay(AVFormatContext* context, int value);
bool SetFormatContextSTimeout(AVFormatContext* context, int value);
bool SetFormatContextRecvBufferSize(AVFormatContext* context, int value);
bool SetFormatContextTcpNodelay(AVFormatContext* context, bool value);
bool SetFormatContextBufferSize(AVFormatContext* context, int value);
bool SetFormatContextBitrate(AVFormatContext* context, int value);
bool SetFormatContextBurstBits(AVFormatContext* context, int value);
bool SetFormatContextPktSize(AVFormatContext* context, int value);
bool SetFormatContextOverrunNonfatal(AVFormatContext* context, bool value);
bool SetFormatContextTimeout(AVFormatContext* context, int value);
bool SetFormatContextThreads(AVFormatContext* context, int value);

// --- Formats

constexpr TAVSampleFormat GetFFmpegSampleFormat(TZVBitsPerSample bits) {
  return bits == zvbps16 ? avsfS16 : avsfU8;
}
constexpr TAVSampleFormat GetFFmpegSampleFormat(TZVSampleFormat format) {
  return static_cast<TAVSampleFormat>(format);
}
// False for 8-bit and planar formats.
bool ConvertFFmpegSampleFormat(TAVSampleFormat format, TZVSampleFormat& sampleFormat);
// Mono for less than one channel, 7.1 for more than eight.
uint64_t ChannelsToChannelLayout(int channels);
// Bytes. Throws EZVMediaError for a format above avsfDBLP.
int GetFFmpegSampleSize(TAVSampleFormat format);
constexpr int GetFlagFilter(TZVFFMpegFilter filter) {
  return filter == zvffNone ? 0 : 1 << (filter - 1);
}

// --- What an encoder takes. Of two values that are equally good, the first listed wins.

// 1 for 8 bits to 5 for doubles, planar or not.
int SampleFormatRank(TAVSampleFormat format);
bool CheckSampleFormat(const AVCodec* codec, TAVSampleFormat format);
TAVSampleFormat GetBestSampleFormat(const AVCodec* codec);
TAVSampleFormat GetSimilarSampleFormat(const AVCodec* codec, TAVSampleFormat format);

bool CheckChannelLayout(const AVCodec* codec, uint64_t layout);
uint64_t GetBestChannelLayout(const AVCodec* codec);
uint64_t GetSimilarChannelLayout(const AVCodec* codec, uint64_t layout);

// Empty when the encoder publishes none.
std::vector<int> GetSampleRates(const AVCodec* codec);
bool CheckSampleRate(const AVCodec* codec, int rate);
int GetBestSampleRate(const AVCodec* codec);
int GetSimilarSampleRate(const AVCodec* codec, int rate);

bool CheckBitrate(const AVCodec* codec, int bitrate);
int GetSimilarBitrate(const AVCodec* codec, int bitrate);

// Whether there is an encoder; false without FFmpeg.
bool IsFFmpegCodecAvailable(int codecId);
bool IsCodecAvailable(TZVAudioCodec codec);
bool IsCodecAvailable(TZVVideoCodec codec);

}  // namespace vidpack
