#include <gtest/gtest.h>
#include <vidpack/foundation/MZVBitmap.h>
#include <vidpack/foundation/MZVCoreCanvas.h>
#include <vidpack/platform/Clock.h>
#include <vidpack/platform/Streams.h>

#include <functional>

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

// A view trusts the mark and shows the alpha as it is, so a write must never leave it behind.
TEST(Bitmap, IsOpaqueOnlyUntilItsPixelsChange) {
  TZVMBitmap marked = Picture(2, {kOpaque, kOpaque, kOpaque, kOpaque});
  EXPECT_FALSE(marked.IsOpaque());
  marked.SetOpaque();
  const TZVMBitmap copy = marked;
  TZVMBitmap assigned;
  assigned.Assign(marked);
  EXPECT_TRUE(copy.IsOpaque());
  EXPECT_TRUE(assigned.IsOpaque());
  TZVMBitmap moved = TZVMBitmap(marked);
  EXPECT_TRUE(moved.IsOpaque());

  TMemoryStream bmp;
  Picture(1, {0x123456}).SaveToStream32bit(bmp);
  const std::pair<const char*, std::function<void(TZVMBitmap&)>> writes[] = {
      {"Data", [](TZVMBitmap& frame) { frame.Data()[0] = 0; }},
      {"ScanLine", [](TZVMBitmap& frame) { frame.ScanLine(1)[0] = 0; }},
      {"Overwrite", [](TZVMBitmap& frame) { frame.Overwrite(2, 2); }},
      {"SetSize", [](TZVMBitmap& frame) { frame.SetSize(3, 2); }},
      {"FillRect",
       [](TZVMBitmap& frame) {
         frame.FillRect({0, 0, 1, 1}, clNone);
       }},
      {"Assign", [](TZVMBitmap& frame) { frame.Assign(Picture(1, {0})); }},
      {"LoadFromStream",
       [&](TZVMBitmap& frame) {
         bmp.SetPosition(0);
         frame.LoadFromStream(bmp);
       }},
  };
  for (const auto& [name, write] : writes) {
    SCOPED_TRACE(name);
    TZVMBitmap frame = marked;
    write(frame);
    EXPECT_FALSE(frame.IsOpaque());
  }
  EXPECT_TRUE(marked.IsOpaque());
}

// The outline of a rectangle has the pixels that its four lines would give, clipped alike.
TEST(Bitmap, AFrameIsDrawnAsItsFourLines) {
  for (const TRect& rect : {TRect{1, 1, 7, 5}, TRect{2, 0, 4, 2}, TRect{-2, 3, 5, 9},
                            TRect{3, 1, 4, 5}, TRect{0, 2, 8, 3}}) {
    SCOPED_TRACE(testing::Message()
                 << rect.Left << "," << rect.Top << "," << rect.Right << "," << rect.Bottom);
    TBitmap framed(8, 6), lined(8, 6);
    for (TBitmap* bitmap : {&framed, &lined}) {
      TCanvas& canvas = bitmap->Canvas();
      ZVMSetBrushColor(canvas, clWhite);
      ZVMFillRect(canvas, {0, 0, 8, 6});
      ZVMSetBrushColor(canvas, clBlue);
      ZVMSetPenColor(canvas, clRed);
    }
    {
      TClipScope clip(framed.Canvas());
      clip.Exclude({5, 0, 6, 6});
      ZVMDrawFrame(framed.Canvas(), rect);
    }
    {
      TCanvas& canvas = lined.Canvas();
      TClipScope clip(canvas);
      clip.Exclude({5, 0, 6, 6});
      canvas.MoveTo(rect.Left, rect.Top);
      canvas.LineTo(rect.Right - 1, rect.Top);
      canvas.LineTo(rect.Right - 1, rect.Bottom - 1);
      canvas.LineTo(rect.Left, rect.Bottom - 1);
      canvas.LineTo(rect.Left, rect.Top);
    }
    for (int y = 0; y < 6; ++y) {
      for (int x = 0; x < 8; ++x) {
        EXPECT_EQ(framed.Canvas().GetPixel(x, y), lined.Canvas().GetPixel(x, y)) << x << "," << y;
      }
    }
    EXPECT_EQ(framed.Canvas().Brush.Color, clBlue);
  }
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
  // A plain copy neither blends nor feeds the history.
  AdvanceClock(40);
  smoothed = Picture(10, TPixels(100, 200));
  EXPECT_EQ(smoothed.ConstData().back(), 200U);
  EXPECT_EQ(smoothed.SmoothCount(), 1);
}

}  // namespace
}  // namespace vidpack::test
