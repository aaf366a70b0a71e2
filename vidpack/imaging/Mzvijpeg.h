// The routines of Mzvijpegvcl.h for frames. They go through the frame's mirror: after a load, call
// UpdateData to bring the picture into the pixels.
#pragma once

#include <vidpack/foundation/MZVBitmap.h>
#include <vidpack/imaging/Mzvijpegvcl.h>

namespace vidpack {

inline bool IsIJL() { return IsIJL_(); }

inline bool SaveBmpToJpegStream(TZVMBitmap& bmp, TMemoryStream& stream, int quality) {
  return SaveBmpToJpegStream_(bmp.GetBitmap(), stream, quality);
}

inline bool SaveBmpToJpegFile(TZVMBitmap& bmp, const std::string& fileName, int quality) {
  return SaveBmpToJpegFile_(bmp.GetBitmap(), fileName, quality);
}

inline bool LoadBmpFromJpegFile(TZVMBitmap& bmp, const std::string& fileName,
                                bool changePixelFormat, TIJLScale scale, bool triangleFilter,
                                const TRect* rect, int64_t maxPixels = kMaxDecodedPixels) {
  return LoadBmpFromJpegFile_(bmp.GetBitmap(), fileName, changePixelFormat, scale, triangleFilter,
                              rect, maxPixels);
}

inline bool LoadBmpFromJpegInMemory(TZVMBitmap& bmp, TByteView data, bool changePixelFormat,
                                    TIJLScale scale, int64_t maxPixels = kMaxDecodedPixels) {
  return LoadBmpFromJpegInMemory_(bmp.GetBitmap(), data, changePixelFormat, scale, maxPixels);
}

}  // namespace vidpack
