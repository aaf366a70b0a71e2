// The camera through GStreamer, with FFmpeg off.
#include <gtest/gtest.h>
#include <vidpack/engines/Mzvgstreamer.h>
#include <vidpack/imaging/MZVImg.h>
#include <vidpack/netclient/MZVInetTypes.h>
#include <vidpack/platform/Streams.h>

#include "tests/camera/WatchedCamera.h"
#include "tests/support/Network.h"
#include "tests/support/RtspServer.h"

namespace vidpack::test {
namespace {

struct TGStreamerCamera : TWatchedCamera {
  explicit TGStreamerCamera(const std::string& url, TZVDeviceType type = zvdtRTSP,
                            TZVVideoFormat format = zvvfH264)
      : TWatchedCamera(url) {
    Camera.SetVideoFormat(format);
    Camera.SetDeviceType(type);
  }
};

// An MJPEG camera that sends `count` pictures, one each `gapMs`, and hangs up.
std::function<void(TConnection&)> SendsAndHangsUp(const std::string& jpeg, int count, int gapMs) {
  return [=](TConnection& client) {
    if (BeginMjpegReply(client).empty()) return;
    for (int i = 0; i < count && SendMjpegPart(client, jpeg); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(gapMs));
  };
}

TEST(GStreamerCamera, PlaysRTSPWithALoginOnce) {
  ASSERT_TRUE(IsSupportedGStreamer());
  const std::string password = R"(p/a@s#s"+%41)";
  const TRtspServer server({.UserName = "admin", .Password = password});
  TGStreamerCamera watched(server.URL(), zvdtHTTP);
  TZVCamera& camera = watched.Camera;
  camera.SetUserName("admin");
  camera.SetUserPassword(password);
  camera.PlayVideoStream();
  ASSERT_TRUE(watched.WaitForSize({320, 240}));
  EXPECT_EQ(camera.DeviceType(), zvdtRTSP);
  EXPECT_TRUE(camera.IsVideoPlaying());
  // The start is raised on the main thread, after the first picture has gone out.
  EXPECT_TRUE(PumpUntil([&] { return !watched.Events.empty(); }));
  EXPECT_EQ(watched.Events, (TStrings{"stream"}));

