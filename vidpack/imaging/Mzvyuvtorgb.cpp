/*
 * Converts YUV frames to opaque RGB pixels with integer arithmetic. Each public converter picks a
 * layout through template arguments and, for planar data, the chroma order and row sharing.
 * ConvertPlanar and ConvertPacked check both buffers before writing, then hand over one row at a
 * time. The row functions feed ConvertPairs, which works out the chroma once for two pixels;
 * VUYAToRGB has chroma for each pixel and calls Chroma and Pixel directly. Nothing is kept between
 * calls.
 */
#include <vidpack/imaging/Mzvyuvtorgb.h>
#include <vidpack/imaging/internal/Vectorized.h>

#include <algorithm>

namespace vidpack {
namespace {

// The formula's constants have four decimals, so integers in this unit are exact.
constexpr int kUnit = 10000;

// What a U and V add to the luma, rounded. Only green can land on a half.
struct TChroma {
  int Red, Green, Blue;
  int GreenMask;  // clears the lowest bit on a half, which rounds to even
};

// Luma is a whole number, so the chroma share can be rounded once here and added to several lumas
// without changing the result.
inline TChroma Chroma(int u, int v) {
  constexpr int kLift = 256;  // keeps the dividends positive
  // Adding half a unit makes the truncating division round to nearest, which works only for
  // positive dividends. The lowest case, blue at u = 0, is -2277120 + 2565000 = 287880. With v =
  // 0, red is 763400 / 10000 - 256 = -180, for an exact -180.16.
  const auto lifted = [](int amount) -> unsigned { return amount + kLift * kUnit + kUnit / 2; };
  const auto whole = [](unsigned amount) { return static_cast<int>(amount / kUnit) - kLift; };
  const unsigned green = lifted(-3455 * (u - 128) - 7169 * (v - 128));
  // No remainder after adding the half means an exact half, which the division has rounded up. For
  // u = 210, v = 138 green is -35.5 and becomes -35: y = 100 gives 65, masked to 64, and y = 101
  // gives 66, which stays.
  return {whole(lifted(14075 * (v - 128))), whole(green), whole(lifted(17790 * (u - 128))),
          green % kUnit == 0 ? ~1 : ~0};
}

inline uint32_t Pixel(int y, const TChroma& chroma) {
  const auto level = [](int value) { return std::min(std::max(value, 0), 255); };
  return 0xFF000000 | level(y + chroma.Red) << 16 |
         level((y + chroma.Green) & chroma.GreenMask) << 8 | level(y + chroma.Blue);
}

// sample(k) gives pair k of the row.
struct TSample {
  int Y0, Y1, U, V;
};

template <class TGetSample>
[[gnu::always_inline]] inline void ConvertPairs(uint32_t* __restrict row, int pairs,
                                                TGetSample sample) {
  for (int k = 0; k < pairs; ++k) {
    const TSample pair = sample(k);
    const TChroma chroma = Chroma(pair.U, pair.V);
    row[2 * k] = Pixel(pair.Y0, chroma);
    row[2 * k + 1] = Pixel(pair.Y1, chroma);
  }
}

template <int kChromaStep>
VIDPACK_VECTORIZED void ConvertPlanarRow(const uint8_t* y, const uint8_t* u, const uint8_t* v,
                                         uint32_t* __restrict row, int width) {
  ConvertPairs(row, width / 2, [=](int k) {
    return TSample{y[2 * k], y[2 * k + 1], u[k * kChromaStep], v[k * kChromaStep]};
  });
  if (width % 2 == 0) return;
  // The last pixel of an odd row has a chroma sample to itself. Width 5 makes two pairs, so this
  // is sample 2, at offset 4 when U and V alternate.
  const int last = width / 2 * kChromaStep;
  row[width - 1] = Pixel(y[width - 1], Chroma(u[last], v[last]));
}

template <int kY, int kU, int kV>
VIDPACK_VECTORIZED void ConvertPackedRow(const uint8_t* bytes, uint32_t* __restrict row,
                                         int width) {
  ConvertPairs(row, width / 2, [=](int k) {
    const uint8_t* group = bytes + 4 * k;
    return TSample{group[kY], group[kY + 2], group[kU], group[kV]};
  });
  if (width % 2 == 0) return;
  // An odd row ends in a full group of which only the first Y is used. For width 5 it starts at
  // byte 8.
  const uint8_t* group = bytes + 2 * (width - 1);
  row[width - 1] = Pixel(group[kY], Chroma(group[kU], group[kV]));
}

bool Holds(std::span<uint32_t> dst, int width, int height) {
  // The signs are tested first, so the cast never sees a negative width.
  return width > 0 && height > 0 && dst.size() >= static_cast<size_t>(width) * height;
}

enum TChromaStep { csPlanes = 1, csInterleaved = 2 };
enum TRowsPerChroma { rc422 = 1, rc420 = 2 };
enum TChromaOrder { coUV, coVU };

template <TChromaStep kStep>
bool ConvertPlanar(TByteView src, std::span<uint32_t> dst, int width, int height,
                   TRowsPerChroma rowsPerChroma, TChromaOrder order) {
  if (!Holds(dst, width, height)) return false;
  const size_t lumaSize = static_cast<size_t>(width) * height;
  const size_t chromaWidth = (width + size_t{1}) / 2;
  // Both chroma sides round up. A 5 x 3 picture in 4:2:0 has 15 luma bytes and two chroma planes
  // of 3 x 2, 27 bytes in all.
  const size_t chromaSize = chromaWidth * ((height + size_t{rowsPerChroma} - 1) / rowsPerChroma);
  if (src.size() < lumaSize + 2 * chromaSize) return false;

  const uint8_t* u = &src[lumaSize];
  // Interleaved samples start one byte apart, separate planes one whole plane apart. The swap
  // below then covers V-first layouts by exchanging pointers alone.
  const uint8_t* v = u + (kStep == csPlanes ? chromaSize : 1);
  if (order == coVU) std::swap(u, v);
  for (size_t y = 0; y < static_cast<size_t>(height); ++y) {
    // The division must come first so that both rows of a 4:2:0 pair get the same offset: rows 2
    // and 3 of a 5-wide interleaved picture both give 1 * 3 * 2 = 6.
    const size_t chroma = y / rowsPerChroma * chromaWidth * kStep;
    ConvertPlanarRow<kStep>(&src[y * width], u + chroma, v + chroma, &dst[y * width], width);
  }
  return true;
}

// The arguments are the places of the first Y, of U and of V in a group of four bytes.
template <int kY, int kU, int kV>
bool ConvertPacked(TByteView src, std::span<uint32_t> dst, int width, int height) {
  // Two pixels share four bytes, so 5 pixels take 12. A negative width wraps here, but Holds
  // returns false before rowSize is used.
  const size_t rowSize = (width + size_t{1}) / 2 * 4;
  if (!Holds(dst, width, height) || src.size() < rowSize * height) return false;
  for (size_t y = 0; y < static_cast<size_t>(height); ++y) {
    ConvertPackedRow<kY, kU, kV>(&src[y * rowSize], &dst[y * width], width);
  }
  return true;
}

}  // namespace

bool I420ToRGB(TByteView src, std::span<uint32_t> dst, int width, int height) {
  return ConvertPlanar<csPlanes>(src, dst, width, height, rc420, coUV);
}

bool YV12ToRGB(TByteView src, std::span<uint32_t> dst, int width, int height) {
  return ConvertPlanar<csPlanes>(src, dst, width, height, rc420, coVU);
}

bool YV16ToRGB(TByteView src, std::span<uint32_t> dst, int width, int height) {
  return ConvertPlanar<csPlanes>(src, dst, width, height, rc422, coVU);
}

bool NV12ToRGB(TByteView src, std::span<uint32_t> dst, int width, int height) {
  return ConvertPlanar<csInterleaved>(src, dst, width, height, rc420, coUV);
}

bool NV21ToRGB(TByteView src, std::span<uint32_t> dst, int width, int height) {
  return ConvertPlanar<csInterleaved>(src, dst, width, height, rc420, coVU);
}

bool NV16ToRGB(TByteView src, std::span<uint32_t> dst, int width, int height) {
  return ConvertPlanar<csInterleaved>(src, dst, width, height, rc422, coUV);
}

bool NV61ToRGB(TByteView src, std::span<uint32_t> dst, int width, int height) {
  return ConvertPlanar<csInterleaved>(src, dst, width, height, rc422, coVU);
}

// The second Y is not passed, as ConvertPackedRow takes it two bytes after the first.
bool YUY2ToRGB(TByteView src, std::span<uint32_t> dst, int width, int height) {
  return ConvertPacked<0, 1, 3>(src, dst, width, height);
}

bool UYVYToRGB(TByteView src, std::span<uint32_t> dst, int width, int height) {
  return ConvertPacked<1, 0, 2>(src, dst, width, height);
}

bool YVYUToRGB(TByteView src, std::span<uint32_t> dst, int width, int height) {
  return ConvertPacked<0, 3, 1>(src, dst, width, height);
}

bool VYUYToRGB(TByteView src, std::span<uint32_t> dst, int width, int height) {
  return ConvertPacked<1, 2, 0>(src, dst, width, height);
}

bool VUYAToRGB(TByteView src, std::span<uint32_t> dst, int width, int height) {
  const size_t count = static_cast<size_t>(width) * std::max(height, 0);
  if (!Holds(dst, width, height) || src.size() < count * 4) return false;
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* pixel = &src[4 * i];
    // The bytes 128, 128, 90 and any alpha add no chroma and give 0xFF5A5A5A.
    dst[i] = Pixel(pixel[2], Chroma(pixel[1], pixel[0]));
  }
  return true;
}

}  // namespace vidpack
