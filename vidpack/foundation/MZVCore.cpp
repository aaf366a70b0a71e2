#include <vidpack/foundation/MZVCore.h>
#include <vidpack/platform/internal/Math.h>

namespace vidpack {
namespace {

// Hue, luminance and saturation, each from 0 to 240.
struct THLS {
  double Hue;
  double Luminance;
  double Saturation;
};

double WrappedHue(double hue) { return hue < 0 ? hue + 240 : hue > 240 ? hue - 240 : hue; }

THLS ToHLS(TColor system) {
  const TColor color = ColorToRGB(system);
  const double red = ZVMGetRValue(color);
  const double green = ZVMGetGValue(color);
  const double blue = ZVMGetBValue(color);
  const double high = std::max({red, green, blue});
  const double low = std::min({red, green, blue});
  const double range = high - low;
  const double luminance = std::trunc(((high + low) * 240 + 255) / 510);
  if (range == 0) return {160, luminance, 0};

  const double room = luminance <= 120 ? high + low : 510 - high - low;
  const auto distance = [&](double channel) {
    return std::trunc(((high - channel) * 40 + range / 2) / range);
  };
  const double hue = red == high     ? distance(blue) - distance(green)
                     : green == high ? 80 + distance(red) - distance(blue)
                                     : 160 + distance(green) - distance(red);
  return {WrappedHue(hue), luminance, std::trunc((range * 240 + room / 2) / room)};
}

uint8_t ToChannel(double value) {
  return value > 255 ? 255 : static_cast<uint8_t>(RoundHalfEven(value));
}

TColor FromHLS(const THLS& color) {
  const double luminance = color.Luminance;
  const double saturation = color.Saturation;
  if (saturation == 0) return ToChannel(luminance * 255 / 240) * 0x010101U;

  const double high = luminance <= 120
                          ? (luminance * (240 + saturation) + 120) / 240
                          : luminance + saturation - (luminance * saturation + 120) / 240;
  const double low = 2 * luminance - high;
  const auto channel = [&](double hue) {
    hue = WrappedHue(hue);
    const double level = hue < 40    ? low + ((high - low) * hue + 20) / 40
                         : hue < 120 ? high
                         : hue < 160 ? low + ((high - low) * (160 - hue) + 20) / 40
                                     : low;
    return ToChannel((RoundHalfEven(level) * 255.0 + 120) / 240);
  };
  return RGB(channel(color.Hue + 80), channel(color.Hue), channel(color.Hue - 80));
}

}  // namespace

bool ZVMIntersectRect(TRect& dest, const TRect& a, const TRect& b) {
  dest = a.Intersected(b);
  return !dest.IsEmpty();
}

bool ZVMIsRectEmptyEx(const TRect& rect) {
  return rect.Right < rect.Left || rect.Bottom < rect.Top ||
         (rect.Right == rect.Left && rect.Bottom == rect.Top);
}

bool ZVMIntersectRectEx2(const TRect& a, const TRect& b) {
  return !ZVMIsRectEmptyEx({std::max(a.Left, b.Left), std::max(a.Top, b.Top),
                            std::min(a.Right, b.Right), std::min(a.Bottom, b.Bottom)});
}

bool ZVMIntersectInflatedRect(TRect& dest, const TRect& a, const TRect& b) {
  return ZVMIntersectRect(dest, a.Inflated(1, 1), b.Inflated(1, 1));
}

void ZVMCheckBounds(TRect& rect, int width, int height) {
  const auto inside = [](int edge, int size) { return std::max(std::min(edge, size - 1), 0); };
  rect = {inside(rect.Left, width), inside(rect.Top, height), inside(rect.Right, width),
          inside(rect.Bottom, height)};
}

TRect ZVMScaleRect(const TRect& rect, double scaleX, double scaleY) {
  return Bounds(RoundHalfEven(rect.Left * scaleX), RoundHalfEven(rect.Top * scaleY),
                RoundHalfEven(rect.Width() * scaleX), RoundHalfEven(rect.Height() * scaleY));
}

TColor MixerColors(TColor first, TColor second, double alpha) {
  const int weight = RoundHalfEven(alpha * 255) & 0xFF;
  const auto mix = [&](uint8_t (*channel)(TColor)) {
    return static_cast<uint8_t>((channel(first) * weight + channel(second) * (255 - weight)) >> 8);
  };
  return RGB(mix(ZVMGetRValue), mix(ZVMGetGValue), mix(ZVMGetBValue));
}

TColor ZVMChangeColorLuminance(TColor color, float factor) {
  THLS shade = ToHLS(color);
  shade.Luminance = RoundHalfEven<uint16_t>(shade.Luminance * factor);
  return FromHLS(shade);
}

}  // namespace vidpack
