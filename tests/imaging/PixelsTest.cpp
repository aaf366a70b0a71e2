/*
 * Checks colour conversion, rotation, distortion and brightness against independent answers: a
 * formula written out here, the ffmpeg program, or pixels worked out by hand. ByFormula is the
 * reference for both YUV tests, the first covering all chroma pairs in one layout and the second
 * comparing the layouts with each other. The remaining tests use noise, where a pixel taken from
 * the wrong place shows, or plain colours.
 */
#include <gtest/gtest.h>
#include <vidpack/imaging/MZVGraphicFuncs.h>
#include <vidpack/imaging/Mzvyuvtorgb.h>
#include <vidpack/platform/internal/Math.h>

#include "tests/imaging/Pictures.h"

namespace vidpack::test {
namespace {

// The factors are held in ten-thousandths and divided only once, so the sum is exact before it is
// rounded half to even and clamped. For y 0 and v 255, red is 14075 * 127 / 10000 = 178.75, which
// becomes 179 or 0xB3.
uint32_t ByFormula(int y, int u, int v) {
  const auto level = [&](int added) {
    return std::clamp(RoundHalfEven((y * 10000 + added) / 10000.0), 0, 255);
  };
  return ColorToPixel(RGB(level(14075 * (v - 128)), level(-3455 * (u - 128) - 7169 * (v - 128)),
                          level(17790 * (u - 128))));
}

TEST(Yuv, EveryChromaFollowsTheFormula) {
  EXPECT_EQ(ByFormula(0, 128, 255), 0xFFB30000);
  EXPECT_EQ(ByFormula(255, 0, 0), 0xFF4BFF1B);
  for (const uint8_t y : {0, 100, 254}) {
    TBytes frame;
    for (int i = 0; i < 65536; ++i) {
      // One group of four bytes holds two pixels that share u, the low byte of i, and v, its high
      // byte. Luma stops at 254 so that y + 1 still fits in a byte.
      frame.insert(frame.end(), {y, uint8_t(i), uint8_t(y + 1), uint8_t(i >> 8)});
    }
    std::vector<uint32_t> pixels(2 * 65536);
    ASSERT_TRUE(YUY2ToRGB(frame, pixels, 512, 256));
    // In rows of 512 pixels, the row number is v and each pair of columns is one u.
    for (int i = 0; i < std::ssize(pixels); ++i) {
      ASSERT_EQ(pixels[i], ByFormula(y + i % 2, i / 2 % 256, i / 512)) << i;
    }
  }
}

TEST(Yuv, AllLayoutsGiveTheSamePicture) {
  // A planar layout lists its chroma planes after the luma; a packed one the bytes of a pair.
  const struct {
    // Letters stand for chroma, and the digits 0 and 1 for the first and second luma of a pair.
    TYUVConverter* Convert;
    int RowsPerChroma;
    std::vector<std::string> Planes;
  } layouts[] = {{I420ToRGB, 2, {"U", "V"}}, {YV12ToRGB, 2, {"V", "U"}}, {YV16ToRGB, 1, {"V", "U"}},
                 {NV12ToRGB, 2, {"UV"}},     {NV21ToRGB, 2, {"VU"}},     {NV16ToRGB, 1, {"UV"}},
                 {NV61ToRGB, 1, {"VU"}},     {YUY2ToRGB, 1, {"0U1V"}},   {UYVYToRGB, 1, {"U0V1"}},
                 {YVYUToRGB, 1, {"0V1U"}},   {VYUYToRGB, 1, {"V0U1"}}};
  const auto sample = [](char kind, int x, int y) -> uint8_t {
    // Chroma changes only every second column and row, even for layouts that store it for every
    // row. That is what lets all of them describe one picture.
    if (kind == 'U') return 90 + x / 2 * 3 + y / 2 * 11;
    if (kind == 'V') return 170 - x / 2 * 2 - y / 2 * 7;
    return 60 + (x + kind - '0') * 2 + y * 5;
  };
  // Odd sizes need their chroma rounded up: 37 by 3 has 19 samples across and, where two rows
  // share chroma, 2 down.
  for (const auto [width, height] : {TSize{70, 4}, TSize{37, 3}, TSize{1, 1}}) {
    std::vector<uint32_t> expected;
    TBytes luma;
    for (int i = 0; i < width * height; ++i) {
      const int x = i % width, y = i / width;
      luma.push_back(sample('0', x, y));
      expected.push_back(ByFormula(luma.back(), sample('U', x, y), sample('V', x, y)));
    }
    for (const auto& layout : layouts) {
      SCOPED_TRACE(testing::Message() << width << " wide, layout " << &layout - layouts);
      // A plane name of four letters marks a packed layout, which carries its luma within the
      // pairs and has no separate plane. At an odd width its last pair holds one luma beyond the
      // picture.
      TBytes frame = layout.Planes[0].size() == 4 ? TBytes() : luma;
      for (const std::string& plane : layout.Planes) {
        for (int y = 0; y < height; y += layout.RowsPerChroma) {
          for (int x = 0; x < width; x += 2) {
            for (const char kind : plane) frame.push_back(sample(kind, x, y));
          }
        }
      }
      std::vector<uint32_t> pixels(expected.size());
      // One byte too few, one pixel too few and negative sizes must be refused. The product of two
      // negative sizes is positive, so a check of the area alone would miss the last.
      EXPECT_FALSE(layout.Convert(TByteView(frame).subspan(1), pixels, width, height));
      EXPECT_FALSE(layout.Convert(frame, std::span(pixels).subspan(1), width, height));
      EXPECT_FALSE(layout.Convert(frame, pixels, -width, -height));
      EXPECT_TRUE(layout.Convert(frame, pixels, width, height));
      EXPECT_EQ(pixels, expected);
    }
  }
}

TEST(ImageFunctions, TurnsEqualFfmpegs) {
  // Neither square nor even, so swapped sides or a shift by one pixel show up.
  const TZVMBitmap picture = Noise(71, 45);
  const std::pair<TZVRotation, std::string> turns[] = {
      {zvrNone, "null"}, {zvr90, "transpose=1"}, {zvr180, "hflip,vflip"}, {zvr270, "transpose=2"}};
  for (const auto& [rotation, filter] : turns) {
    TZVMBitmap frame = picture;
    RotateImg(frame, rotation);
    EXPECT_TRUE(ToPPM(frame) == Pipe(ToPPM(picture), "ffmpeg -v error -i - -vf " + filter +
                                                         " -f image2pipe -c:v ppm -"))
        << filter;
    TBitmap bitmap;
    picture.AssignTo(bitmap);
    // The enumerators count quarter turns, so 90 times their value is the angle. Both rotation
    // functions must agree on these angles.
    RotateBitmap(bitmap, 90 * int{rotation}, clBlack);
    EXPECT_EQ(Distance(TZVMBitmap(bitmap), frame), 0) << filter;
    TZVMBitmap empty;
    RotateImg(empty, rotation);
  }
}

TEST(ImageFunctions, AFreeTurnIsClockwiseOnTheBackground) {
  TZVMBitmap frame = Plain(40, 40, clRed);
  frame.FillRect({0, 0, 10, 10}, clLime);
  TBitmap bitmap;
  frame.AssignTo(bitmap);
  RotateBitmap(bitmap, 45, clBlue);
  EXPECT_EQ(bitmap.Width(), 40);
  // The bitmap keeps its size, so its corners lie outside the turned square: (2, 2) is about 25
  // pixels from the centre, but the square's side only 20.
  EXPECT_EQ(bitmap.Canvas().GetPixel(2, 2), clBlue);
  EXPECT_EQ(bitmap.Canvas().GetPixel(28, 6), clLime);  // the top-left corner is now the top
  EXPECT_EQ(bitmap.Canvas().GetPixel(6, 28), clRed);
}

TEST(ImageFunctions, TransformAndLensMovePixels) {
  const TZVMBitmap picture = Noise(9, 9);
  TZVMBitmap moved = picture;
  // A shear: each row moves right by its number plus 1. Row 2 moves by 3, so column 3 gets the old
  // column 0, and the columns before it have no source and become 0.
  TransformBitmap(moved, {.eM21 = 1, .eDx = 1});
  EXPECT_EQ(moved.ScanLine(2)[2], 0u);
  EXPECT_EQ(moved.ScanLine(2)[3], picture.ScanLine(2)[0]);

  TZVMBitmap lens = picture;
  CorrectDistortion(lens, 0, 0, 0, 0.5);  // every radius is taken from twice as far out
  // The centre is (4, 4). Pixel (6, 3) lies at (2, -1) from it, and twice that leads to (8, 2).
  EXPECT_EQ(lens.ScanLine(3)[6], picture.ScanLine(2)[8]);
  EXPECT_EQ(lens.ScanLine(4)[4], picture.ScanLine(4)[4]);
  // Twice the offset of 3 would be column 10, outside the picture, so the pixel keeps its own
  // value.
  EXPECT_EQ(lens.ScanLine(4)[7], picture.ScanLine(4)[7]);
}

TEST(ImageFunctions, BrightnessAndContrastMapEachColour) {
  const struct {
    int Brightness, Contrast;
    // Contrast 192 doubles the distance from 128: 0x7F becomes 0x7E, and 0xC8, 72 above, reaches
    // 272 and is cut to 0xFF. Contrast 64 halves 72 to 36, giving 0xA4. Alpha stays 0x40
    // throughout, and extreme arguments must not overflow.
    uint32_t Expected;
  } cases[] = {{128, 128, 0x407F80C8}, {128, 300, 0x4000FFFF},
               {0, 128, 0x40000000},   {128, 192, 0x407E80FF},
               {128, 64, 0x408080A4},  {138, -128, 0x4094934B},
               {96, 128, 0x40404189},  {INT32_MAX, INT32_MIN, 0x40FFFFFF}};
  for (const auto& c : cases) {
    TZVMBitmap frame(1, 1);
    frame.Data()[0] = 0x407F80C8;
    BrightnessContrast(frame, c.Brightness, c.Contrast);
    EXPECT_EQ(frame.Data()[0], c.Expected) << c.Brightness << ", " << c.Contrast;
  }
}

}  // namespace
}  // namespace vidpack::test
