// FFmpeg moves the fields of its structures with every major version, and which version is
// installed is known only at run time. A layout says where one version keeps the fields that we
// use. The compiler fills it in from that version's own headers.
#pragma once

#include <vidpack/engines/MZVFFMpegCommon.h>

#include <cstddef>

namespace vidpack {

// Where a field lies, as the headers have it.
template <size_t kSize>
struct TFieldPlace {
  size_t Offset;
};

template <class TStructure, class TValue>
class TField {
 public:
  // For a field that the version lacks.
  constexpr TField() = default;
  // A field whose size has changed does not compile.
  // The size of the field itself, which is often a pointer.
  constexpr TField(TFieldPlace<sizeof(TValue)> place)  // NOLINT(bugprone-sizeof-expression)
      : FOffset(place.Offset) {}

  TValue& operator()(TStructure* structure) const {
    return *reinterpret_cast<TValue*>(reinterpret_cast<char*>(structure) + FOffset);
  }
  const TValue& operator()(const TStructure* structure) const {
    return (*this)(const_cast<TStructure*>(structure));
  }

 private:
  size_t FOffset = 0;
};

struct TFFmpegLayout {
  // The major versions that belong together.
  struct TMajors {
    int Util, Resample, Scale, Codec, Format;
  } Majors;
  size_t PacketSize;

  struct {
    TField<AVFormatContext, const AVInputFormat*> iformat;
    TField<AVFormatContext, const AVOutputFormat*> oformat;
    TField<AVFormatContext, AVIOContext*> pb;
    TField<AVFormatContext, int> nb_streams;
    TField<AVFormatContext, AVStream**> streams;
    TField<AVFormatContext, int (*)(void*)> interrupt_callback;
    TField<AVFormatContext, void*> interrupt_opaque;
  } Format;
  struct {
    TField<AVIOContext, int64_t> bytes_read;
  } IO;
  struct {
    TField<AVInputFormat, const char*> name;
    TField<AVInputFormat, int> flags;
  } InputFormat;
  struct {
    TField<AVOutputFormat, int> flags, video_codec, audio_codec;
  } OutputFormat;
  struct {
    TField<AVStream, int> index, id;
    TField<AVStream, TAVRational> time_base;
    TField<AVStream, AVCodecParameters*> codecpar;
    TField<AVStream, AVCodecContext*> codec;  // up to zvffmpeg_Ver4
  } Stream;
  struct {
    TField<AVCodecParameters, TAVMediaType> codec_type;
    TField<AVCodecParameters, int> codec_id;
    TField<AVCodecParameters, int> width;
    TField<AVCodecParameters, int> height;
    TField<AVCodecParameters, uint8_t*> extradata;
    TField<AVCodecParameters, int> extradata_size;
  } Parameters;
  struct {
    TField<AVCodec, TAVMediaType> type;
    TField<AVCodec, int> id, capabilities;
    TField<AVCodec, const int*> supported_samplerates;
    TField<AVCodec, const TAVSampleFormat*> sample_fmts;
    TField<AVCodec, const uint64_t*> channel_layouts;
  } Codec;
  struct {
    TField<AVCodecDescriptor, const char*> long_name;
  } Descriptor;
  struct {
    TField<AVCodecContext, TAVMediaType> codec_type;
    TField<AVCodecContext, int> codec_id, flags;
    TField<AVCodecContext, int64_t> bit_rate;
    TField<AVCodecContext, TAVRational> time_base;
    TField<AVCodecContext, int> width, height, pix_fmt, gop_size, max_b_frames, refs, mb_decision;
    TField<AVCodecContext, TAVSampleFormat> sample_fmt;
    TField<AVCodecContext, int> sample_rate, channels, frame_size;
    TField<AVCodecContext, uint64_t> channel_layout;
    TField<AVCodecContext, int (*)(AVCodecContext*, AVFrame*, int)> get_buffer2;
  } Context;
  struct {
    TField<AVFrame, uint8_t* [kAVMaxPlanes]> data;
    TField<AVFrame, int[kAVMaxPlanes]> linesize;
    TField<AVFrame, uint8_t**> extended_data;
    TField<AVFrame, AVBufferRef* [kAVMaxPlanes]> buf;
    TField<AVFrame, int64_t> pts, best_effort_timestamp;
    TField<AVFrame, int> format, width, height, repeat_pict, nb_samples, sample_rate, channels;
    TField<AVFrame, uint64_t> channel_layout;
  } Frame;
  struct {
    TField<AVPacket, uint8_t*> data;
    TField<AVPacket, int> size, stream_index;
    TField<AVPacket, int64_t> pts, duration;
  } Packet;
};

// While the library is being loaded: each compiled layout announces itself. Always true.
bool RegisterFFmpegLayout(const TFFmpegLayout& layout);

// That of the loaded FFmpeg; only after IsSupportedFFmpeg has answered true.
const TFFmpegLayout& FFmpegLayout();

}  // namespace vidpack
