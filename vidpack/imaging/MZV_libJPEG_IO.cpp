#include <vidpack/foundation/MZVType.h>
#include <vidpack/imaging/MZV_libJPEG_IO.h>
#include <vidpack/imaging/internal/MZV_libJPEG.h>

#include <algorithm>
#include <atomic>
#include <csetjmp>

namespace vidpack {
namespace {

constexpr const char* kLibraryName = "libjpeg.so.62";
constexpr size_t kBlockSize = 4096;
constexpr int kRowsPerCall = 16;
// Each scan costs a pass over the whole picture and needs only a dozen bytes, so a forged file
// could hold a thread for hours. Real ones have about ten. A large picture gets fewer, so that
// scans x pixels stay bounded.
constexpr int kMaxScans = 256;
constexpr int kMinScans = 16;
constexpr int64_t kMostScannedPixels = int64_t{1} << 30;

std::atomic<bool> gInitDone = false;
TGuarded<std::string> gLastError;

// The rows of a picture in memory.
template <class TByte>
struct TRows {
  TByte* Bytes;
  TSize Size;
  ptrdiff_t Stride;

  // Points `rows` at as many as are left from `first` on, and gives their number.
  int From(int first, JSAMPROW (&rows)[kRowsPerCall]) const {
    const int count = std::min(kRowsPerCall, Size.Height - first);
    for (int i = 0; i < count; ++i) rows[i] = const_cast<JSAMPROW>(Bytes + (first + i) * Stride);
    return count;
  }
};

template <class TByte>
TRows<TByte> RowsOf(TByte* firstRow, const TBitmap& bitmap) {
  const ptrdiff_t stride = bitmap.Height() > 1 ? bitmap.ScanLine(1).data() - firstRow : 0;
  return {
      firstRow, {bitmap.Width(), bitmap.Height()}, std::max<ptrdiff_t>(stride, 3 * bitmap.Width())};
}

// One run of libjpeg. Its errors come back by a long jump, since no exception may cross it.
class TSession {
 public:
  TSession(const TSession&) = delete;
  TSession& operator=(const TSession&) = delete;

 protected:
  explicit TSession(j_common_ptr info) : FInfo(info) {}

  void InstallHooks() {
    FInfo->err = LibJpeg().jpeg_std_error(&FErrors);
    FInfo->client_data = this;
    FErrors.output_message = [](j_common_ptr info) { gLastError.Set(Message("OUTPUT", info)); };
    FErrors.error_exit = [](j_common_ptr info) {
      Of(info).NoteError(Message("ERROR", info));
      Of(info).Leave();
    };
  }

  template <class TClass = TSession>
  static TClass& Of(auto* info) {
    return static_cast<TClass&>(*static_cast<TSession*>(info->client_data));
  }

  // False after an error. The jump passes over `calls`, so it must own nothing.
  bool Try(auto calls) {
    if (setjmp(FReturn) != 0) return false;
    calls();
    return true;
  }

  // For the callbacks: what the stream throws ends the run.
  void UseStream(auto use) {
    try {
      return use();
    } catch (...) {
      FFailure = std::current_exception();
    }
    Leave();
  }

  void NoteError(const std::string& text) {
    gLastError.Set(text);
    FFailure = std::make_exception_ptr(EZVMediaError(text));
  }

  [[noreturn]] void Leave() {
    LibJpeg().jpeg_abort(FInfo);
    std::longjmp(FReturn, 1);
  }

  [[noreturn]] void Rethrow() const { std::rethrow_exception(FFailure); }

  std::array<uint8_t, kBlockSize> FBlock;

 private:
  static std::string Message(const std::string& kind, j_common_ptr info) {
    char text[JMSG_LENGTH_MAX];
    info->err->format_message(info, text);
    return kind + " [" + std::to_string(info->err->msg_code) + "] " + text;
  }

  const j_common_ptr FInfo;
  jpeg_error_mgr FErrors{};
  std::jmp_buf FReturn;
  std::exception_ptr FFailure;
};

class TReader : public TSession {
 public:
  // Reads `bytes`, then the stream if there is one.
  TReader(TByteView bytes, TStream* stream, const std::function<bool()>* isCancelled = nullptr)
      : TSession(reinterpret_cast<j_common_ptr>(&FJpeg)),
        FStream(stream),
        FIsCancelled(isCancelled && *isCancelled ? isCancelled : nullptr) {
    InstallHooks();
    FSource.next_input_byte = bytes.data();
    FSource.bytes_in_buffer = bytes.size();
    FSource.init_source = FSource.term_source = [](j_decompress_ptr) {};
    FSource.fill_input_buffer = [](j_decompress_ptr info) { return Of<TReader>(info).Fill(); };
    FSource.skip_input_data = [](j_decompress_ptr info, long n) { Of<TReader>(info).Skip(n); };
    FSource.resync_to_restart = LibJpeg().jpeg_resync_to_restart;
    FProgress.progress_monitor = [](j_common_ptr info) { Of<TReader>(info).LimitScans(); };
  }
  ~TReader() { LibJpeg().jpeg_destroy_decompress(&FJpeg); }

