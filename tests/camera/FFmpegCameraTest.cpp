// The camera through FFmpeg, and the way back to its own reading.
#include <gtest/gtest.h>

#include "tests/camera/WatchedCamera.h"
#include "tests/support/Clips.h"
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

TEST(FFmpegCamera, WithoutItAnRTSPSessionIsOnlyKeptAlive) {
  std::atomic<int> describes = 0;
  const TScriptedServer server([&](TConnection& client) {
    for (std::string head; !(head = client.ReadHead()).empty();) {
      describes += head.starts_with("DESCRIBE");
      client.Send("RTSP/1.0 200 OK\r\nCSeq: 1\r\n\r\n");
    }
  });
  TWatchedCamera watched("rtsp://127.0.0.1/live");
  watched.Camera.SetRTSPPort(server.Port());
  watched.Camera.PlayVideoStream();
  EXPECT_TRUE(PumpUntil([&] { return describes >= 2; }));
  watched.Camera.Abort();
  EXPECT_EQ(watched.WaitForEnd(), 0);
}

}  // namespace
}  // namespace vidpack::test
