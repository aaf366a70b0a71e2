// One row of a frame to and from the packed layouts of devices, files and platform bitmaps.
#pragma once

#include <vidpack/platform/Bytes.h>

namespace vidpack {

// `in` holds at least out.size() pixels of 8 (grey), 15 (5-5-5), 16 (5-6-5), 24 or 32 bits, blue
// first. Only 32 bits bring their own alpha; the others are opaque.
void UnpackRow(int bitsPerPixel, TByteView in, std::span<uint32_t> out);

// To 24 or 32 bits.
void PackRow(int bitsPerPixel, std::span<const uint32_t> in, std::span<uint8_t> out);

}  // namespace vidpack
