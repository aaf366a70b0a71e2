// The PNG and JPEG coders that are always there. They work on any thread and need no display.
#pragma once

#include <vidpack/platform/Geometry.h>
#include <vidpack/platform/Streams.h>

#include <functional>

namespace vidpack {

enum TImageFormat : uint8_t { ifJPEG, ifPNG };

// Gives the place for a decoded picture's pixels.
using TPixelAllocator = std::function<std::span<uint32_t>(TSize size)>;

// Makes opaque 0xFFRRGGBB pixels. `allocate` is called once the header has given the size, and the
// picture is decoded into what it gives: when the decoding then fails, false, and those pixels hold
// whatever it had reached. A picture of more than `maxPixels` is refused by its header.
bool DecodeImage(TByteView bytes, TImageFormat format, int64_t maxPixels,
                 const TPixelAllocator& allocate);

// Ignores alpha. `level` is a JPEG's quality, 1 to 100, or a PNG's compression, 0 to 9. Throws
// EStreamError when the stream does not take the bytes.
bool EncodeImage(std::span<const uint32_t> pixels, TSize size, TImageFormat format, int level,
                 TStream& stream);

}  // namespace vidpack
