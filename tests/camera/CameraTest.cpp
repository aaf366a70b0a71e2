/*
 * Exercises a camera object with no real camera behind it: which addresses the model tables yield,
 * which defaults it starts with, and how frames travel through its pipeline. The address tests
 * pick a table row by maker and model and have its template filled from the camera's current host,
 * ports, login and resolution. The frame tests make their own pictures, painted by a handler while
 * the stream plays or handed straight to the camera, and recognise the results by the values or
 * shapes drawn into them.
 */
#include <gtest/gtest.h>
#include <vidpack/camera/Mzvipcamlist.h>

#include "tests/camera/WatchedCamera.h"
#include "tests/support/Consumers.h"

namespace vidpack::test {
namespace {

// The first row of a model table that lists the maker's model, as the search would try it.
const TZVCamFormat& RowOf(std::span<const TZVCamFormat> table, TZVCameraType maker,
                          std::string_view model) {
  for (const TZVCamFormat& row : table) {
    if (!row.Device.Contains(maker)) continue;
    // A row lists its models separated by commas, and a name must match whole once trimmed.
    // "M1114" therefore does not find a row that lists only "AXIS M1114", which is why the tests
    // spell that model differently for the two tables.
    for (const std::string_view name : Split(row.Model, ',')) {
      if (Trim(name) == model) return row;
    }
  }
  // A model dropped from the table ends the test here, instead of letting it compare some other
  // row.
  throw std::out_of_range("no row for " + std::string(model));
}

TEST(CameraURL, TemplatesAreFilledFromTheCamera) {
  struct TCase {
    uint16_t CameraPort, RTSPPort;
    TZVVideoResolution Resolution;
    std::string_view Template, Expected;
  };
  const std::string_view foscam = RowOf(CamAnyMJPEG, zvctFoscam, "FI8904W").URL;
  const std::string_view panasonic = RowOf(CamAnyMJPEG, zvctPanasonic, "WV-SW172").URL;
  const std::string_view axis = RowOf(CamAnyMJPEG, zvctAxis, "AXIS M1114").URL;
  // A port of 0 is left out of the address, while 80 is written out. The scheme of the template
  // picks the port: with 80 and 554 set, an rtsp row gets 554 and an http row of the same H.264
  // table gets 80. With zvDefault the resolution goes together with its separator, so no stray "?"
  // or "&" remains. Inserted values are escaped: "p&w@" becomes "p%26w%40".
  const TCase cases[] = {
      {0, 0, zvDefault, foscam, "http://cam1/user/videostream.cgi"},
      {8080, 0, zvDefault, foscam, "http://cam1:8080/user/videostream.cgi"},
      {80, 554, zvDefault, RowOf(CamAnyH264, zvctDLink, "DCS-5222LB1").URL,
       "rtsp://cam1:554/live1.sdp"},
      {80, 554, zvDefault, RowOf(CamAnyH264, zvctPlanet, "ICA-M220").URL, "http://cam1:80/h264"},
      {0, 0, zvDefault, panasonic, "http://cam1/nphMotionJpeg"},
      {0, 0, zv640_480, panasonic, "http://cam1/nphMotionJpeg?640x480"},
      {0, 0, zv1900_1280, panasonic, "http://cam1/nphMotionJpeg?1900x1280"},
      {0, 0, zvDefault, axis,
       "http://cam1/axis-cgi/mjpg/video.cgi?VideoFormat=mjpeg&camera=1&compression=25"},
      {0, 0, zv640_480, axis,
       "http://cam1/axis-cgi/mjpg/video.cgi?VideoFormat=mjpeg&resolution=640x480&camera=1&"
       "compression=25"},
      {0, 0, zvDefault, RowOf(CamAnyH264, zvctAxis, "M1114").URL,
       "rtsp://cam1/axis-media/media.amp?videocodec=h264&streamprofile=Quality&tcp&compression=0"},
      {0, 554, zv320_240, "rtsp://ipaddress/[channel]?fps=[FPS]&s=[WIDTH]x[HEIGHT]",
       "rtsp://cam1:554/1?fps=25&s=320x240"},
      {0, 0, zvDefault, RowOf(CamAnyMJPEG, zvctFoscam, "Other").URL,
       "http://cam1/videostream.cgi?user=&pwd=p%26w%40"},
      {0, 0, zvDefault, "http://IPADDRESS/?u=[USERNAME]&a=[AUTH]", "http://cam1/?u=&a=OnAmd0A%3D"},
  };
  TZVCamera camera;
  camera.SetCameraHost("cam1");
  camera.SetUserPassword("p&w@");
  // One camera serves all cases, so each turn sets both ports and the resolution again, lest a
  // value from the case before leak into the address.
  for (const TCase& test : cases) {
    camera.SetCameraPort(test.CameraPort);
    camera.SetRTSPPort(test.RTSPPort);
    camera.SetCameraHost("");  // with a host the resolution would be sent to the camera
    camera.SetVideoResolution(test.Resolution);
    camera.SetCameraHost("cam1");
    EXPECT_EQ(PrepareURL(camera, test.Template), test.Expected);
  }
  // The name is set only after the loop, whose expected addresses have an empty user.
  camera.SetUserName("a@b");
  EXPECT_EQ(PrepareURL(camera, RowOf(CamAnyMJPEG, zvctACTi, "ACM-4201").URL),
            "http://cam1/mjpeg.cgi?user=a%40b&password=p%26w%40&channel=1");
  // A bracket left in the result would be a placeholder that PrepareURL does not know, so a new
  // row with a misspelt one fails here.
  for (const TZVCamFormat& row : CamAnyH264)
    EXPECT_EQ(PrepareURL(camera, row.URL).find('['), std::string::npos) << row.URL;
}

TEST(CameraURL, TheTablesServeTheirMakers) {
  const auto rowsOf = [](std::span<const TZVCamFormat> table, TZVCameraType maker) {
    return std::ranges::count_if(
        table, [&](const TZVCamFormat& row) { return row.Device.Contains(maker); });
  };
  EXPECT_EQ(rowsOf(CamAnyMJPEG, zvctPanasonic), 11);
  EXPECT_EQ(rowsOf(CamAnyH264, zvctPanasonic), 5);
  // Each table ends with its one row for cameras of no known maker.
  EXPECT_EQ(rowsOf(CamAnyMJPEG, zvctUnknown), 1);
  EXPECT_EQ(rowsOf(CamAnyH264, zvctUnknown), 1);
  EXPECT_TRUE(CamAnyMJPEG.back().Device.Contains(zvctUnknown));
  // Addresses are compared, not contents: the first row for an unknown maker must be the very last
  // row of the table.
  EXPECT_EQ(&CamAnyH264.back(), &RowOf(CamAnyH264, zvctUnknown, "IP-Buddy"));
}

// A login before the host is cut out entirely, whereas a password in the query keeps its parameter
// name and shows "***". The user name in the query stays readable.
TEST(CameraURL, NoPasswordIsShown) {
  EXPECT_EQ(HideSecretsInURL("http://u:p@cam/v.cgi?user=u&pwd=p&rate=1&loginpas=p"),
            "http://cam/v.cgi?user=u&pwd=***&rate=1&loginpas=***");
}

TEST(Camera, StartsWithItsDefaultsAndNoDevice) {
  TZVCamera camera;
  EXPECT_EQ(camera.Agent(), "IP Camera");
  EXPECT_EQ(camera.CameraChannel(), 1);
  EXPECT_EQ(camera.DeviceType(), zvdtIPCamera);
  EXPECT_EQ(camera.VideoFormat(), zvvfMJPEG);
  EXPECT_EQ(camera.FramePerSec(), 25.0);
  EXPECT_EQ(camera.MJPEGTimeOut(), zvtMedium);
  EXPECT_EQ(camera.GetBrightness(), 96);
  EXPECT_EQ(camera.GetContrast(), 4);
  EXPECT_EQ(camera.GetFocusDistance(), 1);
  EXPECT_EQ(camera.GetVideoDeviceCount(), -1);
  EXPECT_EQ(camera.GetDesktopWindowHandle(), ~TWindowHandle{0});
  for (const int zoom : {0, 10001, 10000}) camera.SetDesktopZoomPercent(zoom);
  EXPECT_EQ(camera.DesktopZoomPercent(), 10000);
  EXPECT_FALSE(camera.IsVideoPlaying());

  TZVFFMpegProperty& settings = camera.FFMpegProperty();
  EXPECT_TRUE(settings.UseFFMpeg() && settings.Audio() && settings.OverrunNonfatal());
  EXPECT_EQ(settings.RTSPTransport(), (TZVProtocolsEx{zvpeTCP, zvpeUDP}));
  EXPECT_EQ(settings.TimeOut(), -1);
  // A probe size below the minimum is raised to it, so 10 reads back as 32.
  settings.SetProbeSize(10);
  EXPECT_EQ(settings.ProbeSize(), 32);
  TZVFFMpegProperty other;
  other.SetDecodeVideoCodecName("mjpeg_cuvid");
  other.SetTimeOut(5);
  // Assign brings over the time-out of 5, yet the decoder name set on the other object must not
  // show up here.
  settings.Assign(other);
  EXPECT_EQ(settings.TimeOut(), 5);
  EXPECT_EQ(settings.DecodeVideoCodecName(), "");
}

TEST(Camera, PlayingAnAddressWithoutAHostGivesUpControl) {
  // Each turn takes a new camera, since the first play already drops the access level to uaNone.
  for (const bool withHost : {false, true}) {
    TZVCamera camera;
    camera.DoSetUserAccess(uaAdmin);
    camera.SetURL("http://127.0.0.1:1/video.mjpg");
    if (withHost) camera.SetCameraHost("127.0.0.1");
    camera.PlayVideoStream();
    EXPECT_EQ(camera.UserAccess(), withHost ? uaAdmin : uaNone);
    EXPECT_EQ(camera.IsControllableCamera(), withHost);
    // The stream is told to stop and then waited for, so it has ended before the camera goes out
    // of scope.
    camera.Abort();
    camera.WaitForVideoStream();
  }
}

TEST(PaintedFrames, FollowTheResolutionAndStopAtOnce) {
  TSpyConsumer view;
  TWatchedCamera watched;
  TZVCamera& camera = watched.Camera;
  camera.RegisterCamView(&view);
  camera.SetDeviceType(zvdtUserData);
  // The camera has no host here, so changing the resolution or the brightness must not be reported
  // as a property sent to it.
  camera.OnSetProperty = [](TObject*, int) { FAIL(); };
  camera.OnNewImage = [](TObject*, TZVMBitmap& frame) {
    frame.FillData(100);
    // One dark pixel in an otherwise even picture gives the brightness check below two values to
    // compare.
    frame.Data()[0] = 0;
  };
  camera.SetVideoResolution(zv640_480);
  camera.SetFramePerSec(100);
  camera.PlayVideoStream();
  ASSERT_TRUE(watched.WaitForSize({640, 480}));
  EXPECT_TRUE(camera.IsVideoPlaying());
  const int index = camera.FrameIndex();
  ASSERT_TRUE(watched.WaitForFrames(2));
  EXPECT_GE(camera.FrameIndex(), index + 2);

  // Brightness alone must not flatten the picture.
  camera.SetBrightness(160);
  // Frames painted before the change may still arrive, so wait for one that is brighter than the
  // painted 100.
  ASSERT_TRUE(PumpUntil([&] { return NumberOf(watched.LastFrame.Get()) > 100; }));
  const TZVMBitmap brighter = watched.LastFrame.Get();
  // Brightness has to shift both values alike: if 0 becomes k, 100 must become 100 + k, and the
  // difference stays 100.
  EXPECT_EQ(NumberOf(brighter) - static_cast<int>(brighter.Data()[0] & 0xFF), 100);

  camera.Abort();
  const int frames = view.Frames;
  // A stream ended by Abort counts as a success, hence 0 here and "done 0" among the notices.
  EXPECT_EQ(watched.Status, 0);
  PumpFor(50);  // absence: no frame after the end was told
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
  // The first frame has nothing to be compared with, so it yields no region.
  EXPECT_TRUE(regions.empty());
  frame.FillRect({100, 100, 130, 130}, clWhite);
  // The regions are read right after this call, without pumping events, so detection has to finish
  // within it.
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
    // The frames come at 40, 80, 120, 160 and 200. Counted back from the newest, frame 3 is 80 old
    // and fits the latency of 100, while frame 2 is 120 old and is dropped. The frozen clock keeps
    // a slow machine from changing these ages.
    AdvanceClock(40);
    watched.Camera.CamDrawImage(frame);
  }
  watched.Camera.PlayVideoStream();
  ASSERT_TRUE(watched.WaitForNumber(5));
  EXPECT_EQ(watched.Numbers.Get(), (std::vector{3, 4, 5}));
}

}  // namespace
}  // namespace vidpack::test
