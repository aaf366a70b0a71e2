// Everything that differs between versions of FFmpeg: its numbers, the fields of its structures
// and the calls that code and decode. All but the numbers need a loaded FFmpeg.
#pragma once

#include <vidpack/platform/Export.h>

#include <vidpack/engines/Mzvffmpeg.h>
#include <vidpack/engines/internal/MZVFFmpegLayout.h>
#include <vidpack/foundation/MZVType.h>

#include <functional>
#include <memory>

namespace vidpack {

// --- Numbers, for the family in zvFFMPEG

constexpr int GetAV_PIX_FMT_NONE() { return -1; }
constexpr int GetAV_PIX_FMT_YUV420P() { return 0; }
constexpr int GetAV_PIX_FMT_YUVJ420P() { return 12; }
inline int GetAV_PIX_FMT_BGRA() { return zvFFMPEG <= zvffmpeg_Ver3 ? 30 : 28; }

VIDPACK_INTERNAL int GetFFmpegVideoCodecID(TZVVideoCodec codec);
// `format` counts only for zvacWAV.
VIDPACK_INTERNAL int GetFFmpegAudioCodecID(TZVAudioCodec codec, TZVSampleFormat format = zvsf8);

// --- Fields, to read and to write: Fields(frame).pts(frame), or shorter VIDPACK_AV(frame, pts)

inline const auto& Fields(const AVFormatContext*) { return FFmpegLayout().Format; }
inline const auto& Fields(const AVIOContext*) { return FFmpegLayout().IO; }
inline const auto& Fields(const AVInputFormat*) { return FFmpegLayout().InputFormat; }
inline const auto& Fields(const AVOutputFormat*) { return FFmpegLayout().OutputFormat; }
inline const auto& Fields(const AVStream*) { return FFmpegLayout().Stream; }
inline const auto& Fields(const AVCodecParameters*) { return FFmpegLayout().Parameters; }
inline const auto& Fields(const AVCodec*) { return FFmpegLayout().Codec; }
inline const auto& Fields(const AVCodecDescriptor*) { return FFmpegLayout().Descriptor; }
inline const auto& Fields(const AVCodecContext*) { return FFmpegLayout().Context; }
inline const auto& Fields(const AVFrame*) { return FFmpegLayout().Frame; }
inline const auto& Fields(const AVPacket*) { return FFmpegLayout().Packet; }

// structure->field
#define VIDPACK_AV(structure, field) ::vidpack::Fields(structure).field(structure)

// --- Owners

struct VIDPACK_INTERNAL TAVDeleter {
  void operator()(AVFrame* frame) const;
  void operator()(AVPacket* packet) const;
  void operator()(SwrContext* resampler) const;
  void operator()(SwsContext* scaler) const;
};
template <class T>
using TAVOwner = std::unique_ptr<T, TAVDeleter>;

// Null when memory is short.
VIDPACK_INTERNAL TAVOwner<AVFrame> AllocFrame();
VIDPACK_INTERNAL TAVOwner<AVPacket> AllocPacket();
VIDPACK_INTERNAL void UnrefPacket(AVPacket* packet);

// --- Pictures

// A video decoder that can take its pictures from the caller takes them from the pixel pool; before
// the decoder opens.
void UsePooledPictures(AVCodecContext* context, const AVCodec* codec);

// --- Streams

// Lets `choose` pick among the streams of one type; the first without a handler. Null for none.
VIDPACK_INTERNAL AVStream* GetFormatContextMediaStream(AVFormatContext* context, TAVMediaType type,
                                                       TObject* sender,
                                                       const TZVGetMediaStreamIndexEvent& choose);

// The decoder or the encoder of one stream. It must go before the stream's format context does.
class VIDPACK_INTERNAL TStreamCodec {
 public:
  TStreamCodec(AVStream* stream, const AVCodec* codec);
  ~TStreamCodec();
  TStreamCodec(const TStreamCodec&) = delete;
  TStreamCodec& operator=(const TStreamCodec&) = delete;

  // By `name` when FFmpeg knows it, and else by the stream's codec. Null when there is none.
  static std::unique_ptr<TStreamCodec> FindDecoder(AVStream* stream, const std::string& name);

  AVStream* Stream() const { return FStream; }
  const AVCodec* Codec() const { return FCodec; }
  // Null when memory is short.
  AVCodecContext* Context() const { return FContext; }

  // These give FFmpeg's result: negative for a failure. With `maxPixels`, the decoder refuses a
  // picture that claims more before it allocates anything for it.
  int OpenDecoder(int64_t maxPixels = 0);
  int OpenEncoder();

  // Calls `take` for each frame that comes out, until it answers false. Without a packet it drains
  // the decoder. False when the decoder refused the packet.
  bool Decode(const AVPacket* packet, AVFrame* frame, const std::function<bool()>& take);

  // Calls `take` for each packet that comes out. Without a frame it drains the encoder.
  int Encode(const AVFrame* frame, AVPacket* packet, const std::function<void()>& take);

  // Before zvffmpeg_Ver5 the stream owns the context, and one call does the work of send and
  // receive.
  static bool UsesOlderCalls() { return zvFFMPEG <= zvffmpeg_Ver4; }

 private:
  bool IsVideo() const { return VIDPACK_AV(FCodec, type) == avmtVideo; }

  AVStream* FStream;
  const AVCodec* FCodec;
  AVCodecContext* FContext;
};

}  // namespace vidpack
