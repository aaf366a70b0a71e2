// Reads and writes JPEG through libjpeg, straight to and from a picture's own rows. Any number of
// threads may code at once. TZVImageWrapper (MZVImg.h) is the easier way in.
#pragma once

#include <vidpack/foundation/MZVBitmap.h>
#include <vidpack/imaging/PixelLimits.h>

namespace vidpack {

// Called by Initialize and Finalize.
void InitializeLibJpeg();
void FinalizeLibJpeg();

// Whether libjpeg is loaded. Without it everything below fails and touches nothing.
bool InitDone();
// The last message of any thread's call: "ERROR [code] text" or, for a warning, "OUTPUT [code]
// text". Each read and write clears it first.
std::string LastError();

// --- Reading. An error before the first row throws EZVMediaError, or what the stream threw, and
// leaves the picture as it was. Bytes that end early are only a warning: libjpeg makes up the rest.

enum TJpegReadResult : uint8_t {
  jrRefused,   // no library, or no size
  jrTooLarge,  // more pixels than the limit
  jrDamaged,   // an error among the rows; those after it are black
  jrDone
};

TJpegReadResult ReadJpegFrame(TByteView bytes, TZVMBitmap& frame, int64_t maxPixels);
TJpegReadResult ReadJpegFrame(TStream& stream, TZVMBitmap& frame, int64_t maxPixels);

// The bitmap becomes pf24bit. A damaged picture gives true.
bool ReadJpegStream(TStream& stream, TBitmap& bitmap, bool accurateDCT);
bool ReadJpeg(const std::string& fileName, TBitmap& bitmap, bool accurateDCT);

// --- Writing. False for an empty picture, a bitmap that is not pf24bit, or a stream that fails.

bool WriteJpegFrame(const TZVMBitmap& frame, TStream& stream, int quality);
bool WriteJpegStream(const TBitmap& bitmap, TStream& stream, int quality,
                     std::string_view comment = {});
bool WriteJpeg(const TBitmap& bitmap, const std::string& fileName, int quality,
               std::string_view comment = {});

}  // namespace vidpack
