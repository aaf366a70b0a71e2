// A few forged header bytes can claim a picture of gigabytes, so every decoder takes a limit on
// width x height and checks it before it allocates.
#pragma once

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

}  // namespace vidpack
