// Every kind of video source, through the installed headers: each plays from a real peer, and the
// frames that come out are the ones that went in.
#include <gtest/gtest.h>
#include <vidpack/vidpack.h>

#include <QPainter>
#include <QWidget>
#include <mutex>

#include "tests/camera/WatchedCamera.h"
#include "tests/install/Pixels.h"
#include "tests/support/Clips.h"
#include "tests/support/Files.h"
#include "tests/support/MjpegCamera.h"
#include "tests/support/Network.h"
#include "tests/support/RtspServer.h"
#include "tests/support/Wait.h"

namespace vidpack::test {
namespace {

// Each test sets up one source, starts it, waits for a condition on the frames and then checks
// colours, sizes or frame counts. TWatchedCamera keeps the last frame and one number per frame, so
// most tests read those instead of setting handlers. Streams without an end of their own are
// stopped with Abort and then waited for, so that no frame arrives while the test tears down.
// PixelAt masks the top byte away, which lets a pixel be compared directly with 0xRRGGBB.
uint32_t PixelAt(const TZVMBitmap& frame, int x, int y) { return frame.ScanLine(y)[x] & 0xFFFFFF; }

TEST(Sources, AnHTTPCameraGivesTheFramesItSentInOrder) {
  const TScriptedServer camera(ServeNumberedFrames);
  TWatchedCamera watched(camera.URL("/video.mjpg"));
  watched.Camera.PlayVideoStream();
  ASSERT_TRUE(watched.WaitForNumber(5));
  const std::vector<int> numbers = watched.Numbers.Get();
  // Equal neighbours count as sorted, so 1, 2, 2, 5 passes and 3, 2 does not: repeats and gaps are
  // allowed, going back is not.
  EXPECT_TRUE(std::ranges::is_sorted(numbers));
  EXPECT_EQ(watched.LastFrame.Get().ClientRect().Size(), TSize(64, 48));
  watched.Camera.Abort();
  EXPECT_EQ(watched.WaitForEnd(), kStatusSuccess);
}

TEST(Sources, AnRTSPCameraPlaysThroughFFmpeg) {
  const TRtspServer server({.Pattern = "red"});
  TWatchedCamera watched(server.URL());
  watched.Camera.FFMpegProperty().SetUseFFMpeg(true);
  watched.Camera.PlayVideoStream();
  ASSERT_TRUE(watched.WaitForSize({320, 240}));
  EXPECT_TRUE(watched.WaitForFrames(10));
  // The coder may shift each channel a little. 0xF00A05 is 15 from pure red and passes; 0xE00000
  // is 31 away and fails.
  EXPECT_LE(ColourDistance(PixelAt(watched.LastFrame.Get(), 160, 120), 0xFF0000), 24);
  watched.Camera.Abort();
  watched.Camera.WaitForVideoStream();
}

TEST(Sources, AFilePlaysToItsEndInOneSuccess) {
  const TTempDir dir;
  const std::string clip = MakeClip(dir.File("clip.avi"), {.Seconds = 1, .VideoCodec = "mjpeg"});
  TWatchedCamera watched;
  watched.Camera.FFMpegProperty().SetUseFFMpeg(true);
  watched.Camera.SetDeviceType(zvdtFile);
  watched.Camera.SetSourceFileName(clip);
  watched.Camera.PlayVideoStream();
  EXPECT_EQ(watched.WaitForEnd(), kStatusSuccess);
  // One second of clip should give about 25 frames; 22 to 28 are accepted.
  EXPECT_NEAR(watched.Numbers.Get().size(), 25, 3);
  EXPECT_EQ(watched.LastFrame.Get().ClientRect().Size(), TSize(320, 240));
}

TEST(Sources, PaintedFramesComeBackAndMotionIsFoundWhereTheyChange) {
  TZVCamera camera;
  camera.SetDeviceType(zvdtUserData);
  camera.SetVideoResolution(zv320_240);
  camera.SetFramePerSec(50);
  camera.MotionDetectorProperties().SetChangedAreaProcessingMode(zvcapmOriginalSize);
  std::atomic<int> painted = 0;
  camera.OnNewImage = [&](TObject*, TZVMBitmap& frame) {
    frame.FillRect(frame.ClientRect(), clBlack);
    // The count is taken before it goes up, so the first frame has its square at 200, the second
    // at 40, and so on. Every frame therefore differs from the one before in both places.
    const int x = painted++ % 2 ? 40 : 200;  // a square that jumps to and fro
    frame.FillRect({x, 100, x + 40, 140}, clWhite);
  };
  std::mutex mutex;
  std::vector<TRect> found;
  camera.OnGetRegions = [&](TObject*, TZVMBitmap&, TZVMotionDetector& detector) {
    const std::lock_guard lock(mutex);
    for (const TRect& region : detector.Regions()) found.push_back(region);
  };
  camera.PlayVideoStream();
  ASSERT_TRUE(PumpUntil([&] {
    const std::lock_guard lock(mutex);
    return found.size() >= 3;
  }));
  // The stream is ended before the mutex is taken again. Waiting with it held could leave a
  // handler blocked on the mutex and the stream unable to finish.
  camera.Abort();
  camera.WaitForVideoStream();
  const std::lock_guard lock(mutex);
  for (const TRect& region : found) {
    // These are the centres of the two squares: 40 to 80 and 200 to 240 across, 100 to 140 down. A
    // region that spans both squares passes too.
    EXPECT_TRUE(region.Contains({60, 120}) || region.Contains({220, 120}));
    // This point lies above the squares, so a region that covers the whole frame fails here.
    EXPECT_FALSE(region.Contains({140, 20}));
  }
}

// Red, at a known place on the private screen.
class TRedWindow : public QWidget {
 public:
  TRedWindow() {
    // The window covers 100 to 300 across and 50 to 200 down, so the tested pixel (200, 120) lies
    // well inside it.
    setGeometry(100, 50, 200, 150);
    show();
  }

