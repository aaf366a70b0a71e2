/*
 * Turns, transforms, undistorts and recolours frames held as 32-bit pixels. Turning and
 * undistorting keep a copy of the old frame and work out, for each new pixel, where it came from;
 * TransformBitmap instead pushes each old pixel to its new place. RotateBitmap serves platform
 * bitmaps by turning a TZVMBitmap made from one and assigning it back. Computed positions go
 * through NearestPoint and a ClientRect test before a pixel is touched.
 */
#include <vidpack/imaging/MZVGraphicFuncs.h>
#include <vidpack/platform/internal/Math.h>

#include <array>
#include <numbers>

namespace vidpack {
namespace {

// A quarter turn reads columns; in squares of this side they stay in the cache.
constexpr int kTileSide = 32;

// The old pixel for new (x, y) is at origin + x * stepX + y * stepY.
void TurnQuarter(TZVMBitmap& bitmap, int origin, int stepX, int stepY) {
  const TZVMBitmap old = bitmap;
  const int width = old.Height();
  const int height = old.Width();
  const uint32_t* const source = old.ConstData().data();
  uint32_t* const target = bitmap.Overwrite(width, height).data();
  for (int top = 0; top < height; top += kTileSide) {
    for (int left = 0; left < width; left += kTileSide) {
      for (int y = top; y < std::min(top + kTileSide, height); ++y) {
        for (int x = left; x < std::min(left + kTileSide, width); ++x) {
          target[y * width + x] = source[origin + x * stepX + y * stepY];
        }
      }
    }
  }
}

// Outside any picture for NaN, such as the 0 / 0 at the centre of a lens.
TPoint NearestPoint(double x, double y) {
  if (std::isnan(x) || std::isnan(y)) return {-1, -1};
  return {RoundHalfEven(x), RoundHalfEven(y)};
}

// Contrast sets the slope around level 128: contrast / 128 up to 128, then 128 / (256 - contrast).
// Contrast 192 gives 2, so level 160 becomes 32 * 128 / 64 + 128 = 192. From 256 on, the initial 0
// or 255 stands.
uint8_t AdjustLevel(int level, int64_t brightness, int64_t contrast) {
  int64_t spread = level < 128 ? 0 : 255;
  if (contrast <= 128) {
    spread = int64_t{level - 128} * contrast / 128 + 128;
  } else if (contrast < 256) {
    spread = int64_t{level - 128} * 128 / (256 - contrast) + 128;
  }
  const auto clamp = [](int64_t value) { return std::clamp<int64_t>(value, 0, 255); };
  // The inner clamp matters: with contrast 192 and brightness 64, level 255 goes 382, 255, 128,
  // where one clamp at the end would give 255.
  return clamp(clamp(spread) + (brightness - 128) * 255 / 128);
}

// Maps each new pixel back, so no holes appear. At 45 degrees the box of a 100 x 100 frame starts
// at left -71, top 0: new (71, 0) comes from old (0, 0), and new (0, 0) from (-50, 50), which is
// background.
void TurnFreely(TZVMBitmap& frame, double angle, TColor background) {
  const TZVMBitmap old = frame;
  const double sine = std::sin(angle * std::numbers::pi / 180);
  const double cosine = std::cos(angle * std::numbers::pi / 180);
  // The top-left of the box around the turned corners.
  const double left =
      RoundHalfEven(std::min(0.0, old.Width() * cosine) + std::min(0.0, -old.Height() * sine));
  const double top =
      RoundHalfEven(std::min(0.0, old.Width() * sine) + std::min(0.0, old.Height() * cosine));
  const uint32_t outside = ColorToPixel(background);
  uint32_t* target = frame.Overwrite(old.Width(), old.Height()).data();
  for (int y = 0; y < old.Height(); ++y) {
    for (int x = 0; x < old.Width(); ++x) {
      const TPoint from = NearestPoint((x + left) * cosine + (y + top) * sine,
                                       (y + top) * cosine - (x + left) * sine);
      *target++ = old.ClientRect().Contains(from) ? old.ScanLine(from.Y)[from.X] : outside;
    }
  }
}

}  // namespace

void RotateImg(TZVMBitmap& bitmap, TZVRotation rotation) {
  if (rotation == zvr90) Rotate90A(bitmap);
  if (rotation == zvr180) Rotate180A(bitmap);
  if (rotation == zvr270) Rotate270A(bitmap);
}

// New (0, 0) is the old bottom-left pixel. For 3 x 2 pixels the origin is 3 and stepX is -3, so
// new (1, 0) takes index 0, the old top-left.
void Rotate90A(TZVMBitmap& bitmap) {
  TurnQuarter(bitmap, (bitmap.Height() - 1) * bitmap.Width(), -bitmap.Width(), 1);
}

void Rotate180A(TZVMBitmap& bitmap) {
  const TZVMBitmap old = bitmap;
  std::ranges::reverse_copy(old.ConstData(), bitmap.Overwrite(old.Width(), old.Height()).begin());
}

void Rotate270A(TZVMBitmap& bitmap) { TurnQuarter(bitmap, bitmap.Width() - 1, bitmap.Width(), -1); }

void RotateBitmap(TBitmap& bitmap, double angle, TColor bkColor) {
  ConvertBitmapTo24Bit(bitmap);
  if (angle == 0 || angle == 360 || angle == 720 || angle == -360) return;
  TZVMBitmap frame(bitmap);
  // The cast needs zvr90, zvr180 and zvr270 to be 1, 2 and 3. Other right angles, such as -90 or
  // 450, take the free turn and keep the old size.
  if (angle == 90 || angle == 180 || angle == 270) {
    RotateImg(frame, static_cast<TZVRotation>(angle / 90));
  } else {
    TurnFreely(frame, angle, bkColor);
  }
  frame.AssignTo(bitmap);
}

void TransformBitmap(TZVMBitmap& bitmap, const tagXFORM& xForm) {
  TZVMBitmap moved(bitmap.Width(), bitmap.Height());
  const std::span<uint32_t> target = moved.Data();
  const uint32_t* source = bitmap.ConstData().data();
  // When two pixels land on one place, the later in reading order wins. Enlarging leaves gaps:
  // with eM11 = 2, columns 0, 1 and 2 go to 0, 2 and 4.
  for (double y = 0; y < bitmap.Height(); ++y) {
    for (double x = 0; x < bitmap.Width(); ++x, ++source) {
      const TPoint to = NearestPoint(x * xForm.eM11 + y * xForm.eM21 + xForm.eDx,
                                     x * xForm.eM12 + y * xForm.eM22 + xForm.eDy);
      if (moved.ClientRect().Contains(to)) target[to.Y * moved.Width() + to.X] = *source;
    }
  }
  bitmap.Assign(moved);
}

void CorrectDistortion(TZVMBitmap& bitmap, double ka, double kb, double kc, double kd) {
  const TZVMBitmap old = bitmap;
  const double centreX = (old.Width() - 1) / 2.0;
  const double centreY = (old.Height() - 1) / 2.0;
  const double unit = std::min(old.Width(), old.Height()) / 2.0;
  const double d = kd - ka + kb + kc;
  // Data() and not Overwrite(), because a pixel whose origin lies outside is not written and must
  // still hold its old value.
  uint32_t* target = bitmap.Data().data();
  for (int y = 0; y < old.Height(); ++y) {
    for (int x = 0; x < old.Width(); ++x, ++target) {
      const double nx = (x - centreX) / unit;
      const double ny = (y - centreY) / unit;
      const double r = std::sqrt(nx * nx + ny * ny);
      const double scale = std::abs(r / (r * (ka * r * r * r + kb * r * r + kc * r + d)));
      const TPoint from = NearestPoint(centreX + nx * scale * unit, centreY + ny * scale * unit);
      if (old.ClientRect().Contains(from)) *target = old.ScanLine(from.Y)[from.X];
    }
  }
}

void BrightnessContrast(TZVMBitmap& bitmap, int brightness, int contrast) {
  std::array<uint8_t, 256> table;
  for (int level = 0; level < 256; ++level) table[level] = AdjustLevel(level, brightness, contrast);
  for (uint32_t& pixel : bitmap.Data()) {
    pixel = (pixel & 0xFF000000) | table[pixel >> 16 & 0xFF] << 16 | table[pixel >> 8 & 0xFF] << 8 |
            table[pixel & 0xFF];
  }
}

}  // namespace vidpack
