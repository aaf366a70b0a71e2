#pragma once

#include <vidpack/platform/Export.h>

#include <cstdint>

namespace vidpack {

// 0x00BBGGRR, or one of the system colours below. A frame's pixels are 0xAARRGGBB instead.
using TColor = uint32_t;

constexpr TColor RGB(uint8_t red, uint8_t green, uint8_t blue) {
  return red | green << 8 | blue << 16;
}

inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clMaroon = 0x000080;
inline constexpr TColor clGreen = 0x008000;
inline constexpr TColor clNavy = 0x800000;
inline constexpr TColor clGray = 0x808080;
inline constexpr TColor clSilver = 0xC0C0C0;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clLime = 0x00FF00;
inline constexpr TColor clYellow = 0x00FFFF;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clNone = 0x1FFFFFFF;
inline constexpr TColor clDefault = 0x20000000;

// These follow the application's palette.
inline constexpr TColor clWindow = 0xFF000005;
inline constexpr TColor clWindowText = 0xFF000008;
inline constexpr TColor clHighlight = 0xFF00000D;
inline constexpr TColor clHighlightText = 0xFF00000E;
inline constexpr TColor clBtnFace = 0xFF00000F;
inline constexpr TColor clBtnShadow = 0xFF000010;
inline constexpr TColor clGrayText = 0xFF000011;
inline constexpr TColor clBtnText = 0xFF000012;
inline constexpr TColor clBtnHighlight = 0xFF000014;
inline constexpr TColor cl3DDkShadow = 0xFF000015;
inline constexpr TColor cl3DLight = 0xFF000016;
inline constexpr TColor clInfoText = 0xFF000017;
inline constexpr TColor clInfoBk = 0xFF000018;

// Resolves a system colour; any other is given back as it is.
VIDPACK_EXPORT TColor ColorToRGB(TColor color);

// The opaque 0xAARRGGBB pixel of a colour.
inline uint32_t ColorToPixel(TColor color) {
  return 0xFF000000 | __builtin_bswap32(ColorToRGB(color)) >> 8;
}

constexpr TColor PixelToColor(uint32_t pixel) { return __builtin_bswap32(pixel) >> 8; }

}  // namespace vidpack
