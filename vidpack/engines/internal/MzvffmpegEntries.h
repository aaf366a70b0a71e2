// FFmpeg's entry points as variables of the same names: av::av_read_frame(context, packet). They
// are set once IsSupportedFFmpeg has answered true; an optional one may stay null.
#pragma once

#include <vidpack/platform/Export.h>

#include <vidpack/engines/MZVFFMpegCommon.h>

#include <cstdarg>
#include <cstddef>
#include <string>

// In the order of look-up: the library, whether it is needed, the name and the type. Those that the
// library does not call itself are TUntyped; a host casts them.
// clang-format off
#define VIDPACK_FFMPEG_ENTRIES(X) \
  X(Codec, Optional, avcodec_register_all, void()) \
  X(Codec, Required, avcodec_find_decoder, const AVCodec*(int)) \
  X(Codec, Optional, avcodec_find_decoder_by_name, const AVCodec*(const char*)) \
  X(Codec, Optional, avcodec_open, TUntyped) \
  X(Codec, Optional, avcodec_open2, int(AVCodecContext*, const AVCodec*, AVDictionary**)) \
  X(Codec, Optional, avcodec_encode_video, TUntyped) \
  X(Codec, Optional, avcodec_encode_video2, int(AVCodecContext*, AVPacket*, const AVFrame*, int*)) \
  X(Codec, OrUtil, avcodec_alloc_frame, AVFrame*()) \
  X(Codec, OrUtil, av_frame_free, void(AVFrame**)) \
  X(Codec, OrUtil, av_frame_is_writable, int(AVFrame*)) \
  X(Codec, OrUtil, av_frame_make_writable, int(AVFrame*)) \
  X(Codec, OrUtil, av_frame_get_buffer, int(AVFrame*, int)) \
  X(Codec, OrUtil, av_dict_copy, int(AVDictionary**, const AVDictionary*, int)) \
  X(Codec, OrUtil, av_dict_free, void(AVDictionary**)) \
  X(Codec, OrUtil, avcodec_free_frame, void(AVFrame**)) \
  X(Codec, Optional, avcodec_encode_audio, TUntyped) \
  X(Codec, Optional, avcodec_encode_audio2, int(AVCodecContext*, AVPacket*, const AVFrame*, int*)) \
  X(Codec, Optional, avcodec_decode_audio3, TUntyped) \
  X(Codec, Optional, avcodec_decode_audio4, int(AVCodecContext*, AVFrame*, int*, const AVPacket*)) \
  X(Codec, Optional, avcodec_send_frame, int(AVCodecContext*, const AVFrame*)) \
  X(Codec, Optional, avcodec_receive_packet, int(AVCodecContext*, AVPacket*)) \
  X(Codec, Optional, av_free_packet, void(AVPacket*)) \
  X(Codec, Required, avcodec_close, int(AVCodecContext*)) \
  X(Codec, Optional, avcodec_parameters_from_context, \
    int(AVCodecParameters*, const AVCodecContext*)) \
  X(Codec, Optional, avcodec_parameters_to_context, \
    int(AVCodecContext*, const AVCodecParameters*)) \
  X(Codec, Required, av_init_packet, void(AVPacket*)) \
  X(Codec, Optional, av_packet_unref, void(AVPacket*)) \
  X(Codec, OrUtil, av_samples_alloc, TUntyped) \
  X(Codec, OrUtil, av_sample_fmt_is_planar, int(TAVSampleFormat)) \
  X(Codec, OrUtil, av_get_bytes_per_sample, int(TAVSampleFormat)) \
  X(Codec, OrUtil, av_get_channel_layout_nb_channels, int(uint64_t)) \
  X(Codec, OrUtil, av_samples_get_buffer_size, int(int*, int, int, TAVSampleFormat, int)) \
  X(Codec, Optional, avcodec_default_release_buffer, TUntyped) \
  X(Codec, Optional, avcodec_default_get_buffer, TUntyped) \
  X(Codec, Optional, avcodec_default_get_buffer2, int(AVCodecContext*, AVFrame*, int)) \
  X(Codec, Optional, avcodec_align_dimensions2, void(AVCodecContext*, int*, int*, int*)) \
  X(Codec, Required, avcodec_find_encoder, const AVCodec*(int)) \
  X(Codec, Optional, avcodec_find_encoder_by_name, const AVCodec*(const char*)) \
  X(Codec, Optional, check_sample_fmt, TUntyped) \
  X(Codec, Optional, avcodec_alloc_context3, AVCodecContext*(const AVCodec*)) \
  X(Codec, Optional, avcodec_free_context, void(AVCodecContext**)) \
  X(Codec, Optional, avcodec_alloc_context, TUntyped) \
  X(Codec, Optional, avpicture_fill, TUntyped) \
  X(Util, Optional, av_image_fill_arrays, TUntyped) \
  X(Codec, Required, avcodec_get_type, TAVMediaType(int)) \
  X(Codec, Optional, av_codec_next, const AVCodec*(const AVCodec*)) \
  X(Codec, Optional, av_codec_iterate, const AVCodec*(void**)) \
  X(Codec, Required, avcodec_get_name, const char*(int)) \
  X(Codec, Required, avcodec_is_open, int(AVCodecContext*)) \
  X(Codec, Required, av_codec_is_encoder, int(const AVCodec*)) \
  X(Codec, Required, av_codec_is_decoder, int(const AVCodec*)) \
  X(Codec, Optional, avcodec_descriptor_get, const AVCodecDescriptor*(int)) \
  X(Util, Optional, av_image_alloc, TUntyped) \
  X(Codec, Required, avcodec_flush_buffers, void(AVCodecContext*)) \
  X(Codec, Optional, avcodec_decode_video2, int(AVCodecContext*, AVFrame*, int*, const AVPacket*)) \
  X(Codec, Optional, avcodec_send_packet, int(AVCodecContext*, const AVPacket*)) \
  X(Codec, Optional, avcodec_receive_frame, int(AVCodecContext*, AVFrame*)) \
  X(Codec, Optional, avcodec_fill_audio_frame, TUntyped) \
  X(Codec, Required, av_packet_rescale_ts, void(AVPacket*, TAVRational, TAVRational)) \
  X(Codec, Optional, av_audio_convert_alloc, TUntyped) \
  X(Codec, Optional, av_audio_convert_free, TUntyped) \
  X(Codec, Optional, av_audio_convert, TUntyped) \
  X(Codec, Optional, av_lockmgr_register, int(int (*)(void**, int))) \
  X(Format, Optional, av_register_all, void()) \
  X(Format, Optional, avformat_network_init, int()) \
  X(Format, Optional, avformat_network_deinit, int()) \
  X(Format, Optional, avformat_open_input, \
    int(AVFormatContext**, const char*, const void*, AVDictionary**)) \
  X(Format, Optional, av_open_input_file, TUntyped) \
  X(Format, Optional, avformat_find_stream_info, int(AVFormatContext*, AVDictionary**)) \
  X(Format, Optional, av_find_stream_info, TUntyped) \
  X(Format, Optional, avformat_close_input, void(AVFormatContext**)) \
  X(Format, Optional, av_find_best_stream, TUntyped) \
  X(Format, Required, avio_open, int(AVIOContext**, const char*, int)) \
  X(Format, Optional, avio_open2, TUntyped) \
  X(Format, Optional, av_dump_format, void(AVFormatContext*, int, const char*, int)) \
  X(Format, Required, av_guess_format, \
    const AVOutputFormat*(const char*, const char*, const char*)) \
  X(Format, Required, avformat_new_stream, AVStream*(AVFormatContext*, const AVCodec*)) \
  X(Format, Required, avformat_write_header, int(AVFormatContext*, AVDictionary**)) \
  X(Format, Required, av_write_frame, int(AVFormatContext*, AVPacket*)) \
  X(Format, Required, av_interleaved_write_frame, int(AVFormatContext*, AVPacket*)) \
  X(Format, Required, av_write_uncoded_frame, TUntyped) \
  X(Format, Required, av_interleaved_write_uncoded_frame, TUntyped) \
  X(Format, Required, av_write_uncoded_frame_query, TUntyped) \
  X(Format, Required, av_write_trailer, int(AVFormatContext*)) \
  X(Format, Required, avio_close, int(AVIOContext*)) \
  X(Format, Required, avformat_free_context, void(AVFormatContext*)) \
  X(Format, Required, av_guess_codec, TUntyped) \
  X(Format, Required, av_get_output_timestamp, TUntyped) \
  X(Format, Required, avformat_alloc_context, AVFormatContext*()) \
  X(Format, Required, avformat_alloc_output_context2, \
    int(AVFormatContext**, const AVOutputFormat*, const char*, const char*)) \
  X(Format, Required, av_read_frame, int(AVFormatContext*, AVPacket*)) \
  X(Format, Required, av_seek_frame, int(AVFormatContext*, int, int64_t, int)) \
  X(Format, OrUtil, av_gettime, int64_t()) \
  X(Util, Required, av_log_set_callback, void(TAVLogCallback)) \
  X(Util, Required, av_strerror, int(int, char*, size_t)) \
  X(Util, Required, av_dict_set, int(AVDictionary**, const char*, const char*, int)) \
  X(Util, Required, av_opt_set, int(void*, const char*, const char*, int)) \
  X(Util, Required, av_opt_set_int, int(void*, const char*, int64_t, int)) \
  X(Util, Required, av_opt_set_sample_fmt, int(void*, const char*, TAVSampleFormat, int)) \
  X(Util, Required, av_opt_set_channel_layout, int(void*, const char*, int64_t, int)) \
  X(Util, Required, av_opt_set_video_rate, TUntyped) \
  X(Util, Optional, av_opt_get_int, int(void*, const char*, int, int64_t*)) \
  X(Util, Optional, av_frame_alloc, AVFrame*()) \
  X(Util, Required, av_freep, void(void*)) \
  X(Util, Required, av_rescale_q, int64_t(int64_t, TAVRational, TAVRational)) \
  X(Util, Required, av_rescale_rnd, int64_t(int64_t, int64_t, int64_t, int)) \
  X(Util, Required, av_compare_ts, int(int64_t, TAVRational, int64_t, TAVRational)) \
  X(Util, Required, av_malloc, void*(size_t)) \
  X(Util, Required, av_realloc, void*(void*, size_t)) \
  X(Util, Required, av_free, void(void*)) \
  X(Util, Optional, av_image_fill_linesizes, int(int*, int, int)) \
  X(Util, Optional, av_image_fill_pointers, int(uint8_t**, int, int, uint8_t*, const int*)) \
  /* its size is an int before libavutil 57, passed in the same register */ \
  X(Util, Optional, av_buffer_create, \
    AVBufferRef*(uint8_t*, size_t, void (*)(void*, uint8_t*), void*, int)) \
  X(Scale, Required, sws_getContext, \
    SwsContext*(int, int, int, int, int, int, int, void*, void*, const double*)) \
  X(Scale, Required, sws_getCachedContext, \
    SwsContext*(SwsContext*, int, int, int, int, int, int, int, void*, void*, const double*)) \
  X(Scale, Required, sws_freeContext, void(SwsContext*)) \
  X(Scale, Required, sws_scale, \
    int(SwsContext*, const uint8_t* const*, const int*, int, int, uint8_t* const*, const int*)) \
  X(Resample, Required, swr_alloc, SwrContext*()) \
  X(Resample, Required, swr_init, int(SwrContext*)) \
  X(Resample, Required, swr_is_initialized, int(SwrContext*)) \
  X(Resample, Required, swr_alloc_set_opts, TUntyped) \
  X(Resample, Required, swr_free, void(SwrContext**)) \
  X(Resample, Required, swr_close, void(SwrContext*)) \
  X(Resample, Required, swr_convert, \
    int(SwrContext*, uint8_t* const*, int, const uint8_t* const*, int)) \
  X(Resample, Optional, swr_get_out_samples, int(SwrContext*, int)) \
  X(Resample, Required, swr_inject_silence, int(SwrContext*, int)) \
  X(Resample, Required, swr_drop_output, int(SwrContext*, int)) \
  X(Resample, Required, swr_get_delay, int64_t(SwrContext*, int64_t)) \
  X(Resample, Required, swresample_version, unsigned()) \
  X(Resample, Required, swresample_configuration, const char*()) \
  X(Resample, Required, swresample_license, const char*())
