// The coders and the motion detector on 720p frames, against bare libjpeg-turbo and libswscale.
#include <vidpack/vidpack.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>

// clang-format off
#include <cstdio>
#include <jpeglib.h>
extern "C" {
#include <libswscale/swscale.h>
}
// clang-format on

#include "bench/Bench.h"
#include "tests/support/Process.h"

// Counts what the program takes from the heap through new, so that a warm coder can be seen to take
// nothing for each frame. libjpeg's own pools come from malloc and are not counted.
namespace {
// Constant-initialised, so it is ready before any static object's constructor can call new.
// Relaxed increments are enough, since only the total matters.
std::atomic<int64_t> gNewCalls = 0;
}  // namespace

// Replaces the global new for the whole program. Each form here takes its memory from malloc or
// aligned_alloc, because the matching deletes all end in free.
void* operator new(size_t size) {
  gNewCalls.fetch_add(1, std::memory_order_relaxed);
  // malloc(0) may return null, which would look like a failure here, so an empty request takes one
  // byte.
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  throw std::bad_alloc();
}
// Forwards to the single-object form, so an array counts once.
void* operator new[](size_t size) { return operator new(size); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, size_t) noexcept { std::free(memory); }
void* operator new(size_t size, std::align_val_t align) {
  gNewCalls.fetch_add(1, std::memory_order_relaxed);
  const size_t alignment = std::max(static_cast<size_t>(align), sizeof(void*));
  // aligned_alloc wants a size that is a multiple of the alignment: 100 bytes at an alignment of
  // 64 become 128.
  if (void* memory =
          std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment)) {
    return memory;
  }
  throw std::bad_alloc();
}
void* operator new[](size_t size, std::align_val_t align) { return operator new(size, align); }
void operator delete(void* memory, std::align_val_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::align_val_t) noexcept { std::free(memory); }
void operator delete(void* memory, size_t, std::align_val_t) noexcept { std::free(memory); }
void operator delete[](void* memory, size_t, std::align_val_t) noexcept { std::free(memory); }

namespace {

using namespace vidpack;
using namespace vidpack::bench;

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kQuality = 90;

// Two frames of a moving scene with a little sensor noise.
std::string RawFrames(const std::string& format) {
  // The size in the command is fixed text and has to agree with kWidth and kHeight, by which the
  // callers cut up the bytes.
  return test::RunShell(
      "ffmpeg -v error -f lavfi -i testsrc2=s=1280x720,noise=alls=4:allf=t -frames 2 -f rawvideo "
      "-pix_fmt " +
      format + " -");
}

const TZVMBitmap& Frame(int index = 0) {
  // ffmpeg runs once, on the first call. A TJpegCoder made before the timing starts makes that
  // call, so the process start stays out of the figures.
  static const auto frames = [] {
    const std::string raw = RawFrames("bgra");
    std::array<TZVMBitmap, 2> made;
    for (const int i : {0, 1}) {
      // The output holds both pictures back to back, 1280 * 720 * 4 = 3,686,400 bytes each, so
      // picture 1 starts at half of it.
      made[i].AssignFromDIB(32, kWidth, kHeight, AsBytes(raw).subspan(i * raw.size() / 2), false,
                            false);
    }
    return made;
  }();
  return frames[index % 2];
}

// The two sides take turns and each keeps its best processor time, so load hits them alike.
void Compare(benchmark::State& state, const std::string& what, double target,
             const std::function<void()>& ours, const std::function<void()>& reference) {
  // Averages four calls and turns seconds into milliseconds: 0.02 s for the four gives 5 ms.
  const auto milliseconds = [](const std::function<void()>& work) {
    const double start = CpuSeconds();
    for (int i = 0; i < 4; ++i) work();
    return (CpuSeconds() - start) * 1000 / 4;
  };
  // Both sides start at a huge time, so the first round always replaces it.
  TComparison result = {what, "ms", 1e9, 1e9, AtMost, target};
  for (int round = 0; round < 15; ++round) {
    result.Ours = std::min(result.Ours, milliseconds(ours));
    result.Reference = std::min(result.Reference, milliseconds(reference));
  }
  Report(state, result);
}

struct TJpegCoder {
  // Encodes once at the start, so that Decode has a JPEG to read even if Encode is never called
  // again.
  TJpegCoder() { Encode(); }
  void Encode() {
    Stream.Clear();
    Wrapper.SaveToStream(Stream, Frame(), kQuality);
  }
  void Decode() { Wrapper.LoadFromMemory(Stream.Memory()); }

