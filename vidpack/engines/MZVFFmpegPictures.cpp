// A decoder's pictures live as long as it refers to them and as long as the frames made from them,
// on whichever thread lets go last, and their sizes change with every stream. FFmpeg's own buffers
// would lie in the allocator's per-thread heaps; these come from the library's pixel pool instead.
#include <vidpack/engines/internal/MZVFFmpegSW.h>
#include <vidpack/engines/internal/MzvffmpegEntries.h>
#include <vidpack/foundation/MZVPixelBuffer.h>

#include <algorithm>
#include <array>
#include <memory>
#include <new>

namespace vidpack {
namespace {

constexpr int kImagePlanes = 4;
constexpr int kAVErrorNoMemory = -12;
// Past each plane, for SIMD code that reads beyond its last row; and where the next one starts.
constexpr size_t kPlanePadding = 16 + 64;
constexpr size_t kPlaneAlignment = 64;

size_t AlignUp(size_t value, size_t alignment) {
  return (value + alignment - 1) / alignment * alignment;
}

void GiveBack(void* opaque, uint8_t*) {
  std::unique_ptr<TPixelBuffer>(static_cast<TPixelBuffer*>(opaque));
}

// Row lengths that meet every alignment the decoder asks for, as FFmpeg's own pools lay them out.
bool AlignedLinesizes(AVCodecContext* context, int format, int& width, int& height,
                      std::array<int, kImagePlanes>& linesizes) {
  int alignments[kAVMaxPlanes] = {};
  av::avcodec_align_dimensions2(context, &width, &height, alignments);
  for (int tries = 0; tries < 32; ++tries) {
    if (av::av_image_fill_linesizes(linesizes.data(), format, width) < 0) return false;
    bool aligned = true;
    for (int i = 0; i < kImagePlanes; ++i) {
      aligned &= alignments[i] <= 0 || linesizes[i] % alignments[i] == 0;
    }
    if (aligned) return true;
    width += width & ~(width - 1);
  }
  return false;
}

int GetPooledPicture(AVCodecContext* context, AVFrame* frame, int flags) {
  const int format = VIDPACK_AV(frame, format);
  int width = VIDPACK_AV(frame, width);
  int height = VIDPACK_AV(frame, height);
  std::array<int, kImagePlanes> linesizes{};
  // A format of the graphics card's, or one without planes in memory, is FFmpeg's to serve.
  if (width <= 0 || height <= 0 || !AlignedLinesizes(context, format, width, height, linesizes)) {
    return av::avcodec_default_get_buffer2(context, frame, flags);
  }
  // Where each plane would start in one block without padding tells its size. FFmpeg only counts
  // from the address, which it needs to be one.
  uint8_t origin = 0;
  uint8_t* packed[kImagePlanes] = {};
  const int total = av::av_image_fill_pointers(packed, format, height, &origin, linesizes.data());
  const auto startOf = [&](int plane) {
    return packed[plane] ? static_cast<size_t>(packed[plane] - &origin) : 0;
  };
  int planes = 0;
  while (planes < kImagePlanes && linesizes[planes] > 0) ++planes;
  // A palette lies in a plane without rows: FFmpeg's to serve too.
  if (total <= 0 || (planes < kImagePlanes && startOf(planes) != 0)) {
    return av::avcodec_default_get_buffer2(context, frame, flags);
  }
  std::array<size_t, kImagePlanes> offsets{};
  size_t end = 0;
  for (int i = 0; i < planes; ++i) {
    const size_t next = i + 1 < planes ? startOf(i + 1) : static_cast<size_t>(total);
    offsets[i] = AlignUp(end, kPlaneAlignment);
    end = offsets[i] + (next - startOf(i)) + kPlanePadding;
  }
  // No exception may go back into FFmpeg.
  std::unique_ptr<TPixelBuffer> pixels;
  try {
    pixels = std::make_unique<TPixelBuffer>((end + sizeof(uint32_t) - 1) / sizeof(uint32_t));
  } catch (const std::bad_alloc&) {
    return kAVErrorNoMemory;
  }
  auto* base = reinterpret_cast<uint8_t*>(pixels->Pixels().data());
  AVBufferRef* buffer = av::av_buffer_create(base, end, GiveBack, pixels.get(), 0);
  if (!buffer) return kAVErrorNoMemory;
  static_cast<void>(pixels.release());  // the buffer owns it now

  auto& data = VIDPACK_AV(frame, data);
  auto& strides = VIDPACK_AV(frame, linesize);
  auto& buffers = VIDPACK_AV(frame, buf);
  std::fill(std::begin(data), std::end(data), nullptr);
  std::fill(std::begin(strides), std::end(strides), 0);
  std::fill(std::begin(buffers), std::end(buffers), nullptr);
  for (int i = 0; i < planes; ++i) {
    data[i] = base + offsets[i];
    strides[i] = linesizes[i];
  }
  buffers[0] = buffer;
  VIDPACK_AV(frame, extended_data) = data;
  return 0;
}

}  // namespace

void UsePooledPictures(AVCodecContext* context, const AVCodec* codec) {
  const bool hasCalls = av::avcodec_default_get_buffer2 && av::avcodec_align_dimensions2 &&
                        av::av_image_fill_linesizes && av::av_image_fill_pointers &&
                        av::av_buffer_create;
  if (!hasCalls || VIDPACK_AV(codec, type) != avmtVideo ||
      !(VIDPACK_AV(codec, capabilities) & kAVCodecDirectRendering)) {
    return;
  }
  VIDPACK_AV(context, get_buffer2) = GetPooledPicture;
}

}  // namespace vidpack
