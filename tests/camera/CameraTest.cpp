#include <gtest/gtest.h>
#include <vidpack/camera/Mzvipcamlist.h>

#include "tests/camera/WatchedCamera.h"
#include "tests/support/Consumers.h"

namespace vidpack::test {
namespace {

TEST(CameraURL, TemplatesAreFilledFromTheCamera) {
  TZVCamera camera;
  camera.SetCameraHost("cam1");
  camera.SetRTSPPort(554);
  camera.SetUserName("a@b");
  camera.SetUserPassword("p&w");
  const std::pair<const char*, const char*> cases[] = {
      {"http://ipaddress/m?[WIDTH]x[HEIGHT]", "http://cam1/m"},
      {"rtsp://IPADDRESS/[channel]?fps=[FPS]&resolution=[WIDTH]x[HEIGHT]",
       "rtsp://cam1:554/1?fps=25"},
      {"http://IPADDRESS/?user=[USERNAME]&pwd=[PASSWORD]&a=[AUTH]",
       "http://cam1/?user=a%40b&pwd=p%26w&a=YUBiOnAmdw%3D%3D"},
  };
  for (const auto& [pattern, expected] : cases) EXPECT_EQ(PrepareURL(camera, pattern), expected);

  camera.SetCameraHost("");
  camera.SetVideoResolution(zv1900_1280);
  camera.SetCameraHost("cam1");
  camera.SetCameraPort(8080);
  EXPECT_EQ(PrepareURL(camera, CamAnyMJPEG[8].URL), "http://cam1:8080/nphMotionJpeg?1900x1280");
  for (const TZVCamFormat& row : CamAnyH264)
    EXPECT_EQ(PrepareURL(camera, row.URL).find('['), std::string::npos) << row.URL;
}

TEST(CameraURL, NoPasswordIsShown) {
  EXPECT_EQ(HideSecretsInURL("http://u:p@cam/v.cgi?user=u&pwd=p&rate=1&loginpas=p"),
            "http://cam/v.cgi?user=u&pwd=***&rate=1&loginpas=***");
}

TEST(PaintedFrames, FollowTheResolutionAndStopAtOnce) {
  TSpyConsumer view;
  TWatchedCamera watched;
  TZVCamera& camera = watched.Camera;
  camera.RegisterCamView(&view);
  camera.SetDeviceType(zvdtUserData);
  camera.OnSetProperty = [](TObject*, int) { FAIL(); };
  camera.OnNewImage = [](TObject*, TZVMBitmap& frame) {
    frame.FillData(100);
    frame.Data()[0] = 0;
  };
  camera.SetVideoResolution(zv640_480);
  camera.SetFramePerSec(100);
  camera.PlayVideoStream();
  ASSERT_TRUE(watched.WaitForSize({640, 480}));
  EXPECT_TRUE(camera.IsVideoPlaying());

  // Brightness alone must not flatten the picture.
  camera.SetBrightness(160);
  ASSERT_TRUE(PumpUntil([&] { return NumberOf(watched.LastFrame.Get()) > 100; }));
  const TZVMBitmap brighter = watched.LastFrame.Get();
  EXPECT_EQ(NumberOf(brighter) - static_cast<int>(brighter.Data()[0] & 0xFF), 100);

  camera.Abort();
  const int frames = view.Frames;
  EXPECT_EQ(watched.Status, 0);
  PumpFor(50);
  EXPECT_EQ(view.Frames, frames);
  EXPECT_EQ(view.Notices, (TStrings{"begin", "done 0", "clear"}));
  camera.PlayVideoStream();
  EXPECT_TRUE(watched.WaitForFrames(2));
}

TEST(Pipeline, MotionIsFoundWhereTheFrameChanged) {
  TZVCamera camera;
  std::vector<TRect> regions;
  camera.OnGetRegions = [&](TObject*, TZVMBitmap&, TZVMotionDetector& detector) {
    regions = detector.Regions();
  };
  camera.MotionDetectorProperties().SetChangedAreaProcessingMode(zvcapmOriginalSize);
  TZVMBitmap frame(320, 240);
  camera.CamDrawImage(frame);
  EXPECT_TRUE(regions.empty());
  frame.FillRect({100, 100, 130, 130}, clWhite);
  camera.CamDrawImage(frame);
  ASSERT_EQ(regions.size(), 1U);
  EXPECT_TRUE(regions[0].Contains({115, 115}) && !regions[0].Contains({50, 50}));
}

TEST(Pipeline, ALatencyKeepsTheNewestFramesOfABurst) {
  const TFrozenClock clock;
  TWatchedCamera watched;
  watched.Camera.SetLatency(100);
  // They gather, since the pipeline starts only with the first play.
  for (uint8_t number = 1; number <= 5; ++number) {
    TZVMBitmap frame(4, 4);
    frame.FillData(number);
    AdvanceClock(40);
    watched.Camera.CamDrawImage(frame);
  }
  watched.Camera.PlayVideoStream();
  ASSERT_TRUE(watched.WaitForNumber(5));
  EXPECT_EQ(watched.Numbers.Get(), (std::vector{3, 4, 5}));
}

}  // namespace
}  // namespace vidpack::test
