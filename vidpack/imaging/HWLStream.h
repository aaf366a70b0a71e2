// The bytes of an HWL image: a header, each channel's quantisation factors, then for each channel
// its 2-bit codes and its values. docs/imaging.md draws the layout.
#pragma once

#include <vidpack/imaging/Mzvwavefuncs.h>
#include <vidpack/imaging/PixelLimits.h>
#include <vidpack/platform/Export.h>
#include <vidpack/platform/Streams.h>

#include <array>

namespace vidpack {

inline constexpr size_t kHWLHeaderSize = 39;
inline constexpr int kHWLGrey = 8;
inline constexpr int kHWLColor = 24;

struct VIDPACK_EXPORT HWL_Header {
  std::array<char16_t, 3> ID = {u'H', u'W', u'L'};  // readers do not look at it
  uint16_t width = 0;
  uint16_t height = 0;
  uint8_t bpp = 0;
  uint8_t depth = 0;
  uint32_t bitsr = 0, bitsg = 0, bitsb = 0;  // the number of codes of Y, U and V
  uint32_t datar = 0, datag = 0, datab = 0;  // the number of their values
  uint8_t quantbitsy = 0, quantbitsu = 0, quantbitsv = 0;
};

struct VIDPACK_EXPORT THWLChannel {
  std::vector<int32_t> Plane;
  std::array<double, kMaxWaveletDepth + 2> Factors{};
  int Bits = 0;
};

// A quantised picture: Y, U and V, or a grey plane in the place of Y.
struct VIDPACK_EXPORT THWLImage {
  int Width = 0;
  int Height = 0;
  int Bpp = kHWLColor;
  int Depth = 0;
  std::array<THWLChannel, 3> Channels;

  int ChannelCount() const { return Bpp == kHWLGrey ? 1 : 3; }
  size_t PixelCount() const { return static_cast<size_t>(Width) * Height; }
  // Sides of 2 to 3000, a depth up to 16 and 1 to 8 bits in each channel that is used.
  bool FitsFormat() const;
};

// The coefficient planes that an image is decoded through.
using THWLPlanes = std::array<std::vector<double>, 3>;

// False, with nothing written, for an image that does not fit the format.
VIDPACK_EXPORT bool WriteHWLToStream(TStream& stream, const THWLImage& image);
VIDPACK_EXPORT bool WriteHWL(const std::string& fileName, const THWLImage& image);

// False, with `image` untouched and nothing allocated, for a header that does not fit the format
// or the limit, and for bytes that end early. Files that cannot be opened throw EStreamError.
VIDPACK_EXPORT bool ReadHWLFromMemory(TByteView bytes, THWLImage& image,
                                      int64_t maxPixels = kMaxDecodedPixels);
VIDPACK_EXPORT bool ReadHWLFromStream(TStream& stream, THWLImage& image,
                                      int64_t maxPixels = kMaxDecodedPixels);
VIDPACK_EXPORT bool ReadHWL(const std::string& fileName, THWLImage& image);
// Throws EStreamError for a file that is shorter than a header.
VIDPACK_EXPORT void ReadHeaderHWL(const std::string& fileName, HWL_Header& header);

VIDPACK_EXPORT void DequantiseHWL(const THWLImage& image, THWLPlanes& planes);
// 0x00RRGGBB pixels.
VIDPACK_EXPORT void RenderHWL(const THWLImage& image, THWLPlanes& work, std::span<uint32_t> pixels);

// Decodes a file into one byte for each grey pixel, or four (blue, green, red, 0) for each
// coloured one. Without `resize`, a buffer that is too small gives false.
VIDPACK_EXPORT bool HWL2Mem(TBytes& buffer, HWL_Header& header, const std::string& fileName,
                            bool resize);

}  // namespace vidpack
