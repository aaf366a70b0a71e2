// A clip's sound through the camera sound, heard on a private sound server.
#include <gtest/gtest.h>
#include <vidpack/devices/MZVAudioPlayer.h>
#include <vidpack/devices/MZVCamSound.h>

#include "tests/camera/WatchedCamera.h"
#include "tests/devices/Pcm.h"
#include "tests/support/Clips.h"
#include "tests/support/PulseServer.h"
#include "tests/support/WebServer.h"

namespace vidpack::test {
namespace {

TEST(CamSound, PlaysAClipsToneWhileItsPictureRuns) {
  const TPulseServer server;
  TPulseListener speakers(server, 8000, 16, 1);
  MakeClip(server.Folder().File("a.mkv"),
           {.Seconds = 4, .AudioCodec = "aac", .SampleRate = 8000, .Channels = 1});
  const TWebServer web({.Folder = server.Folder().Path()});
  TZVAudioPlayer player;
  player.SetActive(true);
  TZVCamSound sound;
  sound.SetAudioOutput(&player);
  TWatchedCamera watched(web.URL("/a.mkv"));
  watched.Camera.FFMpegProperty().SetUseFFMpeg(true);
  sound.SetCamera(&watched.Camera);

  watched.Camera.PlayVideoStream();
  ASSERT_TRUE(PumpUntil([&] { return sound.GetPosition() >= 8000; }));
  EXPECT_TRUE(watched.WaitForFrames(20));
  const int64_t position = sound.GetPosition();
  ASSERT_TRUE(PumpUntil([&] { return sound.GetPosition() >= position + 4000; }));
  std::string heard = speakers.Heard();
  std::vector<int> samples = Values16(heard);
  std::erase_if(samples, [](int sample) { return std::abs(sample) < 200; });
  EXPECT_NEAR(DominantFrequency(Samples16(samples), 8000), 440, 15);

  watched.Camera.Abort();
  watched.Camera.WaitForVideoStream();
  EXPECT_EQ(sound.GetPosition(), -1);
  sound.SetCamera(nullptr);
}

}  // namespace
}  // namespace vidpack::test
