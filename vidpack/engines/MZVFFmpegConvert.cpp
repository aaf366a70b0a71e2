/*
 * Converts pictures and sound between formats through libswscale and libswresample, and allocates
 * the frames that hold them. TScaler and TResampler each keep one context along with the pair of
 * formats it was made for, so a run of equal conversions sets up once and a change of format
 * rebuilds it. A conversion is valid only after Prepare has returned true: TScaler calls it
 * itself, while users of TResampler call it before MostOutput and Convert.
 */
#include <vidpack/engines/Mzvffmpegfuncs.h>
#include <vidpack/engines/internal/MZVFFmpegConvert.h>
#include <vidpack/engines/internal/MzvffmpegEntries.h>

#include <cstring>

namespace vidpack {
namespace {

constexpr int kRowAlignment = 32;
// FFmpeg's fastest routines work on groups of pixels, and skip a last one that does not fit the
// row.
constexpr int kPixelGroup = 8;

// Sets one end of the resampler, "in" or "out", by option names such as in_sample_rate. A layout
// whose bits do not match the channel count is passed as 0, which leaves the count to decide:
// layout 3 has two bits, so it stands for 2 channels but is dropped for 6.
bool SetSide(SwrContext* context, const std::string& side, const TSoundFormat& format) {
  const int64_t layout = std::popcount(format.Layout) == format.Channels ? format.Layout : 0;
  const auto name = [&](const char* option) { return side + option; };
  return av::av_opt_set_int(context, name("_channel_count").c_str(), format.Channels, 0) == 0 &&
         av::av_opt_set_int(context, name("_sample_rate").c_str(), format.SampleRate, 0) == 0 &&
         av::av_opt_set_sample_fmt(context, name("_sample_fmt").c_str(), format.SampleFormat, 0) ==
             0 &&
         av::av_opt_set_channel_layout(context, name("_channel_layout").c_str(), layout, 0) == 0;
}

}  // namespace

TPictureFormat TPictureFormat::Of(const AVFrame* frame) {
  return {VIDPACK_AV(frame, width), VIDPACK_AV(frame, height), VIDPACK_AV(frame, format)};
}

TSoundFormat TSoundFormat::Of(const AVFrame* frame) {
  return {static_cast<TAVSampleFormat>(VIDPACK_AV(frame, format)), VIDPACK_AV(frame, sample_rate),
          VIDPACK_AV(frame, channels), VIDPACK_AV(frame, channel_layout)};
}

TSoundFormat TSoundFormat::Of(const AVCodecContext* context) {
  return {VIDPACK_AV(context, sample_fmt), VIDPACK_AV(context, sample_rate),
          VIDPACK_AV(context, channels), VIDPACK_AV(context, channel_layout)};
}

bool TSoundFormat::IsPlanar() const { return av::av_sample_fmt_is_planar(SampleFormat); }

// The distance in bytes from one sample to the next within a plane. Stereo in avsfS16 gives 2 * 2
// = 4, in avsfS16P only 2.
int TSoundFormat::BytesPerStep() const {
  return av::av_get_bytes_per_sample(SampleFormat) * (IsPlanar() ? 1 : Channels);
}

// The fields come first because av_frame_get_buffer sizes the planes by them. The frame must not
// have buffers yet.
bool AllocBuffers(AVFrame* frame, const TPictureFormat& format) {
  VIDPACK_AV(frame, format) = format.PixelFormat;
  VIDPACK_AV(frame, width) = format.Width;
  VIDPACK_AV(frame, height) = format.Height;
  return av::av_frame_get_buffer(frame, kRowAlignment) >= 0;
}

// The channel count is not set: FFmpeg takes it from the layout, so a fresh frame with a layout of
// 0 gets no buffers.
bool AllocBuffers(AVFrame* frame, const TSoundFormat& format, int sampleCount) {
  VIDPACK_AV(frame, format) = format.SampleFormat;
  VIDPACK_AV(frame, sample_rate) = format.SampleRate;
  VIDPACK_AV(frame, channel_layout) = format.Layout;
  VIDPACK_AV(frame, nb_samples) = sampleCount;
  return av::av_frame_get_buffer(frame, 0) >= 0;
}

TAVOwner<AVFrame> AllocFrame(const TPictureFormat& format) {
  TAVOwner<AVFrame> frame = AllocFrame();
  return frame && AllocBuffers(frame.get(), format) ? std::move(frame) : nullptr;
}

TAVOwner<AVFrame> AllocFrame(const TSoundFormat& format, int sampleCount) {
  TAVOwner<AVFrame> frame = AllocFrame();
  return frame && AllocBuffers(frame.get(), format, sampleCount) ? std::move(frame) : nullptr;
}

bool TScaler::Prepare(const TPictureFormat& from, const TPictureFormat& to) {
  if (FContext && from == FFrom && to == FTo) return true;
  FFrom = from;
  FTo = to;
  // The padded frame has the size of the old target.
  FPadded.reset();
  FContext.reset(av::sws_getContext(from.Width, from.Height, from.PixelFormat, to.Width, to.Height,
                                    to.PixelFormat, GetFlagFilter(FFilter), nullptr, nullptr,
                                    nullptr));
  return FContext != nullptr;
}

bool TScaler::ToBitmap(const AVFrame* source, int width, int height, TZVMBitmap& target) {
  return ToBitmap(VIDPACK_AV(source, data), VIDPACK_AV(source, linesize),
                  TPictureFormat::Of(source), width, height, target);
}

bool TScaler::ToBitmap(const TZVMBitmap& source, int width, int height, TZVMBitmap& target) {
  const uint8_t* const planes[kAVMaxPlanes] = {
      reinterpret_cast<const uint8_t*>(source.ConstData().data())};
  const int strides[kAVMaxPlanes] = {source.BytesPerLine()};
  return ToBitmap(planes, strides, {source.Width(), source.Height(), GetAV_PIX_FMT_BGRA()}, width,
                  height, target);
}

bool TScaler::ToBitmap(const uint8_t* const* sourcePlanes, const int* sourceStrides,
                       const TPictureFormat& from, int width, int height, TZVMBitmap& target) {
  if (!TZVMBitmap::IsValidSize(width, height) ||
      !Prepare(from, {width, height, GetAV_PIX_FMT_BGRA()})) {
    return false;
  }
  const auto scale = [&](uint8_t* pixels, int stride) {
    uint8_t* const planes[kAVMaxPlanes] = {pixels};
    const int strides[kAVMaxPlanes] = {stride};
    return av::sws_scale(FContext.get(), sourcePlanes, sourceStrides, 0, FFrom.Height, planes,
                         strides) > 0;
  };
  auto* const pixels = reinterpret_cast<uint8_t*>(target.Overwrite(width, height).data());
  const size_t rowSize = target.BytesPerLine();
  // A width of 1917 leaves a remainder of 5 and takes the detour below: the spare frame is 1925
  // pixels wide, so the last group, which ends at pixel 1920, still fits its row.
  if (width % kPixelGroup == 0) return scale(pixels, target.BytesPerLine());

  if (!FPadded) FPadded = AllocFrame({width + kPixelGroup, height, FTo.PixelFormat});
  if (!FPadded) return false;
  uint8_t* const padded = VIDPACK_AV(FPadded.get(), data)[0];
  const int stride = VIDPACK_AV(FPadded.get(), linesize)[0];
  if (!scale(padded, stride)) return false;
  // The two strides differ, so the rows are copied one by one. With a 64-bit y, the offset y *
  // stride cannot overflow an int.
  for (int64_t y = 0; y < height; ++y)
    std::memcpy(pixels + y * rowSize, padded + y * stride, rowSize);
  return true;
}

// Changes the pixel format but never the size: a larger bitmap loses what lies to the right and
// below. A smaller one would be read past its end.
bool TScaler::ToFrame(const TZVMBitmap& source, AVFrame* target) {
  const TPictureFormat to = TPictureFormat::Of(target);
  Assert(source.Width() >= to.Width && source.Height() >= to.Height);
  if (!Prepare({to.Width, to.Height, GetAV_PIX_FMT_BGRA()}, to)) return false;
  const uint8_t* const planes[kAVMaxPlanes] = {
      reinterpret_cast<const uint8_t*>(source.ConstData().data())};
  const int strides[kAVMaxPlanes] = {source.BytesPerLine()};
  return av::sws_scale(FContext.get(), planes, strides, 0, to.Height, VIDPACK_AV(target, data),
                       VIDPACK_AV(target, linesize)) > 0;
}

bool TResampler::Prepare(const TSoundFormat& from, const TSoundFormat& to) {
  if (FContext && from == FFrom && to == FTo) return true;
  FFrom = from;
  FTo = to;
  FContext.reset(av::swr_alloc ? av::swr_alloc() : nullptr);
  SwrContext* context = FContext.get();
  if (context && SetSide(context, "in", from) && SetSide(context, "out", to) &&
      av::swr_init(context) >= 0) {
    return true;
  }
  // A context that was allocated but not initialized must not stay, or the next call with the same
  // formats would take it for ready.
  FContext.reset();
  return false;
}

// An upper bound that includes samples held back from earlier calls.
int TResampler::MostOutput(int count) const {
  return av::swr_get_out_samples(FContext.get(), count);
}

// Input that finds no room stays in the context for the next call. A null source with a count of 0
// asks for the remaining samples.
int TResampler::Convert(uint8_t* const* target, int room, const uint8_t* const* source, int count) {
  return av::swr_convert(FContext.get(), target, room, source, count);
}

}  // namespace vidpack
