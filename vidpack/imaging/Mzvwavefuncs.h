// The numbers behind the HWL codec: a Haar pyramid over planes of doubles, a threshold for small
// details and a linear quantiser. HWLStream.h packs the result; TWavelet ties it all together.
//
// A pyramid has depth + 1 levels. Level l works on the top-left (W >> l) x (H >> l) block and
// leaves its low-pass quarter in that block's top-left. An odd last row or column comes out as 0.
// A plane that is too short for the given size is an assertion failure.
#pragma once

#include <vidpack/platform/Export.h>

#include <cstdint>
#include <span>

namespace vidpack {

using pfarray = std::span<double>;
using piarray = std::span<int32_t>;
using TConstPlane = std::span<const double>;
using TConstIntPlane = std::span<const int32_t>;

inline constexpr int kMaxWaveletSide = 3000;
inline constexpr int kMaxWaveletDepth = 16;

// --- Transform. Planes are `stride` x `planeHeight`; their top-left `width` x `height` is used.

// The two planes may be the same one.
VIDPACK_EXPORT void WaveletGS(TConstPlane source, pfarray target, int width, int height, int stride,
                              int planeHeight, int depth);
VIDPACK_EXPORT void WaveletRGB(TConstPlane r, TConstPlane g, TConstPlane b, pfarray y, pfarray u,
                               pfarray v, int width, int height, int stride, int planeHeight,
                               int depth);

// These smooth flat regions, and use up their sources: the coarser levels are inverted in place.
VIDPACK_EXPORT void DeWaveletGS(pfarray source, pfarray target, int width, int height, int stride,
                                int planeHeight, int depth);
VIDPACK_EXPORT void DeWaveletRGB(pfarray y, pfarray u, pfarray v, pfarray r, pfarray g, pfarray b,
                                 int width, int height, int stride, int planeHeight, int depth);
// The same straight into 0x00RRGGBB pixels. With `u` and `v` empty the picture is grey.
VIDPACK_EXPORT void DeWaveletToPixels(pfarray y, pfarray u, pfarray v, std::span<uint32_t> pixels,
                                      int width, int height, int depth);

// --- Quantiser. A table has depth + 2 factors: one for each level, then the approximation's.

// Only in the rows of the approximation, to its right. Gives the number that it zeroed.
VIDPACK_EXPORT int WaveletZeroOutGS(pfarray plane, double threshold, int width, int height,
                                    int depth);

// Does nothing when a side is 0 or above kMaxWaveletSide.
VIDPACK_EXPORT void WaveletQuantGS(pfarray plane, piarray quantised, int width, int height,
                                   int depth, int bits, pfarray factors);
VIDPACK_EXPORT void WaveletQuantRGB(pfarray y, pfarray u, pfarray v, piarray quantisedY,
                                    piarray quantisedU, piarray quantisedV, int width, int height,
                                    int depth, int bitsY, int bitsU, int bitsV, pfarray factorsY,
                                    pfarray factorsU, pfarray factorsV);

VIDPACK_EXPORT void DeWaveletQuantGS(TConstIntPlane quantised, pfarray plane, int width, int height,
                                     int depth, TConstPlane factors);
VIDPACK_EXPORT void DeWaveletQuantRGB(TConstIntPlane quantisedY, TConstIntPlane quantisedU,
                                      TConstIntPlane quantisedV, pfarray y, pfarray u, pfarray v,
                                      int width, int height, int depth, TConstPlane factorsY,
                                      TConstPlane factorsU, TConstPlane factorsV);

VIDPACK_EXPORT int WaveletCountZerosGS(TConstIntPlane quantised, int width, int height);

}  // namespace vidpack