 private:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Qt::red); }
};

TEST(Sources, TheDesktopIsGrabbedAsTheScreenShowsIt) {
  const TRedWindow window;
  TWatchedCamera watched;
  watched.Camera.SetDeviceType(zvdtDesktop);
  watched.Camera.PlayVideoStream();
  EXPECT_TRUE(PumpUntil([&] {
    const TZVMBitmap frame = watched.LastFrame.Get();
    // The size is compared first, because before the first frame arrives there is no row 120 to
    // read.
    return frame.ClientRect().Size() == TSize(1280, 720) && PixelAt(frame, 200, 120) == 0xFF0000;
  }));
  const TZVMBitmap frame = watched.LastFrame.Get();
  EXPECT_EQ(frame.ClientRect().Size(), TSize(1280, 720));
  // The expectations above do not end the test, so after a timeout the frame may still be empty
  // here.
  if (!frame.IsEmpty()) EXPECT_EQ(PixelAt(frame, 200, 120), 0xFF0000U);
  watched.Camera.Abort();
  watched.Camera.WaitForVideoStream();
}

TEST(Sources, WithoutAWebCameraTheListIsEmptyAndPlayingFails) {
  TWatchedCamera watched;
  watched.Camera.SetDeviceType(zvdtWebCamera);
  watched.Camera.UpdateVideoDeviceList();
  EXPECT_EQ(watched.Camera.GetVideoDeviceCount(), 0);  // this machine has no V4L2 device
  watched.Camera.PlayVideoStream();
  EXPECT_NE(watched.WaitForEnd(), kStatusSuccess);
  EXPECT_TRUE(watched.Numbers.Get().empty());
  TZVWebCamDialog dialog;
  dialog.SetCamera(&watched.Camera);
  EXPECT_FALSE(dialog.Execute());  // nothing to show: no web camera plays
}

}  // namespace
}  // namespace vidpack::test