  TZVImageWrapper Wrapper;
  TMemoryStream Stream;
};

// `pixels` must hold kWidth * kHeight * 4 bytes, and the JPEG must be kHeight rows high, because
// the row table has a fixed size. jpeg_std_error ends the process on a fatal error, so no failure
// is returned.
void BareDecode(TByteView jpeg, TBytes& pixels) {
  jpeg_decompress_struct info;
  jpeg_error_mgr errors;
  info.err = jpeg_std_error(&errors);
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, jpeg.data(), jpeg.size());
  jpeg_read_header(&info, TRUE);
  info.out_color_space = JCS_EXT_BGRA;
  // Plain upsampling, no block smoothing and the fast integer DCT are libjpeg's cheaper choices,
  // so the reference is a quick decoder and not its default one.
  info.do_fancy_upsampling = info.do_block_smoothing = FALSE;
  info.dct_method = JDCT_IFAST;
  jpeg_start_decompress(&info);
  std::array<JSAMPROW, kHeight> rows;
  for (int y = 0; y < kHeight; ++y) rows[y] = &pixels[y * kWidth * 4];
  // One call may give fewer rows than asked for, so each call goes on from the row that the last
  // one reached.
  for (int y = 0; y < kHeight;) y += jpeg_read_scanlines(&info, &rows[y], kHeight - y);
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
}

void BareEncode(TBytes& jpeg) {
  jpeg_compress_struct info;
  jpeg_error_mgr errors;
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  // libjpeg writes into the caller's buffer and takes a bigger one of its own only if the JPEG
  // outgrows it. The benchmark passes a buffer as large as the raw picture.
  unsigned char* target = jpeg.data();
  unsigned long size = jpeg.size();
  jpeg_mem_dest(&info, &target, &size);
  info.image_width = kWidth;
  info.image_height = kHeight;
  info.input_components = 4;
  // The fourth byte of each pixel is skipped. This has to be set before jpeg_set_defaults, which
  // picks the JPEG's colour space from it.
  info.in_color_space = JCS_EXT_BGRX;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, kQuality, TRUE);
  jpeg_start_compress(&info, TRUE);
  std::array<JSAMPROW, kHeight> rows;
  for (int y = 0; y < kHeight; ++y) {
    // JSAMPROW is not const, but the compressor only reads the rows.
    rows[y] = reinterpret_cast<JSAMPROW>(const_cast<uint32_t*>(Frame().ScanLine(y).data()));
  }
  jpeg_write_scanlines(&info, rows.data(), kHeight);
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
}

void CompareYuv(benchmark::State& state, const std::string& name, TYUVConverter* convert,
                AVPixelFormat format) {
  const bool planar = format == AV_PIX_FMT_YUV420P;
  const std::string raw = RawFrames(planar ? "yuv420p" : "yuyv422");
  const uint8_t* const luma = AsBytes(raw).data();
  // For I420 the luma takes 921,600 bytes, U starts there and V at 921,600 * 5 / 4 = 1,152,000.
  // For YUY2 only the first plane counts, with 2 bytes a pixel.
  const uint8_t* const planes[4] = {luma, luma + kWidth * kHeight, luma + kWidth * kHeight * 5 / 4};
  const int strides[4] = {planar ? kWidth : 2 * kWidth, kWidth / 2, kWidth / 2};
  TZVMBitmap frame(kWidth, kHeight);
  uint8_t* const targets[4] = {reinterpret_cast<uint8_t*>(frame.Data().data())};
  const int targetStrides[4] = {frame.BytesPerLine()};
  // Source and target have the same size, so swscale only converts the pixel format. The context
  // is made once, outside the timed work.
  SwsContext* const scaler = sws_getContext(kWidth, kHeight, format, kWidth, kHeight,
                                            AV_PIX_FMT_BGRA, SWS_POINT, nullptr, nullptr, nullptr);
  Compare(
      state, name + " to RGB / libswscale", 3,
      [&] { convert(AsBytes(raw), frame.Data(), kWidth, kHeight); },
      [&] { sws_scale(scaler, planes, strides, 0, kHeight, targets, targetStrides); });
  sws_freeContext(scaler);
}

}  // namespace

