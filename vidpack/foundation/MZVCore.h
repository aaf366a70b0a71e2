// Rectangles and colours. The routines that draw are in MZVCoreCanvas.h.
#pragma once

#include <vidpack/platform/Color.h>
#include <vidpack/platform/Export.h>
#include <vidpack/platform/Geometry.h>

namespace vidpack {

// --- Rectangles

constexpr TPoint ZVMPoint(int x, int y) { return {x, y}; }
constexpr TRect ZVMRect(int left, int top, int right, int bottom) {
  return {left, top, right, bottom};
}
constexpr TRect ZVMBounds(int left, int top, int width, int height) {
  return Bounds(left, top, width, height);
}
constexpr TRect RectToZVMRect(const TRect& rect) { return rect; }
constexpr TRect ZVMRectToRect(const TRect& rect) { return rect; }

constexpr void ZVMUnionRect(TRect& dest, const TRect& a, const TRect& b) { dest = a.United(b); }
// True when they share a pixel.
VIDPACK_EXPORT bool ZVMIntersectRect(TRect& dest, const TRect& a, const TRect& b);

// Unlike TRect::IsEmpty, a line is not empty; only a point or an inverted rectangle is.
VIDPACK_EXPORT bool ZVMIsRectEmptyEx(const TRect& rect);
// Also true for rectangles that only share an edge.
VIDPACK_EXPORT bool ZVMIntersectRectEx2(const TRect& a, const TRect& b);
// Intersects them after growing each by a pixel on every side.
VIDPACK_EXPORT bool ZVMIntersectInflatedRect(TRect& dest, const TRect& a, const TRect& b);

// Moves all four edges to 0..width - 1 and 0..height - 1.
VIDPACK_EXPORT void ZVMCheckBounds(TRect& rect, int width, int height);
// Scales the position and the size, each rounded by itself.
VIDPACK_EXPORT TRect ZVMScaleRect(const TRect& rect, double scaleX, double scaleY);

// --- Colours

inline TColor ZVMColorToRGB(TColor color) { return ColorToRGB(color); }
constexpr uint8_t ZVMGetRValue(TColor color) { return color & 0xFF; }
constexpr uint8_t ZVMGetGValue(TColor color) { return color >> 8 & 0xFF; }
constexpr uint8_t ZVMGetBValue(TColor color) { return color >> 16 & 0xFF; }

// With `swap` the result is laid out as a frame's pixel.
constexpr uint32_t zvmRGB(int red, int green, int blue, bool swap = false) {
  return swap ? RGB(blue, green, red) : RGB(red, green, blue);
}
constexpr uint32_t zvmRGBA(int red, int green, int blue, int alpha, bool swap = false) {
  return zvmRGB(red, green, blue, swap) | static_cast<uint32_t>(alpha) << 24;
}

// `alpha` of the first and the rest of the second. The sum is divided by 256, so white gives
// 0xFEFEFE.
VIDPACK_EXPORT TColor MixerColors(TColor first, TColor second, double alpha);
constexpr float GetColorOpacity(TColor color) { return static_cast<float>(color >> 24) / 255; }
// Lighter for a factor above 1, darker below. System colours are not resolved.
VIDPACK_EXPORT TColor ZVMChangeColorLuminance(TColor color, float factor);

}  // namespace vidpack
