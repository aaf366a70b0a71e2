// What all versions of FFmpeg share, so that code can call it without its headers. The structures
// stay opaque; MZVFFmpegSW.h reaches their fields.
#pragma once

#include <vidpack/platform/Export.h>

#include <cstdint>

struct AVBufferRef;
struct AVCodec;
struct AVCodecContext;
struct AVCodecDescriptor;
struct AVCodecParameters;
struct AVDictionary;
struct AVFormatContext;
struct AVFrame;
struct AVIOContext;
struct AVInputFormat;
struct AVOutputFormat;
struct AVPacket;
struct AVStream;
struct SwrContext;
struct SwsContext;

namespace vidpack {

// The versions that lay their structures out alike. 3 is libavformat 57, 4 is 58, 5 is 59, 6 is 60.
enum TZVVER_FFMPEG : uint8_t {
  zvffmpeg_Ver1,
  zvffmpeg_Ver2,
  zvffmpeg_Ver3,
  zvffmpeg_Ver4,
  zvffmpeg_Ver5,
  zvffmpeg_Ver6
};

struct VIDPACK_EXPORT TAVRational {
  int num = 0;
  int den = 0;
};

enum TAVMediaType : int { avmtVideo, avmtAudio };

// The ...P formats keep each channel in a plane of its own.
enum TAVSampleFormat : int {
  avsfU8,
  avsfS16,
  avsfS32,
  avsfFLT,
  avsfDBL,
  avsfU8P,
  avsfS16P,
  avsfS32P,
  avsfFLTP,
  avsfDBLP
};

inline constexpr int kAVErrorEOF = static_cast<int>(0xDFB9B0BB);
inline constexpr int kAVErrorExit = static_cast<int>(0xABB6A7BB);  // a call was interrupted
inline constexpr int kAVErrorUnauthorized = static_cast<int>(0xCECFCB08);
inline constexpr int kAVErrorAgain = -11;
inline constexpr int kAVErrorInvalid = -22;
inline constexpr int kAVErrorInvalidData = static_cast<int>(0xBEBBB1B7);

inline constexpr int64_t kAVNoTimestamp = INT64_MIN;
inline constexpr int kAVCodecNone = 0;
inline constexpr int kAVCodecH264 = 27;
inline constexpr int kAVMaxPlanes = 8;
inline constexpr uint64_t kAVLayoutMono = 4;
inline constexpr uint64_t kAVLayoutStereo = 3;

inline constexpr int kAVFormatNoFile = 1;
inline constexpr int kAVFormatNoTimestamps = 0x80;
inline constexpr int kAVFormatGlobalHeader = 0x40;
inline constexpr int kAVCodecGlobalHeader = 0x400000;
inline constexpr int kAVCodecVariableFrameSize = 0x10000;
inline constexpr int kAVCodecDirectRendering = 2;  // the decoder takes its frames from get_buffer2
inline constexpr int kAVOpenForWriting = 2;

}  // namespace vidpack