  // makeRows(size) gives the place for the picture.
  TJpegReadResult Read(J_COLOR_SPACE layout, bool accurateDCT, int64_t maxPixels, auto makeRows) {
    if (!Try([&] { ReadHeader(); })) Rethrow();
    if (FJpeg.image_width == 0 || FJpeg.image_height == 0) return jrRefused;
    if (!FitsPixelLimit(FJpeg.image_width, FJpeg.image_height, maxPixels)) return jrTooLarge;
    FJpeg.out_color_space = layout;
    FJpeg.do_fancy_upsampling = FALSE;
    FJpeg.do_block_smoothing = FALSE;
    FJpeg.dct_method = accurateDCT ? JDCT_ISLOW : JDCT_IFAST;
    if (!Try([&] { LibJpeg().jpeg_start_decompress(&FJpeg); })) Rethrow();

    const TRows<uint8_t> rows = makeRows(
        TSize{static_cast<int>(FJpeg.output_width), static_cast<int>(FJpeg.output_height)});
    if (Try([&] { ReadRows(rows); })) return jrDone;
    std::fill(rows.Bytes + FRowsDone * rows.Stride, rows.Bytes + rows.Size.Height * rows.Stride, 0);
    return jrDamaged;
  }

 private:
  void ReadHeader() {
    jpeg_create_decompress(&FJpeg);
    FJpeg.src = &FSource;
    FJpeg.progress = &FProgress;
    LibJpeg().jpeg_read_header(&FJpeg, FALSE);
  }

  void ReadRows(const TRows<uint8_t>& rows) {
    while (FRowsDone < rows.Size.Height) {
      JSAMPROW next[kRowsPerCall];
      FRowsDone += LibJpeg().jpeg_read_scanlines(&FJpeg, next, rows.From(FRowsDone, next));
    }
    LibJpeg().jpeg_finish_decompress(&FJpeg);
  }

  boolean Fill() {
    static constexpr uint8_t kEndOfImage[] = {0xFF, JPEG_EOI};
    size_t count = 0;
    if (FStream) UseStream([&] { count = FStream->Read(FBlock); });
    FSource.next_input_byte = count > 0 ? FBlock.data() : kEndOfImage;
    FSource.bytes_in_buffer = count > 0 ? count : sizeof kEndOfImage;
    return TRUE;
  }

  void Skip(long count) {
    if (count <= 0) return;
    for (; static_cast<size_t>(count) > FSource.bytes_in_buffer; Fill()) {
      count -= static_cast<long>(FSource.bytes_in_buffer);
    }
    FSource.next_input_byte += count;
    FSource.bytes_in_buffer -= count;
  }

  void LimitScans() {
    if (FIsCancelled && (*FIsCancelled)()) {
      NoteError("ERROR [0] Cancelled");
      Leave();
    }
    const int64_t pixels = std::max<int64_t>(int64_t{FJpeg.image_width} * FJpeg.image_height, 1);
    const int64_t scans = std::clamp<int64_t>(kMostScannedPixels / pixels, kMinScans, kMaxScans);
    if (FJpeg.input_scan_number <= scans) return;
    NoteError("ERROR [0] Too many scans");
    Leave();
  }

  jpeg_decompress_struct FJpeg{};
  jpeg_source_mgr FSource{};
  jpeg_progress_mgr FProgress{};
  TStream* const FStream;
  const std::function<bool()>* const FIsCancelled;
  int FRowsDone = 0;
};

class TWriter : public TSession {
 public:
  explicit TWriter(TStream& stream)
      : TSession(reinterpret_cast<j_common_ptr>(&FJpeg)), FStream(stream) {
    InstallHooks();
    FTarget.init_destination = [](j_compress_ptr info) { Of<TWriter>(info).Flush(0); };
    FTarget.empty_output_buffer = [](j_compress_ptr info) {
      return Of<TWriter>(info).Flush(kBlockSize);
    };
    FTarget.term_destination = [](j_compress_ptr info) {
      Of<TWriter>(info).Flush(kBlockSize - info->dest->free_in_buffer);
    };
  }
  ~TWriter() { LibJpeg().jpeg_destroy_compress(&FJpeg); }

  bool Write(const TRows<const uint8_t>& rows, J_COLOR_SPACE layout, int quality,
             TByteView comment) {
    if (!Try([&] { WriteHeader(rows.Size, layout, quality, comment); })) Rethrow();
    return Try([&] {
      for (int done = 0; done < rows.Size.Height;) {
        JSAMPROW next[kRowsPerCall];
        done += LibJpeg().jpeg_write_scanlines(&FJpeg, next, rows.From(done, next));
      }
      LibJpeg().jpeg_finish_compress(&FJpeg);
    });
  }

