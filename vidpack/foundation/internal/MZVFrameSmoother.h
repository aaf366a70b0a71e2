// The history behind TZVMCustomBitmap::SmoothImage.
#pragma once

#include <vidpack/foundation/MZVPixelBuffer.h>

#include <array>

namespace vidpack {

// The history shares the frames' own pixels, so nothing is copied into it.
class TFrameSmoother {
 public:
  int Count() const { return FCount; }
  void Clear();

  // What to show in place of `shown` now that `frame` has come. Both have the history's size.
  TPixelBuffer Feed(const TPixelBuffer& frame, const TPixelBuffer& shown);

 private:
  std::array<TPixelBuffer, 3> FHistory;  // newest first
  int FCount = 0;
  int64_t FUpdateTime = 0;
};

}  // namespace vidpack
