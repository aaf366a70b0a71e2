// Image routines that keep no state: finding JPEGs in bytes, and turning and correcting frames.
#pragma once

#include <vidpack/foundation/MZVBitmap.h>
#include <vidpack/foundation/MZVTypeEnums.h>
#include <vidpack/platform/Export.h>

namespace vidpack {

// --- JPEG and MJPEG bytes

// Walks the markers, without decoding, from the first start of image at an even offset. True when
// they lead to an end of image; `start` and `size` tell how far the walk went. zvjiFull also looks
// into the segments, and so rejects some valid files. zvjiNone gives false and sets nothing.
VIDPACK_EXPORT bool CheckJpegIntegrity(TByteView bytes, int64_t& start, int64_t& size,
                                       TZVJpegIntegrity mode);
// The same from the stream's position, which ends where the walk did.
VIDPACK_EXPORT bool CheckJpegIntegrity(TMemoryStream& stream, int64_t& start, int64_t& size,
                                       TZVJpegIntegrity mode);

// The number of JPEGs that end in this block of a stream. The other arguments carry the state from
// block to block; begin with `inFrame` false and `outside` true.
VIDPACK_EXPORT int CheckJPEG(TByteView data, uint8_t& lastByte, bool& inFrame, bool& outside);

// Appends one "--myboundary" part at quality 95; nothing for an empty frame. Throws when the stream
// or the coder fails.
VIDPACK_EXPORT void SaveToStreamMJPEG_(TStream& fileStream, const TZVMBitmap& bitmap);

// --- Frames. Angles are clockwise.

VIDPACK_EXPORT void RotateImg(TZVMBitmap& bitmap, TZVRotation rotation);
VIDPACK_EXPORT void Rotate90A(TZVMBitmap& bitmap);
VIDPACK_EXPORT void Rotate180A(TZVMBitmap& bitmap);
VIDPACK_EXPORT void Rotate270A(TZVMBitmap& bitmap);

// x' = x * eM11 + y * eM21 + eDx; y' = x * eM12 + y * eM22 + eDy
struct VIDPACK_EXPORT tagXFORM {
  float eM11 = 1, eM12 = 0, eM21 = 0, eM22 = 1, eDx = 0, eDy = 0;
};

// Moves every pixel; places that none reaches become 0.
VIDPACK_EXPORT void TransformBitmap(TZVMBitmap& bitmap, const tagXFORM& xForm);

// Undoes a lens's bulge. A pixel at radius r (1 at the nearest edge) is taken from radius
// r / (ka r^3 + kb r^2 + kc r + kd - ka + kb + kc), or kept when that lies outside.
VIDPACK_EXPORT void CorrectDistortion(TZVMBitmap& bitmap, double ka, double kb, double kc,
                                      double kd);

// 128 and 128 change nothing; a contrast of 256 or more is a threshold.
VIDPACK_EXPORT void BrightnessContrast(TZVMBitmap& bitmap, int brightness, int contrast);

// --- Platform bitmaps

// Makes it pf24bit. Except for 90 and 270 degrees the size stays: the bitmap shows the top-left of
// the turned picture on `bkColor`.
VIDPACK_EXPORT void RotateBitmap(TBitmap& bitmap, double angle, TColor bkColor);

inline void ConvertBitmapTo24Bit(TBitmap& bitmap) { bitmap.SetPixelFormat(pf24bit); }
inline void ConvertBitmapTo32Bit(TBitmap& bitmap) { bitmap.SetPixelFormat(pf32bit); }

}  // namespace vidpack