  // A setting that changes restarts the player with it.
  camera.GStreamerProperty().SetVideoWidth(160);
  camera.GStreamerProperty().SetVideoHeight(120);
  camera.GStreamerProperty().SetUseVideoScale(true);
  EXPECT_TRUE(watched.WaitForSize({160, 120}));
  camera.Abort();
  EXPECT_FALSE(camera.IsVideoPlaying());
}

TEST(GStreamerCamera, SwitchingItOffAndOnRemakesThePlayer) {
  ASSERT_TRUE(IsSupportedGStreamer());
  const TRtspServer server;
  TGStreamerCamera watched(server.URL());
  TZVCamera& camera = watched.Camera;
  camera.PlayVideoStream();
  ASSERT_TRUE(watched.WaitForFrames(2));

  camera.GStreamerProperty().SetUseGStreamer(false);
  EXPECT_FALSE(camera.IsVideoPlaying());
  camera.PlayVideoStream();  // neither engine is there for RTSP
  EXPECT_FALSE(camera.IsVideoPlaying());

  camera.GStreamerProperty().SetUseGStreamer(true);
  camera.PlayVideoStream();
  EXPECT_TRUE(watched.WaitForFrames(2));
  EXPECT_EQ(watched.Events, (TStrings{"stream", "stream"}));
}

TEST(GStreamerCamera, EachAbortEndsItsStreamWithOneSuccess) {
  ASSERT_TRUE(IsSupportedGStreamer());
  const TScriptedServer server(ServeNumberedFrames);
  TGStreamerCamera watched(server.URL("/video.mjpg"), zvdtHTTP, zvvfMJPEG);
  TZVCamera& camera = watched.Camera;
  std::vector<int> ends;
  camera.OnEndVideoStream = [&](TObject*, int status) { ends.push_back(status); };
  for (const size_t plays : {1u, 2u}) {
    camera.PlayVideoStream();
    ASSERT_TRUE(watched.WaitForFrames(2));
    camera.Abort();
    EXPECT_FALSE(camera.IsVideoPlaying());
    EXPECT_EQ(ends, std::vector<int>(plays, kStatusSuccess));
  }
}

TEST(GStreamerCamera, AWrongPasswordIsAskedForTwiceAndThenFails) {
  ASSERT_TRUE(IsSupportedGStreamer());
  const TRtspServer server({.UserName = "admin", .Password = "secret"});
  TGStreamerCamera watched(server.URL());
  TZVCamera& camera = watched.Camera;
  const int oldCount = std::exchange(glLoginAttemptCount, 3);
  int asked = 0;
  camera.SetLoginPrompt(true);
  camera.OnLogin = [&](TObject*, const std::string&, std::string& user, std::string& password,
                       bool& proceed) {
    ++asked;
    user = "admin";
    password = "wrong";
    proceed = true;
  };
  camera.SetUserName("admin");
  camera.SetUserPassword("wrong");
  camera.SetGStreamer(false);  // the login handler is taken when the player is set up
  camera.PlayVideoStream();
  // The stream ends after the refusal is reported.
  EXPECT_TRUE(PumpUntil([&] { return watched.LoginFailures == 1 && watched.Status >= 0; }));
  glLoginAttemptCount = oldCount;
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(watched.Status, 1);
  EXPECT_TRUE(watched.Events.empty());
}

// GStreamer's own codes (7, 3 and 1 here) stay inside: the camera ends with 1, and the text says
// where it failed and why.
TEST(GStreamerCamera, AFailureEndsWithOneAndTheTextNamesTheAddressAndTheReason) {
  ASSERT_TRUE(IsSupportedGStreamer());
  const TRtspServer server;
  const std::string closed = "127.0.0.1:" + std::to_string(FreePort());
  const std::string served = "127.0.0.1:" + std::to_string(server.Port());
  struct TCase {
    std::string URL;
    TZVDeviceType Type;
    std::string Shown;
  };
  for (const TCase& test : std::vector<TCase>{
           {"rtsp://guest:secret@" + closed + "/live", zvdtRTSP, "rtsp://" + closed + "/live"},
           {"rtsp://guest:secret@" + served + "/nosuch", zvdtRTSP, "rtsp://" + served + "/nosuch"},
           {"http://guest:secret@" + closed + "/video.mjpg", zvdtHTTP,
            "http://" + closed + "/video.mjpg"},
       }) {
    SCOPED_TRACE(test.URL);
    TGStreamerCamera watched(test.URL, test.Type, test.Type == zvdtHTTP ? zvvfMJPEG : zvvfH264);
    TStrings errors;
    watched.Camera.OnGStreamerLog = [&](TObject*, const std::string& text) {
      if (text.starts_with("Error: ")) errors.push_back(text);
    };
    watched.Camera.PlayVideoStream();
    EXPECT_EQ(watched.WaitForEnd(), 1);
    ASSERT_FALSE(errors.empty());
    const std::string& last = errors.back();
    EXPECT_NE(last.find(" (" + test.Shown + ": "), std::string::npos) << last;
    EXPECT_EQ(last.find("secret"), std::string::npos) << last;
  }
}

TEST(GStreamerCamera, SettingsAreKeptInTheirLimitsAndCopied) {
  TZVGStreamerProperty settings;
  settings.SetKBitrate(200000);
  settings.SetThreads(9);
  settings.SetEnvelope(50);
  settings.SetSharpness(10);
  settings.SetSharpen(-1);
  EXPECT_EQ(settings.KBitrate(), 102400);
  EXPECT_EQ(settings.Threads(), 4);
  EXPECT_EQ(settings.Envelope(), 100);
  EXPECT_EQ(settings.Sharpness(), 50);
  EXPECT_EQ(settings.Sharpen(), 0);

  settings.SetEnvelope(250);
  settings.SetLaunchString("videotestsrc");
  TZVGStreamerProperty copy;
  copy.Assign(settings);
  TZVMGstreamer player;
  copy.AssignToPlayer(player);
  EXPECT_DOUBLE_EQ(player.Envelope, 2.5);
  EXPECT_DOUBLE_EQ(player.Sharpness, 0.5);
  EXPECT_EQ(player.KBitrate, 102400);
  EXPECT_EQ(player.LaunchString.Get(), "videotestsrc");
}

// The picture settings of an RTSP or HTTP camera are its GStreamer player's.
TEST(GStreamerCamera, PictureSettingsGoToThePlayer) {
  ASSERT_TRUE(IsSupportedGStreamer());
  TGStreamerCamera watched("rtsp://127.0.0.1:1/none");
  TZVCamera& camera = watched.Camera;
  camera.SetBrightness(120);
  camera.SetContrast(7);
  camera.SetSharpness(2);
  camera.SetHue(10);
  camera.SetBitrate(3 << 20);
  EXPECT_EQ(camera.GetBrightness(), 120);
  EXPECT_EQ(camera.GetContrast(), 7);
  EXPECT_EQ(camera.GetSharpness(), 2);
  EXPECT_EQ(camera.GetHue(), 0) << "the player has none";
  EXPECT_EQ(camera.GetBitrate(), 3 << 20);
  camera.SetBitrate(-5);
  EXPECT_EQ(camera.GetBitrate(), 0);

  camera.GStreamerProperty().SetUseGStreamer(false);  // no player, nothing kept
  camera.SetBrightness(50);
  EXPECT_EQ(camera.GetBrightness(), 0);
  EXPECT_EQ(camera.GetBitrate(), 0);
}

// Red over blue, 322 wide: rows are padded, and the picture must stay upright.
std::string RedOverBlueJpeg() {
  TZVMBitmap picture(322, 240);
  picture.FillRect({0, 0, 322, 120}, 0x0000FF);  // TColor is 0x00BBGGRR
  picture.FillRect({0, 120, 322, 240}, 0xFF0000);
  TMemoryStream jpeg;
  TZVImageWrapper().SaveToStream(jpeg, picture, 95);
  return std::string(AsText(jpeg.Memory()));
}

TEST(GStreamerCamera, PlaysHTTPMJPEGUprightThroughEitherPath) {
  ASSERT_TRUE(IsSupportedGStreamer());
  const std::string jpeg = RedOverBlueJpeg();
  const TScriptedServer server(SendsAndHangsUp(jpeg, 10, 40));
  for (const bool throughBuffer : {false, true}) {
    std::string url = server.URL("/video.mjpg");
    url.insert(7, "viewer:secret@");
    TGStreamerCamera watched(url, zvdtHTTP, zvvfMJPEG);
    watched.Camera.GStreamerProperty().SetUseZVCameraBuffer(throughBuffer);
    TStrings debugTexts;
    watched.Camera.SetDebugDataRead(
        [&](TObject*, int64_t, const std::string& text) { debugTexts.push_back(text); });
    watched.Camera.PlayVideoStream();
    ASSERT_TRUE(watched.WaitForSize({322, 240})) << throughBuffer;
    for (const std::string& text : debugTexts) {
      EXPECT_EQ(text.find("secret"), std::string::npos) << "the debug text shows no login";
    }
    const TZVMBitmap frame = watched.LastFrame.Get();
    const auto red = [](uint32_t pixel) { return int(pixel >> 16 & 0xFF); };
    const auto blue = [](uint32_t pixel) { return int(pixel & 0xFF); };
    EXPECT_GT(red(frame.ScanLine(10)[300]), 200) << throughBuffer;
    EXPECT_LT(blue(frame.ScanLine(10)[300]), 60) << throughBuffer;
    EXPECT_GT(blue(frame.ScanLine(230)[300]), 200) << throughBuffer;
    EXPECT_LT(red(frame.ScanLine(230)[300]), 60) << throughBuffer;
    // A camera that hangs up is asked again.
    EXPECT_TRUE(PumpUntil([&] { return server.ConnectionCount() >= 2; })) << throughBuffer;
  }
}

// A camera on this road is destroyed, with or without Abort first, once its server has hung up
// and the player has opened its next connection: the moment at which the HTTP source's teardown
// used to crash now and then. VIDPACK_ROUNDS runs it longer.
TEST(GStreamerCamera, IsDestroyedAtOnceAfterTheServerHangsUp) {
  ASSERT_TRUE(IsSupportedGStreamer());
  const std::string jpeg = RedOverBlueJpeg();
  const TScriptedServer server(SendsAndHangsUp(jpeg, 3, 10));
  const char* rounds = std::getenv("VIDPACK_ROUNDS");
  const int count = rounds ? std::atoi(rounds) : 10;
  for (int round = 0; round < count; ++round) {
    const int connections = server.ConnectionCount();
    TGStreamerCamera watched(server.URL("/video.mjpg"), zvdtHTTP, zvvfMJPEG);
    watched.Camera.PlayVideoStream();
    ASSERT_TRUE(watched.WaitForFrames(1)) << round;
    ASSERT_TRUE(PumpUntil([&] { return server.ConnectionCount() >= connections + 2; })) << round;
    if (round % 2 == 1) watched.Camera.Abort();
  }
}

}  // namespace
}  // namespace vidpack::test
