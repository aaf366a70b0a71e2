// Reads and writes platform bitmaps, pf8bit or pf24bit, through the Intel JPEG Library.
#pragma once

#include <vidpack/imaging/MZV_IJL.h>
#include <vidpack/imaging/PixelLimits.h>
#include <vidpack/platform/Export.h>
#include <vidpack/platform/Graphics.h>
#include <vidpack/platform/Streams.h>

namespace vidpack {

VIDPACK_EXPORT bool IsIJL_();

// True, or EZVMediaError. The stream ends with the JPEG.
VIDPACK_EXPORT bool SaveBmpToJpegStream_(const TBitmap& bmp, TMemoryStream& stream, int quality);
// True, or EStreamError.
VIDPACK_EXPORT bool SaveBmpToJpegFile_(const TBitmap& bmp, const std::string& fileName,
                                       int quality);

// With `changePixelFormat` the bitmap takes the JPEG's format, otherwise it keeps its own. A scaled
// size is rounded up. `rect` picks a part of the picture. False leaves the bitmap as it was.
VIDPACK_EXPORT bool LoadBmpFromJpegFile_(TBitmap& bmp, const std::string& fileName,
                                         bool changePixelFormat, TIJLScale scale,
                                         bool triangleFilter, const TRect* rect,
                                         int64_t maxPixels = kMaxDecodedPixels);
VIDPACK_EXPORT bool LoadBmpFromJpegInMemory_(TBitmap& bmp, TByteView data, bool changePixelFormat,
                                             TIJLScale scale,
                                             int64_t maxPixels = kMaxDecodedPixels);

}  // namespace vidpack