// clang-format on

namespace vidpack::av {

using TUntyped = void();
using TAVLogCallback = void (*)(void* context, int level, const char* format, va_list arguments);
// The table writes plain function types, such as int(AVCodecContext*), and this alias adds the
// pointer, since a variable can hold the address of a function but not a function. So
// TEntry<int(AVCodecContext*)> is int (*)(AVCodecContext*). The parentheses of a function type
// also keep its commas from splitting the macro's arguments. TEntry<TUntyped> is void (*)(), which
// compiles when called with no arguments but says nothing of the real signature: cast it to the
// exact type of the loaded FFmpeg before the call, as calling through a wrong type is undefined.
template <class TFunction>
using TEntry = TFunction*;

// Takes the name and the type from a row and drops the library and the need, so words such as
// Codec or OrUtil need no declaration here. The row X(Codec, Required, avcodec_close,
// int(AVCodecContext*)) becomes extern TEntry<int(AVCodecContext*)> avcodec_close. The extern
// makes this a declaration only: the variables must be defined in exactly one source file, with
// the same types, and whoever includes this header then shares them.
#define VIDPACK_DECLARE(library, need, name, type) VIDPACK_INTERNAL extern TEntry<type> name;
VIDPACK_FFMPEG_ENTRIES(VIDPACK_DECLARE)
#undef VIDPACK_DECLARE

// --- What FFmpeg has only in its headers

inline constexpr TAVRational AV_TIME_BASE_Q = {1, 1000000};

// 0 for a zero denominator.
constexpr double av_q2d(TAVRational value) {
  // The cast comes before the division, or two integers would be divided: {1, 25} gives 0.04,
  // where 1 / 25 would give 0. {30000, 1001} gives about 29.97. FFmpeg's own av_q2d has no test
  // for a zero denominator and yields an infinity or a NaN, so code carried over from it may
  // expect those. Here an unset {0, 0} gives 0, which a caller must test for before it divides by
  // the result, as when it turns a frame rate into a duration. The test also lets such a value
  // stand in a constant expression, where a division by zero does not compile.
  return value.den == 0 ? 0 : static_cast<double>(value.num) / value.den;
}

// "NOPTS" for kAVNoTimestamp.
VIDPACK_INTERNAL std::string av_ts2str(int64_t timestamp);
// Seconds, to six digits.
VIDPACK_INTERNAL std::string av_ts2timestr(int64_t timestamp, TAVRational timeBase);
// In FFmpeg's headers this name, like av_ts2str, av_ts2timestr and AV_TIME_BASE_Q, is a macro. A
// namespace does not hold macros back, so those headers must not come before this one in the same
// unit, or the preprocessor would rewrite these declarations. The result is a string of its own
// and not a pointer into a shared buffer, so two calls in one expression do not disturb each
// other. For a printf-style call take c_str() within the same statement, because the temporary
// string ends with it.
VIDPACK_INTERNAL std::string av_err2str(int error);

// The same into the caller's buffer, which they give back. A timestamp needs 32 bytes.
VIDPACK_INTERNAL char* av_ts_make_string(char* buffer, int64_t timestamp);
// There is no size to check against, so the 32 bytes are the caller's duty. The time base says how
// many seconds one tick lasts: with {1, 90000}, a timestamp of 45000 stands for 0.5 seconds. It
// goes by value here, while FFmpeg's function of this name takes a pointer, so a call copied from
// FFmpeg code must lose its ampersand. As the result is the buffer itself, two timestamps printed
// by one statement need two buffers, or both arguments would show the same text.
VIDPACK_INTERNAL char* av_ts_make_time_string(char* buffer, int64_t timestamp,
                                              TAVRational timeBase);
// Unlike the two timestamp calls it is told the size, as the length of an error's text varies.
// Pass the capacity of the whole array: sizeof works on the array itself, but on a pointer it
// gives only the pointer's size. FFmpeg's own macro sets aside 64 bytes for such a text. The
// result is the caller's buffer again, so it can stand directly as an argument, it lasts only as
// long as that buffer, and there is nothing to free. `error` is the negative result as FFmpeg
// returned it, with its sign kept.
VIDPACK_INTERNAL char* av_make_error_string(char* buffer, size_t size, int error);

}  // namespace vidpack::av
