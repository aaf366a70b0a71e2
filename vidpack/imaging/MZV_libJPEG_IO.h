// Reads and writes JPEG through libjpeg, straight to and from a picture's own rows. Any number of
// threads may code at once. TZVImageWrapper (MZVImg.h) is the easier way in.
#pragma once

#include <vidpack/foundation/MZVBitmap.h>
#include <vidpack/imaging/PixelLimits.h>
#include <vidpack/platform/Export.h>

#include <functional>

namespace vidpack {

// Called by Initialize and Finalize.
VIDPACK_EXPORT void InitializeLibJpeg();
VIDPACK_EXPORT void FinalizeLibJpeg();

// Whether libjpeg is loaded. Without it everything below fails and touches nothing.
VIDPACK_EXPORT bool InitDone();
// The last message of any thread's call: "ERROR [code] text" or, for a warning, "OUTPUT [code]
// text". Each read and write clears it first.
VIDPACK_EXPORT std::string LastError();

// --- Reading. An error before the first row throws EZVMediaError, or what the stream threw, and
// leaves the picture as it was. Bytes that end early are only a warning: libjpeg makes up the rest.

enum TJpegReadResult : uint8_t {
  jrRefused,   // no library, or no size
  jrTooLarge,  // more pixels than the limit
  jrDamaged,   // an error among the rows; those after it are black
  jrDone
};

VIDPACK_EXPORT TJpegReadResult ReadJpegFrame(TByteView bytes, TZVMBitmap& frame, int64_t maxPixels);
// A long decode asks `isCancelled`, from the thread that reads, between rows and between scans; its
// true ends the decode as an error would.
VIDPACK_EXPORT TJpegReadResult ReadJpegFrame(TByteView bytes, TZVMBitmap& frame, int64_t maxPixels,
                                             const std::function<bool()>& isCancelled);
VIDPACK_EXPORT TJpegReadResult ReadJpegFrame(TStream& stream, TZVMBitmap& frame, int64_t maxPixels);

// The bitmap becomes pf24bit. A damaged picture gives true.
VIDPACK_EXPORT bool ReadJpegStream(TStream& stream, TBitmap& bitmap, bool accurateDCT);
VIDPACK_EXPORT bool ReadJpeg(const std::string& fileName, TBitmap& bitmap, bool accurateDCT);

// --- Writing. False for an empty picture, a bitmap that is not pf24bit, or a stream that fails.

VIDPACK_EXPORT bool WriteJpegFrame(const TZVMBitmap& frame, TStream& stream, int quality);
VIDPACK_EXPORT bool WriteJpegStream(const TBitmap& bitmap, TStream& stream, int quality,
                                    std::string_view comment = {});
VIDPACK_EXPORT bool WriteJpeg(const TBitmap& bitmap, const std::string& fileName, int quality,
                              std::string_view comment = {});

}  // namespace vidpack