VIDPACK_COMPARISON(JpegDecoding) {
  TJpegCoder jpeg;
  // Allocated once here, so that the reference is not charged for a new buffer on each call.
  TBytes pixels(Frame().GetSize());
  Compare(
      state, "JPEG decoding / libjpeg-turbo", 1.1, [&] { jpeg.Decode(); },
      [&] { BareDecode(jpeg.Stream.Memory(), pixels); });
}

VIDPACK_COMPARISON(JpegEncoding) {
  TJpegCoder jpeg;
  TBytes bytes(Frame().GetSize());
  Compare(
      state, "JPEG encoding / libjpeg-turbo", 1.1, [&] { jpeg.Encode(); },
      [&] { BareEncode(bytes); });
}

VIDPACK_COMPARISON(PlanarYuv) { CompareYuv(state, "I420", I420ToRGB, AV_PIX_FMT_YUV420P); }

VIDPACK_COMPARISON(PackedYuv) { CompareYuv(state, "YUY2", YUY2ToRGB, AV_PIX_FMT_YUYV422); }

VIDPACK_COMPARISON(MotionDetection) {
  TJpegCoder jpeg;
  TZVMotionDetector detector;
  int index = 0;
  Compare(
      state, "Motion detection / JPEG decoding", 0.5,
      [&] { detector.ProcessFrame(Frame(index++)); }, [&] { jpeg.Decode(); });
}

VIDPACK_COMPARISON(WaveletRoundTrip) {
  TJpegCoder jpeg;
  TWavelet encoder, decoder;
  TMemoryStream stream;
  TZVMBitmap decoded;
  // A whole round trip, to be set against a JPEG encode and decode together. The decoder reads
  // what the encoder has just written.
  const auto hwl = [&] {
    stream.Clear();
    encoder.Encode(stream, Frame(), kQuality);
    decoder.Decode(stream.Memory(), decoded);
  };
  Compare(state, "HWL encoding and decoding / JPEG's", 10, hwl, [&] {
    jpeg.Encode();
    jpeg.Decode();
  });
}

// Once each coder has seen a frame of this size, the next frames should cost it no allocation.
VIDPACK_COMPARISON(WarmAllocations) {
  constexpr int kFrames = 8;
  // Three uncounted runs let the buffers grow, then eight are averaged: one allocation in the
  // eight gives 0.125. `work` is already built when the count starts, so making the std::function
  // is not counted.
  const auto perFrame = [](const std::function<void()>& work) {
    for (int i = 0; i < 3; ++i) work();
    const int64_t before = gNewCalls.load();
    for (int i = 0; i < kFrames; ++i) work();
    return static_cast<double>(gNewCalls.load() - before) / kFrames;
  };
  const auto report = [&](const std::string& what, const std::function<void()>& work) {
    Report(state,
           {"Allocations for each warm frame: " + what, "new", perFrame(work), 1, AtMost, 0});
  };

  TJpegCoder jpeg;
  report("JPEG decoding", [&] { jpeg.Decode(); });
  report("JPEG encoding", [&] { jpeg.Encode(); });

  const std::string raw = RawFrames("yuv420p");
  TZVMBitmap frame(kWidth, kHeight);
  // The input and the target picture are made outside the lambda, so only the conversion is
  // counted.
  report("I420 to RGB", [&] { I420ToRGB(AsBytes(raw), frame.Data(), kWidth, kHeight); });

  TZVMotionDetector detector;
  int index = 0;
  report("motion detection", [&] { detector.ProcessFrame(Frame(index++)); });

  TWavelet encoder, decoder;
  TMemoryStream stream;
  TZVMBitmap decoded;
  report("HWL encoding", [&] {
    stream.Clear();
    encoder.Encode(stream, Frame(), kQuality);
  });
  // Decodes the stream that the last encoding run left, so this has to come after the encoding
  // report.
  report("HWL decoding", [&] { decoder.Decode(stream.Memory(), decoded); });
}
