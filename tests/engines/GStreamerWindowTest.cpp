// The element graph's window sink, drawing into a window of the host's.
#include <gtest/gtest.h>
#include <vidpack/camera/MZVCamera.h>
#include <vidpack/engines/MZVGSTObject.h>

#include <QPainter>
#include <QWidget>

#include "tests/support/Display.h"
#include "tests/support/Wait.h"

namespace vidpack::test {
namespace {

class TRedWindow : public QWidget {
 public:
  explicit TRedWindow(int left = 100) {
    setGeometry(left, 50, 320, 240);
    show();
  }

 private:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Qt::red); }
};

TEST(GStreamerWindow, DrawsTheTestPictureIntoTheHostsWindow) {
  ASSERT_TRUE(IsSupportedGStreamer());
  TRedWindow window;
  ASSERT_TRUE(PumpUntil([&] { return window.isVisible(); }));

  // The screen, as the desktop source sees it.
  TZVCamera screen;
  TGuarded<TZVMBitmap> shot;
  screen.OnGetImage = [&](TObject*, TZVMBitmap& frame) { shot.Set(frame); };
  screen.SetDeviceType(zvdtDesktop);
  screen.PlayVideoStream();
  const auto pixelAt = [&](int x, int y) {
    const TZVMBitmap frame = shot.Get();
    return frame.ClientRect().Size().Width > x ? frame.ScanLine(y)[x] & 0xFFFFFF : 0u;
  };
  ASSERT_TRUE(PumpUntil([&] { return pixelAt(110, 60) == 0xFF0000u; }));

  TZVMGstreamer player;
  std::atomic<int> error = 0;
  player.OnError = [&](TObject*, int code, const std::string&) { error = code; };
  TGuarded<std::vector<TZVGState>> states;  // on the player's thread
  player.OnChangeState = [&](TObject*, TZVGState state) {
    states.With([&](auto& all) { all.push_back(state); });
  };
  // The window's own layout, since this chain has no converter.
  player.SourceVideoFormat.With([](TZVGVideoFormat& f) {
    f.VideoType = zvgfRAW;
    f.FormatName = zvgfnBGRx;
    f.FrameWidth = 320;
    f.FrameHeight = 240;
  });
  player.DestVideoFormat.Set(player.SourceVideoFormat.Get());
  player.SetDestDevice(zvgddWindow);
  player.SetControlDest(window.winId());
  StartThread(player);
  player.PlayVideoStream();
  // The first bar of the test picture is light grey.
  const auto isGrey = [](uint32_t pixel) {
    const int red = pixel >> 16 & 0xFF, green = pixel >> 8 & 0xFF, blue = pixel & 0xFF;
    return red > 150 && red == green && green == blue;
  };
  EXPECT_TRUE(PumpUntil([&] { return isGrey(pixelAt(110, 60)); })) << std::hex << pixelAt(110, 60);
  SaveScreenshot("gstreamer-window");

  // Another window while it plays: the pipeline pauses, its sink moves over, and it plays on.
  TRedWindow other(500);
  ASSERT_TRUE(PumpUntil([&] { return pixelAt(510, 60) == 0xFF0000u; }));
  states.Set({});
  player.SetControlDest(other.winId());
  EXPECT_TRUE(PumpUntil([&] { return isGrey(pixelAt(510, 60)); })) << std::hex << pixelAt(510, 60);
  EXPECT_EQ(states.Get(), (std::vector{zvgsPause, zvgsPlaying}));
  SaveScreenshot("gstreamer-window-moved");
  EXPECT_EQ(error, 0);
  player.StopAndWaitFor(true);
}

}  // namespace
}  // namespace vidpack::test
