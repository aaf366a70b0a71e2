// FFmpeg's scaler and resampler. A stream may change its format at any frame, and a converter that
// was set up for another would read past the end of it; so both are told the formats every time,
// and rebuild themselves when those differ.
#pragma once

#include <vidpack/engines/internal/MZVFFmpegSW.h>
#include <vidpack/foundation/MZVBitmap.h>

namespace vidpack {

struct TPictureFormat {
  int Width = 0;
  int Height = 0;
  int PixelFormat = GetAV_PIX_FMT_NONE();

  static TPictureFormat Of(const AVFrame* frame);
  bool operator==(const TPictureFormat&) const = default;
};

struct TSoundFormat {
  TAVSampleFormat SampleFormat = avsfS16;
  int SampleRate = 0;
  int Channels = 0;
  uint64_t Layout = 0;  // ignored unless it has that many channels

  static TSoundFormat Of(const AVFrame* frame);
  static TSoundFormat Of(const AVCodecContext* context);
  bool operator==(const TSoundFormat&) const = default;

  bool IsPlanar() const;
  int PlaneCount() const { return IsPlanar() ? Channels : 1; }
  // What one sample of every channel takes in each plane.
  int BytesPerStep() const;
};

// Frames with memory of their own; null when they cannot be had.
TAVOwner<AVFrame> AllocFrame(const TPictureFormat& format);
TAVOwner<AVFrame> AllocFrame(const TSoundFormat& format, int sampleCount);
// The buffers of a frame record of one's own, for a caller that reports the two failures apart.
bool AllocBuffers(AVFrame* frame, const TPictureFormat& format);
bool AllocBuffers(AVFrame* frame, const TSoundFormat& format, int sampleCount);

// Both conversions are false when FFmpeg cannot do them.
class TScaler {
 public:
  explicit TScaler(TZVFFMpegFilter filter) : FFilter(filter) {}

  bool ToBitmap(const AVFrame* source, int width, int height, TZVMBitmap& target);
  bool ToBitmap(const TZVMBitmap& source, int width, int height, TZVMBitmap& target);
  // Takes the target's size from the top left of `source`, which must be no smaller.
  bool ToFrame(const TZVMBitmap& source, AVFrame* target);

 private:
  bool Prepare(const TPictureFormat& from, const TPictureFormat& to);
  bool ToBitmap(const uint8_t* const* planes, const int* strides, const TPictureFormat& from,
                int width, int height, TZVMBitmap& target);

  TZVFFMpegFilter FFilter;
  TPictureFormat FFrom;
  TPictureFormat FTo;
  TAVOwner<SwsContext> FContext;
  TAVOwner<AVFrame> FPadded;
};

class TResampler {
 public:
  // False when FFmpeg cannot do it, or was installed without swresample.
  bool Prepare(const TSoundFormat& from, const TSoundFormat& to);

  // No more than this comes out when `count` samples go in.
  int MostOutput(int count) const;
  // Gives the samples written, or FFmpeg's error. What does not fit is kept for the next call.
  // Without `source` it gives up the samples that its filter holds back.
  int Convert(uint8_t* const* target, int room, const uint8_t* const* source, int count);

 private:
  TSoundFormat FFrom;
  TSoundFormat FTo;
  TAVOwner<SwrContext> FContext;
};

}  // namespace vidpack
