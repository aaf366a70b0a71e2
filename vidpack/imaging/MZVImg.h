// The one way between frames and JPEG or PNG bytes. It picks the best JPEG coder that the machine
// has, so its users need not care which that is.
#pragma once

#include <vidpack/foundation/MZVBitmap.h>
#include <vidpack/imaging/PixelLimits.h>
#include <vidpack/platform/Export.h>

namespace vidpack {

// zvctStandart is the platform's coder, which is always there; zvctImgDecmp never is.
enum TZVCoderType : uint8_t { zvctAuto, zvctStandart, zvctLibJpeg, zvctIntelJpeg, zvctImgDecmp };

// One thread at a time. Where a picture may be nullptr, that means the wrapper's own frame.
class VIDPACK_EXPORT TZVImageWrapper : public TObject {
 public:
  TZVImageWrapper() { SetCoderType(zvctAuto); }

  // Set when a JPEG from a stream or from memory was refused or damaged; the caller clears it.
  bool IsImgError = false;
  // Larger pictures are refused by their header.
  int64_t MaxPixels = kMaxDecodedPixels;
  // The last picture that libjpeg read was refused for its size; it need not be damaged.
  bool IsTooLarge = false;

  TZVMBitmap& GetBitmap() { return FBitmap; }
  const TZVMBitmap& GetBitmap() const { return FBitmap; }

  // zvctAuto takes libjpeg, else the Intel library. What is missing gives the platform's coder.
  void SetCoderType(TZVCoderType value);
  TZVCoderType CoderType() const { return FCoderType; }
  // The coders that load and that save.
  TZVCoderType CurCoderTypeL() const { return FCoder; }
  TZVCoderType CurCoderTypeS() const { return FCoder; }

  static bool IsLibJpegAvailable();
  static bool IsIntelJpegAvailable();
  static bool IsImgDecmpAvailable() { return false; }

  // True when there is a picture, if only a part of one; otherwise the frame stays as it was.
  // Bad bytes never throw.
  bool LoadFromMemory(TByteView jpeg, TZVMBitmap* bitmap = nullptr);
  // With libjpeg these two throw EZVMediaError for bytes that are no JPEG. A `size` below 1 means
  // the rest of the stream.
  bool LoadFromStream(TStream& stream, int size = 0, TZVMBitmap* bitmap = nullptr);
  bool LoadFromFile(const std::string& srcFile, TZVMBitmap* bitmap = nullptr);

  // Quality is 1 to 100. libjpeg takes only pf24bit bitmaps; the Intel coder throws when it fails.
  bool SaveToStream(TStream& stream, const TZVMBitmap& frame, int quality) const;
  bool SaveToStream(TStream& stream, const TBitmap* bmp, int quality);
  bool SaveToFile(const std::string& dstFile, const TBitmap* bmp, int quality);

 private:
  TZVMBitmap& Target(TZVMBitmap* bitmap) { return bitmap ? *bitmap : FBitmap; }
  TZVMBitmap Source(const TBitmap* bmp);
  template <class TSource>
  bool LoadWithLibJpeg(TSource& source, TZVMBitmap& frame);

  TZVMBitmap FBitmap;
  TZVCoderType FCoderType = zvctAuto;
  TZVCoderType FCoder = zvctStandart;
};

// Opaque pixels. False leaves the frame as it was; bad bytes never throw.
VIDPACK_EXPORT bool LoadPNG(TByteView png, TZVMBitmap& frame,
                            int64_t maxPixels = kMaxDecodedPixels);
// Without alpha; `compressionLevel` is 0 to 9. False for an empty frame or a stream that fails.
VIDPACK_EXPORT bool SavePNG(TStream& stream, const TZVMBitmap& frame, int compressionLevel);

}  // namespace vidpack
