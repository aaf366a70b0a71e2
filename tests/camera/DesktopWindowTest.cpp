/*
 * Checks desktop capture against a screen whose content is known: a window painted in fixed
 * colours, a small virtual display that can be taken away, and no display at all. Frames are
 * judged by their size and by single pixels, and most changes of mode, rectangle and zoom are made
 * while the stream plays.
 */
#include <gtest/gtest.h>

#include <QPainter>
#include <QWidget>

#include "tests/camera/WatchedCamera.h"
#include "tests/support/DebugLog.h"
#include "tests/support/Display.h"

#include <cstdlib>
#include <filesystem>

namespace vidpack::test {
namespace {

// Red, with white and black lines of one pixel at its right.
class TKnownWindow : public QWidget {
 public:
  TKnownWindow() {
    // The pixel checks rely on this place and size: the red begins at (100, 50) on the screen and
    // the lines cover x from 400 to 499.
    setGeometry(100, 50, 400, 300);
    show();
  }

 private:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::red);
    for (int x = 300; x < 400; ++x) painter.fillRect(x, 0, 1, 300, x % 2 ? Qt::white : Qt::black);
  }
};

bool Shows(const TWatchedCamera& watched, TSize size, TPoint at, uint32_t pixel) {
  return PumpUntil([&] {
    const TZVMBitmap frame = watched.LastFrame.Get();
    // The size is compared first, so that no line is read from a frame too small to hold the
    // point.
    return frame.ClientRect().Size() == size && frame.ScanLine(at.Y)[at.X] == pixel;
  });
}

TEST(Desktop, CapturesTheScreenARectangleAndAWindow) {
  auto window = std::make_unique<TKnownWindow>();
  TWatchedCamera watched;
  TZVCamera& camera = watched.Camera;
  camera.SetDeviceType(zvdtDesktop);
  TStrings devices;
  camera.FillVideoDeviceList(devices);
  EXPECT_EQ(devices, (TStrings{"Desktop 1280x720", "Monitor 1 1280x720"}));
  camera.SetVideoDevice(1);
  EXPECT_EQ(camera.Parameters().Alias(), "Monitor 1 1280x720");
  camera.SetVideoDevice(0);
  camera.PlayVideoStream();
  EXPECT_TRUE(Shows(watched, {1280, 720}, {100, 50}, 0xFFFF0000));

  camera.SetDesktopRect(Bounds(-100, 0, 640, 480));
  camera.SetDesktopMode(zvdmRect);
  camera.SetDesktopZoomPercent(50);
  EXPECT_TRUE(Shows(watched, {320, 240}, {10, 100}, 0xFF000000));   // off the screen
  // At half size, x 270 stands for screen x -100 + 540 = 440, among the lines. One white and one
  // black pixel average to 127, which is 7F.
  EXPECT_TRUE(Shows(watched, {320, 240}, {270, 100}, 0xFF7F7F7F));  // the lines, averaged

  camera.SetDesktopZoomPercent(100);
  camera.SetDesktopMode(zvdmWindow);
  EXPECT_TRUE(Shows(watched, {400, 300}, {0, 0}, 0xFFFF0000));
  // Losing the window does not end the stream: it goes on with the whole screen.
  window.reset();
  EXPECT_TRUE(watched.WaitForSize({1280, 720}));

  TZVDesktopVideoMode mode;
  ASSERT_TRUE(camera.GetDesktopCurrentVideoMode(mode));
  EXPECT_EQ(mode, (TZVDesktopVideoMode{1280, 720, 32}));
  EXPECT_TRUE(camera.SetDesktopVideoMode(camera.GetDesktopVideoModeIndex()));
  // The count is one past the last valid index, so it must be refused.
  EXPECT_FALSE(camera.SetDesktopVideoMode(camera.GetDesktopVideoModeCount()));
}

TEST(Desktop, AnImpossibleRectangleOrALostServerGivesNoFrame) {
  auto display = std::make_unique<TVirtualDisplay>(320, 200);
  TWatchedCamera watched;
  TZVCamera& camera = watched.Camera;
  camera.SetDeviceType(zvdtDesktop);
  camera.SetDesktopMode(zvdmRect);
  camera.SetFramePerSec(200);
  camera.SetDesktopZoomPercent(10000);
  // The first rectangle has its right and bottom before its left and top, the second would grow a
  // hundredfold to 128000x72000, and the width of the third does not fit in 32 bits.
  for (const TRect& rect :
       {TRect{50, 50, 10, 10}, {0, 0, 1280, 720}, {INT32_MIN, 0, INT32_MAX, 1}}) {
    camera.SetDesktopRect(rect);
    camera.PlayVideoStream();
    PumpFor(30);  // absence: a few frames' time at 200 a second, with no frame of a bad rectangle
  }
  EXPECT_TRUE(watched.Numbers.Get().empty());

  camera.SetDesktopZoomPercent(100);
  camera.SetDesktopMode(zvdmFull);
  // Play is not called again, so the stream must have outlived the bad rectangles.
  ASSERT_TRUE(watched.WaitForSize({320, 200}));
  display.reset();
  EXPECT_TRUE(PumpUntil([&] { return camera.GetDesktopVideoRect().IsEmpty(); }));
  EXPECT_EQ(watched.WaitForEnd(), 1);
}

// With no X server there is nothing to grab, and the camera says so rather than wait for ever.
TEST(Desktop, WithoutAnXServerEndsInFailureAndSaysWhy) {
  const char* const before = std::getenv("DISPLAY");
  // The text is copied because setenv and unsetenv may invalidate the pointer, which afterwards
  // only tells whether the variable was set.
  const std::string kept = before ? before : "";
  for (const char* display : {static_cast<const char*>(nullptr), ":97"}) {
    SCOPED_TRACE(display ? display : "unset");
    // A server on display 97 would have its socket here, and the second case would then prove
    // nothing.
    ASSERT_FALSE(std::filesystem::exists("/tmp/.X11-unix/X97"));
    display ? setenv("DISPLAY", display, 1) : unsetenv("DISPLAY");
    const TDebugLog debug;
    TWatchedCamera watched;
    watched.Camera.SetDeviceType(zvdtDesktop);
    watched.Camera.PlayVideoStream();
    EXPECT_EQ(watched.WaitForEnd(), 1);
    EXPECT_TRUE(watched.Numbers.Get().empty());
    EXPECT_NE(debug.Text().find("vidpack.camera: desktop: no X server"), std::string::npos)
        << debug.Text();
  }
  before ? setenv("DISPLAY", kept.c_str(), 1) : unsetenv("DISPLAY");
}

}  // namespace
}  // namespace vidpack::test
