#include <vidpack/imaging/Mzvwavefuncs.h>
#include <vidpack/imaging/internal/Vectorized.h>
#include <vidpack/platform/Errors.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace vidpack {
namespace {

constexpr double kPeakOfEmptyRegion = 1e8;

void CheckPlane(size_t size, int width, int height, int depth) {
  Assert(width >= 0 && height >= 0 && size >= static_cast<size_t>(width) * height);
  Assert(depth >= 0 && depth <= kMaxWaveletDepth);
}

// Calls visit(start, count) for each row of a level's details; level depth + 1 is the
// approximation.
template <class TVisit>
void ForEachRun(int width, int height, int depth, int level, TVisit visit) {
  const int lowPassRows = level > depth ? 0 : height >> (level + 1);
  for (int y = 0; y < height >> level; ++y) {
    const int left = y < lowPassRows ? width >> (level + 1) : 0;
    const int count = (width >> level) - left;
    if (count > 0) visit(static_cast<size_t>(y) * width + left, count);
  }
}

// Magnitudes order as their bit patterns do, with infinity and NaN above all others.
VIDPACK_VECTORIZED double LargestMagnitude(const double* values, int count) {
  int64_t largest = 0;
  for (int i = 0; i < count; ++i) {
    largest = std::max(largest, std::bit_cast<int64_t>(values[i]) & INT64_MAX);
  }
  return std::bit_cast<double>(largest);
}

double LargestAfterCleaning(double* values, int count) {
  if (const double largest = LargestMagnitude(values, count); std::isfinite(largest)) {
    return largest;
  }
  std::replace_if(
      values, values + count, [](double value) { return !std::isfinite(value); }, 0.0);
  return LargestMagnitude(values, count);
}

// The factor is finite and keeps every product within the quantiser's range.
VIDPACK_VECTORIZED void Quantise(const double* values, int32_t* target, int count, double factor) {
  for (int i = 0; i < count; ++i) target[i] = static_cast<int32_t>(std::rint(values[i] * factor));
}

VIDPACK_VECTORIZED void Dequantise(const int32_t* values, double* target, int count, double step) {
  for (int i = 0; i < count; ++i) target[i] = values[i] * step;
}

VIDPACK_VECTORIZED int ZeroSmall(double* values, int count, double threshold) {
  int64_t zeroed = 0;
  for (int i = 0; i < count; ++i) {
    const double magnitude = std::abs(values[i]);
    const bool finite = magnitude <= std::numeric_limits<double>::max();
    const bool small = magnitude <= threshold;
    zeroed += finite & small & (magnitude != 0);
    values[i] = (finite & !small) ? values[i] : 0;
  }
  return static_cast<int>(zeroed);
}

}  // namespace

int WaveletZeroOutGS(pfarray plane, double threshold, int width, int height, int depth) {
  CheckPlane(plane.size(), width, height, depth);
  const int left = width >> (depth + 1);
  int zeroed = 0;
  for (int y = 0; y < height >> (depth + 1); ++y) {
    zeroed +=
        ZeroSmall(plane.data() + static_cast<size_t>(y) * width + left, width - left, threshold);
  }
  return zeroed;
}

void WaveletQuantGS(pfarray plane, piarray quantised, int width, int height, int depth, int bits,
                    pfarray factors) {
  if (std::min(width, height) <= 0 || std::max(width, height) > kMaxWaveletSide) return;
  CheckPlane(std::min(plane.size(), quantised.size()), width, height, depth);
  Assert(std::ssize(factors) >= depth + 2 && bits >= 0 && bits < 31);
  const double range = (1 << bits) - 1;
  for (int level = 0; level <= depth + 1; ++level) {
    double peak = -1;
    ForEachRun(width, height, depth, level, [&](size_t start, int count) {
      peak = std::max(peak, LargestAfterCleaning(&plane[start], count));
    });
    const double factor = range / (peak < 0 ? kPeakOfEmptyRegion : peak);
    factors[level] = std::isfinite(factor) ? factor : 0;
    ForEachRun(width, height, depth, level, [&](size_t start, int count) {
      Quantise(&plane[start], &quantised[start], count, factors[level]);
    });
  }
}

void WaveletQuantRGB(pfarray y, pfarray u, pfarray v, piarray quantisedY, piarray quantisedU,
                     piarray quantisedV, int width, int height, int depth, int bitsY, int bitsU,
                     int bitsV, pfarray factorsY, pfarray factorsU, pfarray factorsV) {
  WaveletQuantGS(y, quantisedY, width, height, depth, bitsY, factorsY);
  WaveletQuantGS(u, quantisedU, width, height, depth, bitsU, factorsU);
  WaveletQuantGS(v, quantisedV, width, height, depth, bitsV, factorsV);
}

void DeWaveletQuantGS(TConstIntPlane quantised, pfarray plane, int width, int height, int depth,
                      TConstPlane factors) {
  CheckPlane(std::min(plane.size(), quantised.size()), width, height, depth);
  Assert(std::ssize(factors) >= depth + 2);
  for (int level = 0; level <= depth + 1; ++level) {
    const double step = factors[level] == 0 ? 0 : 1 / factors[level];
    ForEachRun(width, height, depth, level, [&](size_t start, int count) {
      Dequantise(&quantised[start], &plane[start], count, step);
    });
  }
}

void DeWaveletQuantRGB(TConstIntPlane quantisedY, TConstIntPlane quantisedU,
                       TConstIntPlane quantisedV, pfarray y, pfarray u, pfarray v, int width,
                       int height, int depth, TConstPlane factorsY, TConstPlane factorsU,
                       TConstPlane factorsV) {
  DeWaveletQuantGS(quantisedY, y, width, height, depth, factorsY);
  DeWaveletQuantGS(quantisedU, u, width, height, depth, factorsU);
  DeWaveletQuantGS(quantisedV, v, width, height, depth, factorsV);
}

int WaveletCountZerosGS(TConstIntPlane quantised, int width, int height) {
  CheckPlane(quantised.size(), width, height, 0);
  return static_cast<int>(
      std::ranges::count(quantised.first(static_cast<size_t>(width) * height), 0));
}

}  // namespace vidpack
