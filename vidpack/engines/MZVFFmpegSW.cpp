/*
 * Lets the engines use several FFmpeg generations through one set of calls. Tables map the codec
 * enums to the ids of the loaded version, small owners release FFmpeg's objects, and TStreamCodec
 * ties a stream to a codec and its context. A codec is found or constructed, then opened, then fed
 * through Decode or Encode, which hide whether the library works by send and receive or by the
 * older single calls.
 */
#include <vidpack/engines/internal/MZVFFmpegSW.h>
#include <vidpack/engines/internal/MzvffmpegEntries.h>

#include <algorithm>
#include <cstdlib>

namespace vidpack {
namespace {

struct TCodecIds {
  int UpToVer2, Ver3, FromVer4;

  // Picks the column for the loaded library. H.264, written Moved(27), is {28, 28, 27}: version 3
  // gives 28, version 4 and later 27.
  int Current() const {
    if (zvFFMPEG == zvffmpeg_Ver3) return Ver3;
    return zvFFMPEG < zvffmpeg_Ver3 ? UpToVer2 : FromVer4;
  }
};

constexpr TCodecIds Always(int id) { return {id, id, id}; }
// FFmpeg 4 took one entry out of each list, which moved those after it.
constexpr TCodecIds Moved(int id) { return {id + 1, id + 1, id}; }

constexpr TCodecIds kVideoIds[] = {
    Always(kAVCodecNone),
    Always(1),                // MPEG-1
    Always(2),                // MPEG-2
    Moved(12),                // MPEG-4
    Moved(19),                // H.263+
    Moved(27),                // H.264
    Moved(7),                 // MJPEG
    Moved(17),                // WMV 1
    Moved(18),                // WMV 2
    Moved(21),                // FLV 1
    Moved(5),                 // RV 1
    Moved(6),                 // RV 2
    {kAVCodecNone, 174, 173}  // HEVC
};
// The enum value is the index into the table, so a new codec needs its row at the same position.
// This checks the length, not the order.
static_assert(std::size(kVideoIds) == zvvcHEVC + 1);

constexpr TCodecIds kAudioIds[] = {
    Always(kAVCodecNone),
    Always(65544),               // PCM, 32 bits
    Always(86016),               // MP2
    Always(86017),               // MP3
    Always(86019),               // AC-3
    Always(86021),               // Vorbis
    Always(86028),               // FLAC
    {0x4F505553, 86077, 86076},  // Opus
    Always(86023),               // WMA 1
    Always(86024),               // WMA 2
    Always(86018),               // AAC
    Always(77824),               // RealAudio 1
    Moved(86068),                // G.723.1
    Moved(86051),                // Speex
    Always(86041),               // WavPack
    Always(86032),               // ALAC
    Always(73728),               // AMR
};
static_assert(std::size(kAudioIds) == zvacAMR + 1);

constexpr int kPcm8Id = 65541;
constexpr int kPcm16Id = 65536;

}  // namespace

int GetFFmpegVideoCodecID(TZVVideoCodec codec) {
  return codec < std::size(kVideoIds) ? kVideoIds[codec].Current() : kAVCodecNone;
}

// WAV at 8 or 16 bits is answered before the table is read, because a row holds one id per version
// and cannot tell sample formats apart.
int GetFFmpegAudioCodecID(TZVAudioCodec codec, TZVSampleFormat format) {
  if (codec == zvacWAV && format == zvsf8) return kPcm8Id;
  if (codec == zvacWAV && format == zvsf16) return kPcm16Id;
  return codec < std::size(kAudioIds) ? kAudioIds[codec].Current() : kAVCodecNone;
}

void TAVDeleter::operator()(AVFrame* frame) const { av::av_frame_free(&frame); }
void TAVDeleter::operator()(SwrContext* resampler) const { av::swr_free(&resampler); }
void TAVDeleter::operator()(SwsContext* scaler) const { av::sws_freeContext(scaler); }

void TAVDeleter::operator()(AVPacket* packet) const {
  // The references go first, while the structure that names them still exists; the structure
  // itself came from calloc in AllocPacket, hence free.
  UnrefPacket(packet);
  std::free(packet);
}

TAVOwner<AVFrame> AllocFrame() { return TAVOwner<AVFrame>(av::avcodec_alloc_frame()); }

TAVOwner<AVPacket> AllocPacket() {
  // The size comes from the layout at run time. Zeroing matters because av_init_packet leaves data
  // and size untouched, and the deleter will unreference the packet even if it was never filled.
  TAVOwner<AVPacket> packet(static_cast<AVPacket*>(std::calloc(1, FFmpegLayout().PacketSize)));
  if (packet) av::av_init_packet(packet.get());
  return packet;
}

void UnrefPacket(AVPacket* packet) { av::av_packet_unref(packet); }

AVStream* GetFormatContextMediaStream(AVFormatContext* context, TAVMediaType type, TObject* sender,
                                      const TZVGetMediaStreamIndexEvent& choose) {
  std::vector<AVStream*> streams;
  for (int i = 0; i < VIDPACK_AV(context, nb_streams); ++i) {
    AVStream* stream = VIDPACK_AV(context, streams)[i];
    if (VIDPACK_AV(VIDPACK_AV(stream, codecpar), codec_type) == type) streams.push_back(stream);
  }
  const int count = static_cast<int>(streams.size());
  int choice = 0;
  // The handler is asked even when there are no streams. Its choice counts only streams of the
  // wanted type, not the container's own indexes, and is clamped: with 3 streams, 7 becomes 2. The
  // count is tested before clamping, since an upper bound of -1 would be invalid.
  choose(sender, count, choice);
  return count == 0 ? nullptr : streams[std::clamp(choice, 0, count - 1)];
}

// With the older calls the context belongs to the stream and is only borrowed; otherwise it is
// allocated here and may be null. The destructor follows the same split: it closes a borrowed
// context but frees its own.
TStreamCodec::TStreamCodec(AVStream* stream, const AVCodec* codec)
    : FStream(stream),
      FCodec(codec),
      FContext(UsesOlderCalls() ? VIDPACK_AV(stream, codec) : av::avcodec_alloc_context3(codec)) {}

TStreamCodec::~TStreamCodec() {
  if (UsesOlderCalls()) {
    av::avcodec_close(FContext);
  } else {
    av::avcodec_free_context(&FContext);
  }
}

std::unique_ptr<TStreamCodec> TStreamCodec::FindDecoder(AVStream* stream, const std::string& name) {
  const AVCodec* codec = name.empty() ? nullptr : av::avcodec_find_decoder_by_name(name.c_str());
  // Also reached when a decoder was named but the library does not have it, so an unknown name
  // falls back to the stream's default.
  if (!codec) codec = av::avcodec_find_decoder(VIDPACK_AV(VIDPACK_AV(stream, codecpar), codec_id));
  return codec ? std::make_unique<TStreamCodec>(stream, codec) : nullptr;
}

int TStreamCodec::OpenDecoder(int64_t maxPixels) {
  if (!FContext) return kAVErrorInvalid;
  const int result = av::avcodec_parameters_to_context(FContext, VIDPACK_AV(FStream, codecpar));
  if (result < 0) return result;
  if (maxPixels > 0 && av::av_opt_set_int(FContext, "max_pixels", maxPixels, 0) < 0)
    return kAVErrorInvalid;
  // Has to follow the parameter copy, which writes the stream's id, and precede avcodec_open2,
  // which refuses a context whose id differs from the codec's.
  VIDPACK_AV(FContext, codec_id) = VIDPACK_AV(FCodec, id);  // a decoder chosen by name may differ
  UsePooledPictures(FContext, FCodec);
  return av::avcodec_open2(FContext, FCodec, nullptr);
}

int TStreamCodec::OpenEncoder() {
  const int result = av::avcodec_open2(FContext, FCodec, nullptr);
  if (result < 0) return result;
  // Copied after opening, because the encoder fills in fields such as its extradata only then.
  return av::avcodec_parameters_from_context(VIDPACK_AV(FStream, codecpar), FContext);
}

// A null packet drains the frames the decoder still holds. Each frame is passed to take in the
// same AVFrame, which the next round overwrites, so take must use or copy it before returning;
// false from take ends the loop.
bool TStreamCodec::Decode(const AVPacket* packet, AVFrame* frame,
                          const std::function<bool()>& take) {
  if (!UsesOlderCalls()) {
    const int sent = av::avcodec_send_packet(FContext, packet);
    // A damaged packet, as a lossy network gives, is dropped as the older calls drop it.
    if (sent < 0 && sent != kAVErrorInvalidData) return false;
    while (av::avcodec_receive_frame(FContext, frame) >= 0 && take()) {
    }
    return true;
  }
  const auto decode = IsVideo() ? av::avcodec_decode_video2 : av::avcodec_decode_audio4;
  // The older calls take no null packet: draining is asked for with one that has no data, repeated
  // until no frame comes out. With a real packet the loop ends after one call.
  const TAVOwner<AVPacket> empty = packet ? nullptr : AllocPacket();
  if (!packet && !empty) return false;
  int hasFrame = 0;
  while (decode(FContext, frame, &hasFrame, packet ? packet : empty.get()) >= 0 && hasFrame) {
    if (!take() || packet) break;
  }
  return true;
}

int TStreamCodec::Encode(const AVFrame* frame, AVPacket* packet,
                         const std::function<void()>& take) {
  int result = 0;
  if (!UsesOlderCalls()) {
    result = av::avcodec_send_frame(FContext, frame);
    if (result < 0) return result;
    while ((result = av::avcodec_receive_packet(FContext, packet)) >= 0) take();
    // Running out of packets is the normal end of the loop: the encoder wants another frame, or a
    // null frame has drained it. Both count as success, and other errors go to the caller.
    return result == kAVErrorAgain || result == kAVErrorEOF ? 0 : result;
  }
  const auto encode = IsVideo() ? av::avcodec_encode_video2 : av::avcodec_encode_audio2;
  int hasPacket = 0;
  while ((result = encode(FContext, packet, frame, &hasPacket)) >= 0 && hasPacket) {
    take();
    // One frame gets one call; only a null frame, which drains the encoder, goes round again.
    if (frame) break;
  }
  return result;
}

}  // namespace vidpack
