// The numbers behind the HWL codec: a Haar pyramid over planes of doubles, a threshold for small
// details and a linear quantiser. HWLStream.h packs the result; TWavelet ties it all together.
//
// A pyramid has depth + 1 levels. Level l works on the top-left (W >> l) x (H >> l) block and
// leaves its low-pass quarter in that block's top-left. An odd last row or column comes out as 0.
// A plane that is too short for the given size is an assertion failure.
#pragma once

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
void WaveletGS(TConstPlane source, pfarray target, int width, int height, int stride,
               int planeHeight, int depth);
void WaveletRGB(TConstPlane r, TConstPlane g, TConstPlane b, pfarray y, pfarray u, pfarray v,
                int width, int height, int stride, int planeHeight, int depth);

// These smooth flat regions, and use up their sources: the coarser levels are inverted in place.
void DeWaveletGS(pfarray source, pfarray target, int width, int height, int stride, int planeHeight,
                 int depth);
void DeWaveletRGB(pfarray y, pfarray u, pfarray v, pfarray r, pfarray g, pfarray b, int width,
                  int height, int stride, int planeHeight, int depth);
// The same straight into 0x00RRGGBB pixels. With `u` and `v` empty the picture is grey.
void DeWaveletToPixels(pfarray y, pfarray u, pfarray v, std::span<uint32_t> pixels, int width,
                       int height, int depth);

// --- Quantiser. A table has depth + 2 factors: one for each level, then the approximation's.

// Only in the rows of the approximation, to its right. Gives the number that it zeroed.
int WaveletZeroOutGS(pfarray plane, double threshold, int width, int height, int depth);

// Does nothing when a side is 0 or above kMaxWaveletSide.
void WaveletQuantGS(pfarray plane, piarray quantised, int width, int height, int depth, int bits,
                    pfarray factors);
void WaveletQuantRGB(pfarray y, pfarray u, pfarray v, piarray quantisedY, piarray quantisedU,
                     piarray quantisedV, int width, int height, int depth, int bitsY, int bitsU,
                     int bitsV, pfarray factorsY, pfarray factorsU, pfarray factorsV);

void DeWaveletQuantGS(TConstIntPlane quantised, pfarray plane, int width, int height, int depth,
                      TConstPlane factors);
void DeWaveletQuantRGB(TConstIntPlane quantisedY, TConstIntPlane quantisedU,
                       TConstIntPlane quantisedV, pfarray y, pfarray u, pfarray v, int width,
                       int height, int depth, TConstPlane factorsY, TConstPlane factorsU,
                       TConstPlane factorsV);

int WaveletCountZerosGS(TConstIntPlane quantised, int width, int height);

}  // namespace vidpack
