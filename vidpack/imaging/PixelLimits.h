// A few forged header bytes can claim a picture of gigabytes, so every decoder takes a limit on
// width x height and checks it before it allocates.
#pragma once

#include <algorithm>
#include <cstdint>

namespace vidpack {

// The most that a frame can hold: its bytes stay below 2^31.
inline constexpr int64_t kMaxDecodedPixels = (int64_t{1} << 29) - 1;
// The limit for pictures that come from a network.
inline constexpr int64_t kMaxUntrustedPixels = 8192 * 8192;

constexpr bool FitsPixelLimit(int64_t width, int64_t height, int64_t maxPixels) {
  return width > 0 && height > 0 && width * height <= maxPixels &&
         width * height <= kMaxDecodedPixels;
}

// The limit for the next picture of a stream that comes from a network or a file: the network limit
// and, once the stream has shown pictures, some times the largest of them, so that a forged frame
// header costs nothing. A stream that really grew shows its new size after a few refusals in a row.
// One reader's own.
class TStreamPixelLimit {
 public:
  int64_t MaxPixels() const {
    constexpr int64_t kMostGrowth = 16;
    constexpr int kRefusalsBeforeGrowth = 3;
    if (FLargestShown == 0 || FRefusedInARow >= kRefusalsBeforeGrowth) return kMaxUntrustedPixels;
    return std::min(kMaxUntrustedPixels, kMostGrowth * FLargestShown);
  }
  void Shown(int width, int height) {
    FLargestShown = std::max(FLargestShown, int64_t{width} * height);
    FRefusedInARow = 0;
  }
  void Refused() { ++FRefusedInARow; }
  // For a new stream.
  void Clear() { *this = {}; }

 private:
  int64_t FLargestShown = 0;  // pixels
  int FRefusedInARow = 0;
};

}  // namespace vidpack