 private:
  void WriteHeader(TSize size, J_COLOR_SPACE layout, int quality, TByteView comment) {
    const TLibJpeg& lib = LibJpeg();
    jpeg_create_compress(&FJpeg);
    FJpeg.dest = &FTarget;
    FJpeg.image_width = size.Width;
    FJpeg.image_height = size.Height;
    FJpeg.in_color_space = layout;
    FJpeg.input_components = layout == JCS_EXT_BGR ? 3 : 4;
    lib.jpeg_set_defaults(&FJpeg);
    lib.jpeg_set_quality(&FJpeg, quality, TRUE);
    lib.jpeg_start_compress(&FJpeg, TRUE);
    if (!comment.empty()) lib.jpeg_write_marker(&FJpeg, JPEG_COM, comment.data(), comment.size());
  }

  boolean Flush(size_t count) {
    if (count > 0) UseStream([&] { FStream.WriteBuffer({FBlock.data(), count}); });
    FTarget.next_output_byte = FBlock.data();
    FTarget.free_in_buffer = kBlockSize;
    return TRUE;
  }

  jpeg_compress_struct FJpeg{};
  jpeg_destination_mgr FTarget{};
  TStream& FStream;
};

bool BeginCall() {
  gLastError.Set({});
  return gInitDone;
}

TJpegReadResult ReadFrame(TByteView bytes, TStream* stream, TZVMBitmap& frame, int64_t maxPixels,
                          const std::function<bool()>* isCancelled = nullptr) {
  if (!BeginCall()) return jrRefused;
  const TJpegReadResult result =
      TReader(bytes, stream, isCancelled).Read(JCS_EXT_BGRA, false, maxPixels, [&](TSize size) {
        uint32_t* const pixels = frame.Overwrite(size.Width, size.Height).data();
        return TRows<uint8_t>{reinterpret_cast<uint8_t*>(pixels), size, frame.BytesPerLine()};
      });
  // The library writes 255 into the fourth byte of every pixel it decodes.
  if (result == jrDone) frame.SetOpaque();
  return result;
}

bool CanWrite(const TBitmap& bitmap) {
  return BeginCall() && bitmap.PixelFormat() == pf24bit && !bitmap.IsEmpty();
}

}  // namespace

void InitializeLibJpeg() {
  if (!gInitDone) gInitDone = init_libJPEG(kLibraryName);
}

void FinalizeLibJpeg() {
  if (gInitDone.exchange(false)) quit_libJPEG();
  gLastError.Set({});
}

bool InitDone() { return gInitDone; }

std::string LastError() { return gLastError.Get(); }

TJpegReadResult ReadJpegFrame(TByteView bytes, TZVMBitmap& frame, int64_t maxPixels) {
  return ReadFrame(bytes, nullptr, frame, maxPixels);
}

TJpegReadResult ReadJpegFrame(TByteView bytes, TZVMBitmap& frame, int64_t maxPixels,
                              const std::function<bool()>& isCancelled) {
  return ReadFrame(bytes, nullptr, frame, maxPixels, &isCancelled);
}

TJpegReadResult ReadJpegFrame(TStream& stream, TZVMBitmap& frame, int64_t maxPixels) {
  return ReadFrame({}, &stream, frame, maxPixels);
}

bool ReadJpegStream(TStream& stream, TBitmap& bitmap, bool accurateDCT) {
  const auto makeRows = [&](TSize size) {
    bitmap = TBitmap(size.Width, size.Height, pf24bit);
    return RowsOf(bitmap.ScanLine(0).data(), bitmap);
  };
  return BeginCall() &&
         TReader({}, &stream).Read(JCS_EXT_BGR, accurateDCT, kMaxDecodedPixels, makeRows) >=
             jrDamaged;
}

bool ReadJpeg(const std::string& fileName, TBitmap& bitmap, bool accurateDCT) {
  TFileStream file(fileName, fmOpenRead);
  return ReadJpegStream(file, bitmap, accurateDCT);
}

bool WriteJpegFrame(const TZVMBitmap& frame, TStream& stream, int quality) {
  if (!BeginCall() || frame.IsEmpty()) return false;
  const TRows<const uint8_t> rows = {reinterpret_cast<const uint8_t*>(frame.ConstData().data()),
                                     frame.ClientRect().Size(), frame.BytesPerLine()};
  return TWriter(stream).Write(rows, JCS_EXT_BGRX, quality, {});
}

bool WriteJpegStream(const TBitmap& bitmap, TStream& stream, int quality,
                     std::string_view comment) {
  if (!CanWrite(bitmap)) return false;
  const auto rows = RowsOf(bitmap.ScanLine(0).data(), bitmap);
  return TWriter(stream).Write(rows, JCS_EXT_BGR, quality, AsBytes(comment));
}

bool WriteJpeg(const TBitmap& bitmap, const std::string& fileName, int quality,
               std::string_view comment) {
  if (!CanWrite(bitmap)) return false;
  TFileStream file(fileName, fmCreate);
  return WriteJpegStream(bitmap, file, quality, comment);
}

}  // namespace vidpack
