// The camera through FFmpeg, and the way back to its own reading.
#include <gtest/gtest.h>

#include "tests/camera/WatchedCamera.h"
#include "tests/support/Clips.h"
#include "tests/support/DebugLog.h"
#include "tests/support/RtspServer.h"
#include "tests/support/WebServer.h"

namespace vidpack::test {
namespace {

struct TFFmpegCamera : TWatchedCamera {
  explicit TFFmpegCamera(const std::string& url) : TWatchedCamera(url) {
    Camera.FFMpegProperty().SetUseFFMpeg(true);
  }
};

TEST(FFmpegCamera, PlaysRTSPWithALoginAndRestartsForNewSettings) {
  const std::string password = R"(p/a@s#s"+%41)";
  const TRtspServer server({.UserName = "admin", .Password = password});
  TFFmpegCamera watched(server.URL());
  TZVCamera& camera = watched.Camera;
  camera.SetDeviceType(zvdtHTTP);
  camera.SetUserName("admin");
  camera.SetUserPassword(password);
  camera.PlayVideoStream();
  ASSERT_TRUE(watched.WaitForSize({320, 240}));
  EXPECT_EQ(camera.DeviceType(), zvdtRTSP);

  camera.FFMpegProperty().Lock();
  camera.FFMpegProperty().SetVideoWidth(160);
  camera.FFMpegProperty().Unlock();
  camera.FFMpegProperty().SetUseVideoScale(true);
  EXPECT_TRUE(watched.WaitForSize({160, 120}));
  EXPECT_EQ(watched.Events, (TStrings{"asked", "stream", "asked", "stream"}));
}

TEST(FFmpegCamera, ARefusedLoginOrALostServerEndsWithFailure) {
  auto server =
      std::make_unique<TRtspServer>(TRtspOptions{.UserName = "admin", .Password = "secret"});
  TFFmpegCamera watched(server->URL());
  watched.Camera.PlayVideoStream();
  EXPECT_EQ(watched.WaitForEnd(), 1);
  EXPECT_EQ(watched.LoginFailures, 1);

  watched.Camera.SetURL(AddUserToURL(server->URL(), "admin:secret@"));
  watched.Camera.PlayVideoStream();
  ASSERT_TRUE(watched.WaitForFrames(2));
  server.reset();
  EXPECT_EQ(watched.WaitForEnd(), 1);
}

// An RTSP camera that goes away and comes back plays on, with no second start and no end.
TEST(FFmpegCamera, AnRTSPCameraThatComesBackIsOpenedAgain) {
  auto server = std::make_unique<TRtspServer>();
  const int port = server->Port();
  TFFmpegCamera watched(server->URL());
  watched.Camera.PlayVideoStream();
  ASSERT_TRUE(watched.WaitForFrames(2));
  server.reset();
  server = std::make_unique<TRtspServer>(TRtspOptions{.Port = port});
  const size_t shown = watched.Numbers.Get().size();
  // Before, the stream ended with Status 1 and was not opened again.
  EXPECT_TRUE(PumpUntil([&] { return watched.Numbers.Get().size() > shown + 10; }));
  EXPECT_EQ(watched.Status, -1);
  EXPECT_EQ(std::ranges::count(watched.Events, "stream"), 1);
}

TEST(FFmpegCamera, AStalledServerDoesNotHoldAnAbort) {
  const TRtspServer server;
  TFFmpegCamera watched(server.URL());
  watched.Camera.PlayVideoStream();
  ASSERT_TRUE(watched.WaitForFrames(2));
  server.Stall();
  watched.Camera.Abort();
  EXPECT_TRUE(PumpUntil([&] { return watched.Status == 0; }, 10000));  // FFmpeg gives up after 20 s
}

TEST(FFmpegCamera, AStreamThatEndsIsOpenedAgain) {
  const TTempDir folder;
  MakeClip(folder.File("a.mkv"), {.Seconds = 0.2});
  const TWebServer server({.Folder = folder.Path()});
  TFFmpegCamera watched(server.URL("/a.mkv"));
  watched.Camera.PlayVideoStream();
  EXPECT_TRUE(watched.WaitForFrames(12));
  EXPECT_EQ(watched.Status, -1);
}

TEST(FFmpegCamera, OnlyMJPEGFallsBackToTheOwnReader) {
  const TScriptedServer server([](TConnection& client) {
    const std::string head = client.ReadHead();
    const bool isOwnReader = head.find("IP Camera") != head.npos;
    client.Send(isOwnReader ? "HTTP/1.1 200 OK\r\n\r\n" : "HTTP/1.1 404 Not Found\r\n\r\n");
    if (isOwnReader) StreamNumberedFrames(client);
  });
  TFFmpegCamera watched(server.URL());
  watched.Camera.PlayVideoStream();
  EXPECT_TRUE(watched.WaitForFrames(2));

  watched.Camera.SetVideoFormat(zvvfH264);
  EXPECT_EQ(watched.WaitForEnd(), 0);
  watched.Camera.PlayVideoStream();
  EXPECT_EQ(watched.WaitForEnd(), 1);
}

// An RTSP server that answers everything with `status`, for as long as the client asks.
TScriptedServer AnsweringRTSP(std::atomic<int>& describes, std::string status) {
  return TScriptedServer([&describes, status](TConnection& client) {
    for (std::string head; !(head = client.ReadHead()).empty();) {
      describes += head.starts_with("DESCRIBE");
      const size_t cseq = head.find("CSeq: ");
      const std::string number = head.substr(cseq + 6, head.find('\r', cseq) - cseq - 6);
      client.Send("RTSP/1.0 " + status + "\r\nCSeq: " + number + "\r\n\r\n");
    }
  });
}

TEST(FFmpegCamera, WithoutItAnRTSPCameraEndsInFailureAndSaysWhy) {
  const TDebugLog debug;
  std::atomic<int> describes = 0;
  const TScriptedServer server = AnsweringRTSP(describes, "200 OK");
  TWatchedCamera watched("rtsp://guest:secret@127.0.0.1/live");
  watched.Camera.SetRTSPPort(server.Port());
  watched.Camera.PlayVideoStream();
  EXPECT_EQ(watched.WaitForEnd(), 1);
  EXPECT_EQ(describes, 1);
  EXPECT_NE(debug.Text().find("vidpack.camera: camera rtsp://127.0.0.1/live: the camera answers, "
                              "but RTSP plays only through FFmpeg"),
            std::string::npos)
      << debug.Text();
  EXPECT_EQ(debug.Text().find("secret"), std::string::npos);
}

// Whether FFmpeg or the own reader meets the refusal, the host's log tells it, with the address.
TEST(FFmpegCamera, ARefusalIsKeptInTheLog) {
  std::atomic<int> describes = 0;
  const TScriptedServer rtsp = AnsweringRTSP(describes, "403 Forbidden");
  const TScriptedServer http([](TConnection& client) {
    if (!client.ReadHead().empty()) client.Send("HTTP/1.0 403 Forbidden\r\n\r\n");
  });
  const std::string rtspURL = "rtsp://127.0.0.1:" + std::to_string(rtsp.Port()) + "/live";
  struct TCase {
    std::string URL;
    bool UsesFFmpeg;
    std::vector<std::string> Lines;
  };
  for (const TCase& test : std::vector<TCase>{
           {rtspURL,
            true,
            {"vidpack.engines: FFmpeg: cannot open " + rtspURL + ": Server returned 403",
             "vidpack.camera: camera " + rtspURL + ": ffmpeg: "}},
           {http.URL("/video.mjpg"),
            false,
            {"vidpack.camera: camera " + http.URL("/video.mjpg") +
             ": refused with HTTP status 403"}},
       }) {
    SCOPED_TRACE(test.URL);
    const TDebugLog debug;
    TWatchedCamera watched(test.URL);
    watched.Camera.FFMpegProperty().SetUseFFMpeg(test.UsesFFmpeg);
    watched.Camera.SetVideoFormat(zvvfH264);
    watched.Camera.PlayVideoStream();
    EXPECT_EQ(watched.WaitForEnd(), 1);
    for (const std::string& line : test.Lines)
      EXPECT_NE(debug.Text().find(line), std::string::npos) << line << "\n" << debug.Text();
  }
}

}  // namespace
}  // namespace vidpack::test
