// The only file that sees FFmpeg's headers. It is compiled once for each set of them
// (FFmpeg.cmake), and to nothing when the set is missing or of a version that we do not know.
#include <vidpack/engines/internal/MZVFFmpegLayout.h>

#if __has_include(<libavformat/version.h>)
#include <libavformat/version.h>
#endif

#if LIBAVFORMAT_VERSION_MAJOR >= 58 && LIBAVFORMAT_VERSION_MAJOR <= 60

#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswresample/version.h>
#include <libswscale/version.h>
}

namespace vidpack {
namespace {

// These checks run for each set of headers, so a number in MZVFFMpegCommon.h that is wrong for one
// version stops the build instead of causing wrong reads later. TAVRational is read and written in
// place inside FFmpeg's structures, time_base for one, so its size and the place of den have to
// match.
static_assert(sizeof(TAVRational) == sizeof(AVRational));
static_assert(offsetof(TAVRational, den) == offsetof(AVRational, den));
// The int{...} turns each enumerator into a number first, as comparing two different enumeration
// types is deprecated.
static_assert(int{avmtVideo} == AVMEDIA_TYPE_VIDEO && int{avmtAudio} == AVMEDIA_TYPE_AUDIO);
// Our enumeration counts up from 0 to 9, so comparing the two ends shows whether a version has put
// another format in between, which would move AV_SAMPLE_FMT_DBLP.
static_assert(int{avsfU8} == AV_SAMPLE_FMT_U8 && int{avsfDBLP} == AV_SAMPLE_FMT_DBLP);
static_assert(kAVErrorEOF == AVERROR_EOF && kAVErrorExit == AVERROR_EXIT);
static_assert(kAVErrorUnauthorized == AVERROR_HTTP_UNAUTHORIZED);
// AVERROR negates the platform's errno values. These hold where EAGAIN is 11 and EINVAL is 22, as
// on Linux; elsewhere the build stops here.
static_assert(kAVErrorAgain == AVERROR(EAGAIN) && kAVErrorInvalid == AVERROR(EINVAL));
static_assert(kAVNoTimestamp == AV_NOPTS_VALUE);
// Layouts are bit masks with one bit for each channel, mono 4 and stereo 3, which is why other
// code counts channels with std::popcount.
static_assert(kAVLayoutMono == AV_CH_LAYOUT_MONO && kAVLayoutStereo == AV_CH_LAYOUT_STEREO);
static_assert(kAVFormatNoTimestamps == AVFMT_NOTIMESTAMPS);
// The container's flag asks for a global header, and the codec's flag below tells an encoder to
// make one. TFFmpegOutput::AddStream turns the first into the second, and the two are different
// bits.
static_assert(kAVFormatNoFile == AVFMT_NOFILE && kAVFormatGlobalHeader == AVFMT_GLOBALHEADER);
static_assert(kAVCodecGlobalHeader == AV_CODEC_FLAG_GLOBAL_HEADER);
// TFFmpegOutput::AddSound decides by this bit whether it may choose the frame size itself.
static_assert(kAVCodecVariableFrameSize == AV_CODEC_CAP_VARIABLE_FRAME_SIZE);
static_assert(kAVCodecDirectRendering == AV_CODEC_CAP_DR1);
// AVFrame's data and linesize have this many entries. The plane arrays given to sws_scale have the
// same length, and the sound planes are copied from data as a whole array.
static_assert(kAVMaxPlanes == AV_NUM_DATA_POINTERS);
// Codec ids are mostly numbered by their position in FFmpeg's enumeration, so an entry added ahead
// of this one would shift it.
static_assert(kAVCodecH264 == AV_CODEC_ID_H264);
static_assert(kAVOpenForWriting == AVIO_FLAG_WRITE);

// clang-format off
#define PLACE(structure, field) \
  TFieldPlace<sizeof(static_cast<structure*>(nullptr)->field)>{offsetof(structure, field)}
// The member of our layout has to carry the name of FFmpeg's field, and the entries below must
// follow the order in which the layout declares them, as C++ demands of designated initializers. A
// nested field such as interrupt_callback.opaque has no such name, so it is written with PLACE and
// a name of its own.
#define FIELD(structure, field) .field = PLACE(structure, field)
// clang-format on

// PLACE takes the size of each field, and many fields are pointers.
// NOLINTBEGIN(bugprone-sizeof-expression)
constexpr TFFmpegLayout kLayout = {
    .Majors = {LIBAVUTIL_VERSION_MAJOR, LIBSWRESAMPLE_VERSION_MAJOR, LIBSWSCALE_VERSION_MAJOR,
               LIBAVCODEC_VERSION_MAJOR, LIBAVFORMAT_VERSION_MAJOR},
    .PacketSize = sizeof(AVPacket),
    .Format = {FIELD(AVFormatContext, iformat), FIELD(AVFormatContext, oformat),
               FIELD(AVFormatContext, pb), FIELD(AVFormatContext, nb_streams),
               FIELD(AVFormatContext, streams),
               .interrupt_callback = PLACE(AVFormatContext, interrupt_callback.callback),
               .interrupt_opaque = PLACE(AVFormatContext, interrupt_callback.opaque)},
    .IO = {FIELD(AVIOContext, bytes_read)},
    .InputFormat = {FIELD(AVInputFormat, name), FIELD(AVInputFormat, flags)},
    .OutputFormat = {FIELD(AVOutputFormat, flags), FIELD(AVOutputFormat, video_codec),
                     FIELD(AVOutputFormat, audio_codec)},
    .Stream = {FIELD(AVStream, index), FIELD(AVStream, id), FIELD(AVStream, time_base),
               FIELD(AVStream, codecpar),
#if LIBAVFORMAT_VERSION_MAJOR == 58
               FIELD(AVStream, codec)
#endif
    },
    .Parameters = {FIELD(AVCodecParameters, codec_type), FIELD(AVCodecParameters, codec_id),
                   FIELD(AVCodecParameters, width), FIELD(AVCodecParameters, height),
                   FIELD(AVCodecParameters, extradata), FIELD(AVCodecParameters, extradata_size)},
    .Codec = {FIELD(AVCodec, type), FIELD(AVCodec, id), FIELD(AVCodec, capabilities),
              FIELD(AVCodec, supported_samplerates), FIELD(AVCodec, sample_fmts),
              FIELD(AVCodec, channel_layouts)},
    .Descriptor = {FIELD(AVCodecDescriptor, long_name)},
    .Context = {FIELD(AVCodecContext, codec_type), FIELD(AVCodecContext, codec_id),
                FIELD(AVCodecContext, flags), FIELD(AVCodecContext, bit_rate),
                FIELD(AVCodecContext, time_base), FIELD(AVCodecContext, width),
                FIELD(AVCodecContext, height), FIELD(AVCodecContext, pix_fmt),
                FIELD(AVCodecContext, gop_size), FIELD(AVCodecContext, max_b_frames),
                FIELD(AVCodecContext, refs), FIELD(AVCodecContext, mb_decision),
                FIELD(AVCodecContext, sample_fmt), FIELD(AVCodecContext, sample_rate),
                FIELD(AVCodecContext, channels), FIELD(AVCodecContext, frame_size),
                FIELD(AVCodecContext, channel_layout), FIELD(AVCodecContext, get_buffer2)},
    .Frame = {FIELD(AVFrame, data), FIELD(AVFrame, linesize), FIELD(AVFrame, extended_data),
              FIELD(AVFrame, buf), FIELD(AVFrame, pts), FIELD(AVFrame, best_effort_timestamp),
              FIELD(AVFrame, format), FIELD(AVFrame, width), FIELD(AVFrame, height),
              FIELD(AVFrame, repeat_pict), FIELD(AVFrame, nb_samples), FIELD(AVFrame, sample_rate),
              FIELD(AVFrame, channels), FIELD(AVFrame, channel_layout)},
    .Packet = {FIELD(AVPacket, data), FIELD(AVPacket, size), FIELD(AVPacket, stream_index),
               FIELD(AVPacket, pts), FIELD(AVPacket, duration)},
};
// NOLINTEND(bugprone-sizeof-expression)

[[maybe_unused]] const bool kRegistered = RegisterFFmpegLayout(kLayout);

}  // namespace
}  // namespace vidpack

#endif
