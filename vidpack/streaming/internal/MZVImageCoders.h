// The four picture codings of the streaming protocol behind one pair of calls, and the arithmetic
// of difference images, which the sender and the receiver must do alike.
#pragma once

#include <vidpack/platform/Export.h>

#include <vidpack/imaging/MZVImg.h>
#include <vidpack/imaging/MZVWavelet.h>
#include <vidpack/streaming/internal/MZVPayloads.h>

namespace vidpack {

// One thread at a time.
class VIDPACK_INTERNAL TZVImageCoders {
 public:
  TZVImageCoders();

  // Empty when the coding cannot take the picture.
  TBytes Encode(uint8_t imageType, const TZVMBitmap& picture, int quality);
  // Empty for an unknown type, bad bytes, or a picture too large to take from a peer.
  TZVMBitmap Decode(uint8_t imageType, TByteView image);

 private:
  TZVImageWrapper FJpeg;
  TWavelet FWavelet;
};

// Each colour is (picture - reference + 255) / 2. The rectangle lies inside both.
VIDPACK_INTERNAL TZVMBitmap MakeDifference(const TZVMBitmap& picture, const TZVMBitmap& reference,
                                           const TRect& rect);

// Draws a decoded block, or adds its difference, as far as it lies inside both pictures.
VIDPACK_INTERNAL void ApplyBlock(TZVMBitmap& reference, const TZVFrameBlock& block,
                                 const TZVMBitmap& decoded);

}  // namespace vidpack
