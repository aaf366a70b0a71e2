// The whole road: an RTSP camera, FFmpeg, TZVCamera and the recorder.
#include <gtest/gtest.h>
#include <vidpack/camera/MZVCamera.h>
#include <vidpack/engines/MZVCamRecorder.h>

#include "tests/support/Clips.h"
#include "tests/support/Files.h"
#include "tests/support/RtspServer.h"

namespace vidpack::test {
namespace {

class FFmpegCamera : public testing::Test {
 protected:
  FFmpegCamera() {
    FCamera.SetDeviceType(zvdtRTSP);
    FCamera.SetVideoFormat(zvvfH264);
    FCamera.OnGetImage = [this](TObject*, TZVMBitmap&) { ++FFrames; };
    FCamera.OnEndVideoStream = [this](TObject*, int status) { FStatus = status; };
  }

  void Play(const std::string& url) {
    FStatus.reset();
    FCamera.SetURL(url);
    FCamera.PlayVideoStream();
  }
  bool FramesCome(int count = 3) {
    return PumpUntil([this, goal = FFrames + count] { return FFrames >= goal; });
  }
  bool Ends() {
    return PumpUntil([this] { return FStatus.has_value(); });
  }

  std::atomic<int> FFrames = 0;
  std::optional<int> FStatus;
  TZVCamera FCamera;
};

TEST_F(FFmpegCamera, LogsInAndIsRecorded) {
  const TRtspServer server({.Pattern = "red", .UserName = "admin", .Password = "p/a@s#s"});
  FCamera.SetLoginPrompt(true);
  FCamera.OnLogin = [](TObject*, auto&, std::string& name, std::string& password, bool& proceed) {
    std::tie(name, password, proceed) = std::tuple("admin", "p/a@s#s", true);
  };
  const TTempDir dir;
  const std::string file = dir.File("a.mp4");
  TZVCamRecorder recorder;
  recorder.SetVideoSource(&FCamera);
  recorder.SetOutputFileName(file);
  recorder.SetActive(true);
  Play(server.URL());
  ASSERT_TRUE(FramesCome(25));
  FCamera.Abort();
  ASSERT_TRUE(Ends());
  recorder.SetActive(false);

  EXPECT_EQ(FStatus, kStatusSuccess);
  EXPECT_EQ(ProbeStream(file, "v:0", "width"), "320");
  const std::string pictures = DecodePictures(file);
  ASSERT_FALSE(pictures.empty());
  EXPECT_GT(static_cast<uint8_t>(pictures.end()[-2]), 200);
  EXPECT_LT(static_cast<uint8_t>(pictures.end()[-3]), 50);
}

TEST_F(FFmpegCamera, ReopensAStreamThatEnds) {
  const TTempDir dir;
  const std::string body = ReadFile(MakeClip(dir.File("a.ts"), {.Seconds = 0.2}));
  const TScriptedServer server([&](TConnection& client) {
    client.ReadHead();
    client.Send("HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
                body);
  });
  FCamera.SetDeviceType(zvdtHTTP);
  Play(server.URL("/live.ts"));
  EXPECT_TRUE(FramesCome(12));
  EXPECT_GE(server.ConnectionCount(), 3);
  FCamera.Abort();
  EXPECT_TRUE(Ends());
}

TEST_F(FFmpegCamera, FailsWhenTheServerGoesOrStallsAndPlaysWhenItIsBack) {
  const TRtspOptions options;
  std::optional<TRtspServer> server(options);
  Play(server->URL());
  ASSERT_TRUE(FramesCome());
  server.reset();
  ASSERT_TRUE(Ends());
  EXPECT_EQ(FStatus, kStatusFailure);

  server.emplace(options);
  Play(server->URL());
  ASSERT_TRUE(FramesCome());
  server->Stall();
  // The clock runs past the time-out until the reader, whenever it begins to wait, gives up.
  EXPECT_TRUE(PumpUntil([this] {
    AdvanceClock(21000);
    return FStatus.has_value();
  }));
  EXPECT_EQ(FStatus, kStatusFailure);
}

}  // namespace
}  // namespace vidpack::test
