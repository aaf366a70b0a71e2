#include <gtest/gtest.h>
#include <vidpack/foundation/MZVBitmap.h>
#include <vidpack/foundation/MZVCoreCanvas.h>
#include <vidpack/platform/Clock.h>

#include "tests/support/Clips.h"
#include "tests/support/Files.h"

namespace vidpack::test {
namespace {

using TPixels = std::vector<uint32_t>;
constexpr uint32_t kOpaque = 0xFF000000;

TZVMBitmap Picture(int width, const TPixels& pixels) {
  TZVMBitmap picture;
  std::ranges::copy(pixels,
                    picture.Overwrite(width, static_cast<int>(pixels.size()) / width).begin());
  return picture;
}

TPixels PixelsOf(const TZVMBitmap& picture) {
  return {picture.Data().begin(), picture.Data().end()};
}

TEST(Bitmap, ACopySharesPixelsUntilOneWrites) {
  const TZVMBitmap first = Picture(2, {1, 2, 3, 4});
  TZVMBitmap second = first;
  EXPECT_EQ(second.ConstData().data(), first.Data().data());
  second.Data()[0] = 9;
  second.SetSize(3, 2);
  EXPECT_EQ(PixelsOf(first), (TPixels{1, 2, 3, 4}));
  EXPECT_EQ(PixelsOf(second), (TPixels{9, 2, 3, 4, 0, 0}));
  EXPECT_THROW(second.SetSize(-1, 2), std::runtime_error);
  EXPECT_THROW(second.SetSize(32768, 16384), std::runtime_error);
}

TEST(Bitmap, ScalesCropsAndKeys) {
  const TZVMBitmap row = Picture(4, {10, 20, 30, 41});
  const std::pair<int, TPixels> scaled[] = {
      {2, {kOpaque | 15, kOpaque | 35}}, {3, {10, 20, 41}}, {6, {10, 20, 20, 30, 41, 41}}};
  for (const auto& [width, expected] : scaled) {
    TZVMBitmap target(width, 1);
    target.StretchDraw(target.ClientRect(), row);
    EXPECT_EQ(PixelsOf(target), expected);
  }
  TZVMBitmap target(4, 1);
  target.Draw(-1, 0, row, true, RGB(0, 0, 30));
  EXPECT_EQ(PixelsOf(target), (TPixels{20, 0, 41, 0}));
  target.CopyRect({1, 0, 4, 1}, target, {0, 0, 3, 1});
  EXPECT_EQ(PixelsOf(target), (TPixels{20, 20, 0, 41}));
  target.FillRect({-5, -5, 2, 9}, clRed);
  target.Rectangle(3, 0, 99, 99, clBlue);
  EXPECT_EQ(PixelsOf(target), (TPixels{0xFFFF0000, 0xFFFF0000, 0, 0xFF0000FF}));
}

TEST(Bitmap, ImportsPaddedRowsOfEveryDepth) {
  TZVMBitmap frame;
  const TBytes rows24 = {1, 2, 3, 0, 4, 5, 6};
  ASSERT_TRUE(frame.AssignFromDIB(24, 1, 2, rows24, true, true));
  EXPECT_EQ(PixelsOf(frame), (TPixels{0xFF040506, 0xFF010203}));
  EXPECT_FALSE(frame.AssignFromDIB(32, 1, 2, rows24, false, false));
  const TBytes word = {0xE0, 0x07};
  frame.AssignFromDIB(16, 1, 1, word, false, false);
  EXPECT_EQ(frame.ConstData()[0], 0xFF00FF00);
  frame.AssignFromDIB(15, 1, 1, word, false, false);
  EXPECT_EQ(frame.ConstData()[0], 0xFF08FF00);
}

TEST(Bitmap, FilesAreReadAlikeByFFmpegAndByUs) {
  const TPixels colours = {0x010203, 0x040506, 0x070809, 0x0A0B0C, 0x0D0E0F, 0x101112};
  TZVMBitmap picture = Picture(3, colours);
  for (uint32_t& pixel : picture.Data()) pixel |= kOpaque;
  const TTempDir folder;
  const std::string path = folder.File("a.bmp");
  for (const auto& [type, size] : {std::pair(zvmtb32, 162U), {zvmtb24, 78U}}) {
    picture.SaveToFile(path, type);
    EXPECT_EQ(ReadFile(path).size(), size);
    EXPECT_EQ(DecodePictures(path),
              std::string(reinterpret_cast<const char*>(picture.ConstData().data()), 24));
    TZVMBitmap loaded;
    loaded.LoadFromFile(path);
    EXPECT_EQ(PixelsOf(loaded), colours);
  }
  // The signature, pixel offset, width, height and depth, each forged in turn.
  for (const size_t at : {0, 13, 19, 21, 25, 28}) {
    TMemoryStream forged(AsBytes(ReadFile(path)));
    forged.Memory()[at] = 0x80;
    EXPECT_THROW(picture.LoadFromStream(forged), EStreamError) << at;
    EXPECT_EQ(picture.Width(), 3);
  }
}

TEST(Bitmap, TheMirrorAndThePixelsCatchUpWithEachOther) {
  TZVMBitmap frame(8, 8);
  TCanvas& canvas = frame.GetBitmap().Canvas();
  ZVMSetBrushColor(canvas, clRed);
  ZVMFillRect(canvas, {2, 2, 6, 6});
  ZVMSetPenColor(canvas, clLime);
  ZVMDrawLine(canvas, 0, 0, 5, 0);
  frame.Modified = true;
  frame.GetBitmap();
  EXPECT_EQ(std::ranges::count(frame.ConstData(), 0xFFFF0000), 16);
  EXPECT_EQ(std::ranges::count(frame.ConstData(), 0xFF00FF00), 5);

  frame.Data()[63] = 0xFF0000FF;
  EXPECT_EQ(frame.GetBitmap().Canvas().GetPixel(7, 7), clBlue);
}

TEST(Bitmap, SmoothingAveragesOnlyAStillScene) {
  const TFrozenClock clock;
  struct TStep {
    int GapMs, Jumping;
    uint32_t Blue, Shown;
    int Count;
  };
  TZVMBitmap smoothed;
  smoothed.SetSmoothImage(true);
  // The first `Jumping` pixels are 50 brighter; the last is looked at.
  for (const TStep& step : {TStep{0, 0, 100, 100, 1},
                            {40, 0, 110, 105, 2},
                            {40, 0, 100, 103, 3},
                            {100, 10, 110, 106, 3},
                            {101, 0, 100, 100, 1},
                            {40, 11, 110, 110, 1}}) {
    TPixels pixels(100, step.Blue);
    std::fill_n(pixels.begin(), step.Jumping, step.Blue + 50);
    AdvanceClock(step.GapMs);
    smoothed.Assign(Picture(10, pixels));
    EXPECT_EQ(smoothed.ConstData().back(), step.Shown);
    EXPECT_EQ(smoothed.SmoothCount(), step.Count);
  }
}

}  // namespace
}  // namespace vidpack::test
