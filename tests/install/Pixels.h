// How far apart two 0xRRGGBB colours are, for coders and screens that come near but not exact.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace vidpack::test {

// The largest difference of the three channels; alpha is left out.
inline int ColourDistance(uint32_t a, uint32_t b) {
  int largest = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    largest = std::max(largest, std::abs(static_cast<int>(a >> shift & 0xFF) -
                                         static_cast<int>(b >> shift & 0xFF)));
  }
  return largest;
}

}  // namespace vidpack::test
