// Every level is worked two rows at a time, so the row pass, the column pass and the colour
// conversion all happen while those rows are in the cache.
#include <vidpack/imaging/Mzvwavefuncs.h>
#include <vidpack/imaging/internal/Vectorized.h>
#include <vidpack/platform/Errors.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <numbers>
#include <vector>

namespace vidpack {
namespace {

constexpr double kScale = std::numbers::sqrt2 / 2;

// The top-left block of a plane.
template <class TValue>
struct TBlockOf {
  TValue* Values;
  int Width;
  int Height;
  int Stride;

  TValue* Row(int y) const { return Values + static_cast<size_t>(y) * Stride; }
  TBlockOf LowPass() const { return {Values, Width / 2, Height / 2, Stride}; }
  bool HasPairs() const { return Width >= 2 && Height >= 2; }
  operator TBlockOf<const double>() const { return {Values, Width, Height, Stride}; }
};
using TBlock = TBlockOf<double>;
using TConstBlock = TBlockOf<const double>;

void CheckPlanes(std::initializer_list<TConstPlane> planes, int width, int height, int stride,
                 int planeHeight) {
  Assert(width >= 0 && width <= stride && height >= 0 && height <= planeHeight);
  for (const TConstPlane plane : planes) {
    Assert(plane.size() >= static_cast<size_t>(stride) * planeHeight);
  }
}

// Memory that a thread keeps from frame to frame; each use has its own.
enum TScratchUse { suCopy, suRows, suColumnPass, suCount };

TBlock Scratch(TScratchUse use, int width, int height) {
  thread_local std::vector<double> buffers[suCount];
  std::vector<double>& buffer = buffers[use];
  buffer.resize(std::max(buffer.size(), static_cast<size_t>(width) * height));
  return {buffer.data(), width, height, width};
}

TConstBlock CopyOf(TConstBlock block) {
  const TBlock copy = Scratch(suCopy, block.Width, block.Height);
  for (int y = 0; y < block.Height; ++y) std::copy_n(block.Row(y), block.Width, copy.Row(y));
  return copy;
}

void ZeroUnpairedRow(TBlock block) {
  if (block.Height % 2 != 0) std::fill_n(block.Row(block.Height - 1), block.Width, 0.0);
}

// --- Colours

VIDPACK_VECTORIZED void RgbToYuv(const double* r, const double* g, const double* b,
                                 double* __restrict y, double* __restrict u, double* __restrict v,
                                 int count) {
  for (int x = 0; x < count; ++x) {
    y[x] = 0.3 * r[x] + 0.59 * g[x] + 0.11 * b[x];
    u[x] = (b[x] - y[x]) * 0.493;
    v[x] = (r[x] - y[x]) * 0.877;
  }
}

struct TRgb {
  double R, G, B;
};

inline TRgb ToRgb(double y, double u, double v) {
  const double r = v * 1.140251 + y;
  const double b = u * 2.028398 + y;
  return {r, (y - 0.3 * r - 0.11 * b) * 1.694915, b};
}

VIDPACK_VECTORIZED void YuvToRgb(const double* y, const double* u, const double* v,
                                 double* __restrict r, double* __restrict g, double* __restrict b,
                                 int count) {
  for (int x = 0; x < count; ++x) {
    const TRgb colour = ToRgb(y[x], u[x], v[x]);
    r[x] = colour.R;
    g[x] = colour.G;
    b[x] = colour.B;
  }
}

// NaN gives 0.
inline int ToLevel(double value) {
  const double positive = value > 0 ? value : 0;
  return static_cast<int>(std::rint(positive < 255 ? positive : 255));
}

VIDPACK_VECTORIZED void YuvToPixels(const double* y, const double* u, const double* v,
                                    uint32_t* pixels, int count) {
  for (int x = 0; x < count; ++x) {
    const TRgb colour = ToRgb(y[x], u[x], v[x]);
    pixels[x] = ToLevel(colour.R) << 16 | ToLevel(colour.G) << 8 | ToLevel(colour.B);
  }
}

// --- Forward

VIDPACK_VECTORIZED void SplitRows(const double* upper, const double* lower, double* __restrict sums,
                                  double* __restrict differences, int width) {
  const int pairs = width / 2;
#pragma GCC ivdep
  for (int k = 0; k < pairs; ++k) {
    const double upperLow = (upper[2 * k] + upper[2 * k + 1]) * kScale;
    const double upperHigh = (upper[2 * k] - upper[2 * k + 1]) * kScale;
    const double lowerLow = (lower[2 * k] + lower[2 * k + 1]) * kScale;
    const double lowerHigh = (lower[2 * k] - lower[2 * k + 1]) * kScale;
    sums[k] = (upperLow + lowerLow) * kScale;
    sums[pairs + k] = (upperHigh + lowerHigh) * kScale;
    differences[k] = (upperLow - lowerLow) * kScale;
    differences[pairs + k] = (upperHigh - lowerHigh) * kScale;
  }
  if (width % 2 != 0) sums[width - 1] = differences[width - 1] = 0;
}

void SplitPair(const double* upper, const double* lower, TBlock target, int pair) {
  SplitRows(upper, lower, target.Row(pair), target.Row(target.Height / 2 + pair), target.Width);
}

void Forward(TConstBlock source, TBlock target, int depth) {
  if (source.Values == target.Values) source = CopyOf(source);
  for (int k = 0; k < target.Height / 2; ++k) {
    SplitPair(source.Row(2 * k), source.Row(2 * k + 1), target, k);
  }
  ZeroUnpairedRow(target);
  if (depth > 0 && target.HasPairs()) Forward(target.LowPass(), target.LowPass(), depth - 1);
}

// --- Inverse

struct TPair {
  double First, Second;
};

inline TPair JoinPlain(double low, double detail) {
  return {(low + detail) * kScale, (low - detail) * kScale};
}

// A pair without detail on a slope leans towards its neighbours, which hides the blocks.
// low(i) and detail(i) give the coefficients i pairs away. No branches: this is the hot loop.
template <class TLow, class TDetail>
[[gnu::always_inline]] inline TPair JoinMiddle(TLow low, TDetail detail, bool isSecond,
                                               bool isLastButOne) {
  const bool flat = detail(0) == 0;
  const bool leansBack =
      flat & (detail(-1) == 0) & (low(0) != low(1)) & (isLastButOne | (low(1) != low(2)));
  const bool leansOn =
      flat & (detail(1) == 0) & (low(0) != low(-1)) & (isSecond | (low(-1) != low(-2)));
  const double back = 0.8 * low(0) + 0.2 * low(-1);
  const double on = 0.8 * low(0) + 0.2 * low(1);
  return {(leansBack ? back : low(0) + detail(0)) * kScale,
          (leansOn ? on : low(0) - detail(0)) * kScale};
}

VIDPACK_VECTORIZED void JoinColumns(TConstBlock source, int k, double* __restrict upper,
                                    double* __restrict lower) {
  const int pairs = source.Height / 2;
  const auto store = [&](int x, TPair pair) {
    upper[x] = pair.First;
    lower[x] = pair.Second;
  };
  const double* const lows = source.Row(k);
  const double* const details = source.Row(pairs + k);
  if (k == 0 || k == pairs - 1) {
    for (int x = 0; x < source.Width; ++x) store(x, JoinPlain(lows[x], details[x]));
    return;
  }
  const double* const lowRows[] = {source.Row(std::max(k - 2, 0)), source.Row(k - 1), lows,
                                   source.Row(k + 1), source.Row(k + 2)};
  const double* const detailRows[] = {details - source.Stride, details, details + source.Stride};
  const bool isSecond = k == 1;
  const bool isLastButOne = k == pairs - 2;
#pragma GCC ivdep
  for (int x = 0; x < source.Width; ++x) {
    store(x, JoinMiddle([&](int i) { return lowRows[2 + i][x]; },
                        [&](int i) { return detailRows[1 + i][x]; }, isSecond, isLastButOne));
  }
}

// row[-1] must be readable.
VIDPACK_VECTORIZED void JoinRow(const double* row, double* __restrict target, int width) {
  const int pairs = width / 2;
  const auto store = [&](int k, TPair pair) {
    target[2 * k] = pair.First;
    target[2 * k + 1] = pair.Second;
  };
  if (width % 2 != 0) target[width - 1] = 0;
  if (pairs == 0) return;
  for (const int k : {0, pairs - 1}) store(k, JoinPlain(row[k], row[pairs + k]));
#pragma GCC ivdep
  for (int k = 1; k < pairs - 1; ++k) {
    store(k, JoinMiddle([&](int i) { return row[k + i]; },
                        [&](int i) { return row[pairs + k + i]; }, k == 1, k == pairs - 2));
  }
}

// Rebuilds rows 2k and 2k + 1.
void JoinPair(TConstBlock source, int k, double* upper, double* lower) {
  const TBlock rows = Scratch(suColumnPass, source.Width + 1, 2);
  JoinColumns(source, k, rows.Row(0) + 1, rows.Row(1) + 1);
  JoinRow(rows.Row(0) + 1, upper, source.Width);
  JoinRow(rows.Row(1) + 1, lower, source.Width);
}

void Inverse(TBlock source, TBlock target, int depth);

void InvertCoarserLevels(TBlock block, int depth) {
  if (depth > 0 && block.HasPairs()) Inverse(block.LowPass(), block.LowPass(), depth - 1);
}

void Inverse(TBlock source, TBlock target, int depth) {
  InvertCoarserLevels(source, depth);
  const TConstBlock level = source.Values == target.Values ? CopyOf(source) : TConstBlock(source);
  for (int k = 0; k < target.Height / 2; ++k) {
    JoinPair(level, k, target.Row(2 * k), target.Row(2 * k + 1));
  }
  ZeroUnpairedRow(target);
}

// Calls take(y, rows) for every row of the picture; rows.Row(c) is that row of channel c.
template <class TTake>
void InvertByRows(std::initializer_list<pfarray> channels, int width, int height, int stride,
                  int depth, TTake take) {
  const TBlock rows = Scratch(suRows, width, 6);
  const TBlock upper = {rows.Row(0), width, 3, width};
  const TBlock lower = {rows.Row(3), width, 3, width};
  for (const pfarray plane : channels) {
    InvertCoarserLevels({plane.data(), width, height, stride}, depth);
  }
  for (int k = 0; k < height / 2; ++k) {
    for (int c = 0; const pfarray plane : channels) {
      JoinPair({plane.data(), width, height, stride}, k, upper.Row(c), lower.Row(c));
      ++c;
    }
    take(2 * k, upper);
    take(2 * k + 1, lower);
  }
  if (height % 2 == 0) return;
  std::fill_n(upper.Values, 3 * width, 0.0);
  take(height - 1, upper);
}

}  // namespace

void WaveletGS(TConstPlane source, pfarray target, int width, int height, int stride,
               int planeHeight, int depth) {
  CheckPlanes({source, target}, width, height, stride, planeHeight);
  Forward({source.data(), width, height, stride}, {target.data(), width, height, stride}, depth);
}

void WaveletRGB(TConstPlane r, TConstPlane g, TConstPlane b, pfarray y, pfarray u, pfarray v,
                int width, int height, int stride, int planeHeight, int depth) {
  CheckPlanes({r, g, b, y, u, v}, width, height, stride, planeHeight);
  const TBlock targets[] = {{y.data(), width, height, stride},
                            {u.data(), width, height, stride},
                            {v.data(), width, height, stride}};
  const TBlock rows = Scratch(suRows, width, 6);
  for (int k = 0; k < height / 2; ++k) {
    for (const int i : {0, 1}) {
      const size_t start = static_cast<size_t>(2 * k + i) * stride;
      RgbToYuv(r.data() + start, g.data() + start, b.data() + start, rows.Row(3 * i),
               rows.Row(3 * i + 1), rows.Row(3 * i + 2), width);
    }
    for (const int c : {0, 1, 2}) SplitPair(rows.Row(c), rows.Row(3 + c), targets[c], k);
  }
  for (const TBlock& target : targets) {
    ZeroUnpairedRow(target);
    if (depth > 0) Forward(target.LowPass(), target.LowPass(), depth - 1);
  }
}

void DeWaveletGS(pfarray source, pfarray target, int width, int height, int stride, int planeHeight,
                 int depth) {
  CheckPlanes({source, target}, width, height, stride, planeHeight);
  Inverse({source.data(), width, height, stride}, {target.data(), width, height, stride}, depth);
}

void DeWaveletRGB(pfarray y, pfarray u, pfarray v, pfarray r, pfarray g, pfarray b, int width,
                  int height, int stride, int planeHeight, int depth) {
  CheckPlanes({y, u, v, r, g, b}, width, height, stride, planeHeight);
  InvertByRows({y, u, v}, width, height, stride, depth, [&](int row, TBlock yuv) {
    const size_t start = static_cast<size_t>(row) * stride;
    YuvToRgb(yuv.Row(0), yuv.Row(1), yuv.Row(2), r.data() + start, g.data() + start,
             b.data() + start, width);
  });
}

void DeWaveletToPixels(pfarray y, pfarray u, pfarray v, std::span<uint32_t> pixels, int width,
                       int height, int depth) {
  CheckPlanes({y}, width, height, width, height);
  Assert(pixels.size() >= static_cast<size_t>(width) * height);
  const auto pixelRow = [&](int row) { return pixels.data() + static_cast<size_t>(row) * width; };
  if (u.empty() && v.empty()) {
    InvertByRows({y}, width, height, width, depth, [&](int row, TBlock grey) {
      std::transform(grey.Values, grey.Values + width, pixelRow(row),
                     [](double value) { return ToLevel(value) * 0x010101; });
    });
    return;
  }
  CheckPlanes({u, v}, width, height, width, height);
  InvertByRows({y, u, v}, width, height, width, depth, [&](int row, TBlock yuv) {
    YuvToPixels(yuv.Row(0), yuv.Row(1), yuv.Row(2), pixelRow(row), width);
  });
}

}  // namespace vidpack
