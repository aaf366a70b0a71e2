// The level meter in a window: its bar for each style, and the decay of a receiver's meter.
#include <gtest/gtest.h>
#include <vidpack/devices/MZVMicrophone.h>
#include <vidpack/display/MZVMicrophoneViewer.h>
#include <vidpack/foundation/MZVBitmapVcl.h>
#include <vidpack/streaming/MZVReceiver.h>

#include <QWidget>
#include <atomic>
#include <thread>

#include "tests/support/Display.h"
#include "tests/support/Wait.h"

namespace vidpack::test {
namespace {

// Shows the meter and waits until it has painted the level.
void ShowLevel(TZVMicrophoneView& meter, int level) {
  meter.Widget()->show();
  meter.GetViewerAudio(nullptr, static_cast<uint16_t>(level));
  static_cast<void>(WaitForExposed(*meter.Widget()) && Repainted(*meter.Widget()));
}

TEST(Meter, AHistogramLightsABlockForEachSevenPixels) {
  TZVMicrophoneView meter;
  meter.SetColor(clBlack);
  ShowLevel(meter, 192);
  EXPECT_EQ(meter.Level(), 192);
  TCanvas& canvas = meter.Canvas();
  EXPECT_EQ(canvas.GetPixel(5, 199), clBlack);            // below the lowest block
  EXPECT_EQ(canvas.GetPixel(5, 197), RGB(0, 0xC0, 255));  // block 0
  EXPECT_EQ(canvas.GetPixel(5, 193), RGB(0, 0xC0, 255));
  EXPECT_EQ(canvas.GetPixel(5, 191), clBlack);                         // the gap
  EXPECT_EQ(canvas.GetPixel(5, 99), RGB(14 * 8, 0xC0, 255 - 14 * 8));  // block 14, the last
  EXPECT_EQ(canvas.GetPixel(5, 92), clBlack);                          // block 15 is dark
  SaveScreenshot("meter-histogram");

  // A meter made taller shows the same level at the new length.
  meter.SetHeight(400);
  ASSERT_TRUE(Repainted(*meter.Widget()));
  EXPECT_EQ(meter.Canvas().GetPixel(5, 400 - 7 * 28 - 3), RGB(28 * 4, 0xC0, 255 - 28 * 4));
  EXPECT_EQ(meter.Canvas().GetPixel(5, 400 - 7 * 29 - 3), clBlack);
}

TEST(Meter, EachStyleDrawsItsBar) {
  const struct {
    TZVMicrophoneStyle Style;
    TZVMicrophoneOrientation Orientation;
    TPoint Lit;
    TPoint Dark;
  } cases[] = {
      {zvmpsSimple, zvmpoVertical, {5, 150}, {5, 90}},
      {zvmpsSimple, zvmpoHorizontal, {4, 100}, {8, 100}},
      {zvmpsGradient, zvmpoVertical, {1, 150}, {1, 90}},
  };
  for (const auto& row : cases) {
    TZVMicrophoneView meter;
    meter.SetColor(clBlack);
    meter.SetStyle(row.Style);
    meter.SetOrientation(row.Orientation);
    ShowLevel(meter, 192);
    EXPECT_NE(meter.Canvas().GetPixel(row.Lit.X, row.Lit.Y), clBlack) << row.Style;
    EXPECT_EQ(meter.Canvas().GetPixel(row.Dark.X, row.Dark.Y), clBlack) << row.Style;
  }

  // An owner-drawn meter draws on its colour.
  TZVMicrophoneView owned;
  owned.SetColor(clBlack);
  owned.SetStyle(zvmpsOwnerDraw);
  std::vector<int> painted;
  owned.OnPaint = [&](TObject*, int level) { painted.push_back(level); };
  ShowLevel(owned, 200);
  EXPECT_FALSE(painted.empty());
  EXPECT_EQ(painted.back(), 200);
  EXPECT_EQ(owned.Canvas().GetPixel(5, 100), clBlack);

  TZVMicrophoneView silent;
  silent.SetColor(clBlack);
  ShowLevel(silent, 128);
  EXPECT_EQ(silent.Canvas().GetPixel(5, 195), clBlack);
  TZVMBitmap image;
  silent.GetViewerAudio(nullptr, 256);
  silent.DrawAudioViewerImg(image);
  EXPECT_EQ(image.Width(), 10);
  EXPECT_EQ(image.Height(), 200);
}

// Producers ask on their own threads whether the meter is locked, while the main thread locks it.
TEST(Meter, TakesLevelsWhileTheMainThreadLocksIt) {
  TZVMicrophoneView meter;
  meter.Widget()->show();
  std::atomic<bool> done = false;
  std::thread producer([&] {
    for (int n = 0; n < 20000; ++n) meter.GetViewerAudio(nullptr, static_cast<uint16_t>(n % 256));
    done = true;
  });
  for (int n = 0; !done; ++n) {
    meter.LockUpdates();
    meter.UnlockUpdates(n % 2 == 0);
  }
  producer.join();
  EXPECT_FALSE(meter.IsUpdateLocked());
  EXPECT_TRUE(Repainted(*meter.Widget()));
}

TEST(Meter, AReceiversMeterFallsToNothingWhenSoundStops) {
  TZVCamReceiver receiver;
  TZVMicrophoneView meter;
  meter.SetReceiverSource(&receiver);
  meter.Widget()->show();
  meter.GetViewerAudio(&receiver, 200);
  EXPECT_EQ(meter.Level(), 200);
  EXPECT_TRUE(PumpUntil([&] { return meter.Level() == 0; }, 3000));

  // A meter moved to a microphone keeps its level.
  TZVMicrophone microphone;
  meter.SetAudioSource(&microphone);
  EXPECT_EQ(meter.ReceiverSource(), nullptr);
  meter.GetViewerAudio(&microphone, 150);
  PumpFor(1700);  // longer than a receiver's meter takes to fall, with its timer's step
  EXPECT_EQ(meter.Level(), 150);
}

}  // namespace
}  // namespace vidpack::test
