// Web cameras deliver raw YUV. These turn one full-range frame, with no padding after its rows,
// into 0xFFRRGGBB pixels. With an odd size the chroma covers the last column and row too.
//
// False, with nothing written, when a side is below 1 or a buffer is too short.
#pragma once

#include <vidpack/platform/Bytes.h>
#include <vidpack/platform/Export.h>

namespace vidpack {

using TYUVConverter = bool(TByteView src, std::span<uint32_t> dst, int width, int height);

// Planar: 4:2:0 with U first, 4:2:0 with V first, 4:2:2 with V first.
VIDPACK_EXPORT TYUVConverter I420ToRGB, YV12ToRGB, YV16ToRGB;
// Interleaved chroma: 4:2:0 as UV and VU, 4:2:2 as UV and VU.
VIDPACK_EXPORT TYUVConverter NV12ToRGB, NV21ToRGB, NV16ToRGB, NV61ToRGB;
// Packed 4:2:2, named for the order of their bytes (YUY2 is YUYV).
VIDPACK_EXPORT TYUVConverter YUY2ToRGB, UYVYToRGB, YVYUToRGB, VYUYToRGB;
// Packed 4:4:4, four bytes a pixel: V, U, Y and an alpha that is dropped.
VIDPACK_EXPORT TYUVConverter VUYAToRGB;

}  // namespace vidpack
