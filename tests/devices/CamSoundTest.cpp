// The camera sound with an FFmpeg object that stands for the camera's, and its link to a camera.
#include <gtest/gtest.h>
#include <vidpack/camera/MZVCamera.h>
#include <vidpack/devices/MZVAudioPlayer.h>
#include <vidpack/devices/MZVCamSound.h>
#include <vidpack/devices/MZVMicrophone.h>
#include <vidpack/engines/MZVFFMPEGObject.h>

#include "tests/devices/Pcm.h"
#include "tests/support/PulseServer.h"

namespace vidpack::test {
namespace {

struct TLevels : IAudioViewer {
  void GetViewerAudio(TObject*, uint16_t level) override { Levels.push_back(level); }
  std::vector<int> Levels;
};

// What the FFmpeg object does with each block it decodes.
void Decode(TZVMFFMPEG& media, TBytes samples, TZVBitsPerSample bits) {
  TMemoryStream block(std::move(samples));
  int size = static_cast<int>(block.Size());
  int64_t start = 0;
  uint32_t duration = 0;
  int rate = 8000;
  int channels = 1;
  media.OnGetAudio(&media, block, size, 0, start, duration, rate, bits, channels);
}

TEST(CamSound, HasItsOwnGUIDUnlessOneIsSet) {
  TZVCamSound first;
  TZVCamSound second;
  EXPECT_NE(first.GUID(), second.GUID());
  EXPECT_EQ(first.GUID().size(), 38u);
  first.SetGUID("{00000000-0000-0000-0000-000000000000}");
  EXPECT_TRUE(IsNull(first.GUIDValue()));
  EXPECT_THROW(first.SetGUID("{nonsense}"), Exception);
}

TEST(CamSound, MetersTheSoundPlaysItAndTellsHowFarItPlayed) {
  const TPulseServer server;
  TPulseListener speakers(server, 8000, 16, 1);
  TZVAudioPlayer player;
  player.SetActive(true);
  TZVCamSound sound;
  TLevels meter;
  sound.RegisterAudioViewer(&meter);
  sound.SetAudioOutput(&player);
  TZVMFFMPEG media(nullptr);
  sound.InitFFmpegObject(media);

  Decode(media, Samples16({0, -32768, 100}), zvbps16);
  Decode(media, TBytes(100, 128), zvbps8);
  EXPECT_EQ(meter.Levels, (std::vector<int>{256, 128}));

  Decode(media, Samples16(std::vector<int>(1600, 777)), zvbps16);
  ASSERT_TRUE(
      PumpUntil([&] { return std::ranges::count(Values16(speakers.Heard()), 777) == 1600; }));
  int64_t position = -1;
  media.OnGetAudioPlayPositon(&media, position);
  EXPECT_GT(position, 0);

  media.OnAborted(&media);
  media.OnGetAudioPlayPositon(&media, position);
  EXPECT_EQ(position, -1);

  TCustomZVAudioOutput plain;
  sound.SetAudioOutput(&plain);
  EXPECT_EQ(sound.GetPosition(), -1);
  sound.UnRegisterAudioViewer(&meter);
}

TEST(CamSound, ACameraHasOneCamSoundAtMost) {
  TZVCamera camera;
  TZVCamSound first;
  TZVCamSound second;
  first.SetCamera(&camera);
  EXPECT_EQ(camera.CamSound(), &first);
  try {
    second.SetCamera(&camera);
    ADD_FAILURE() << "linked";
  } catch (const EZVMediaError& error) {
    EXPECT_STREQ(error.what(), "TZVCamSound is already assigned to this TZVCamera");
  }
  EXPECT_EQ(second.Camera(), nullptr);
  EXPECT_EQ(camera.CamSound(), &first);
  TZVCamSound notLinked;
  EXPECT_THROW(camera.SetCamSound(&notLinked), EZVMediaError);  // another one is linked
  first.SetCamera(nullptr);
  EXPECT_EQ(camera.CamSound(), nullptr);
  TZVMicrophone microphone;
  try {
    camera.SetCamSound(&microphone);
    ADD_FAILURE() << "linked";
  } catch (const EZVMediaError& error) {
    EXPECT_STREQ(error.what(), "TZVCamSound is expected");
  }
  {
    TZVCamera gone;
    second.SetCamera(&gone);
  }
  EXPECT_EQ(second.Camera(), nullptr);
}

}  // namespace
}  // namespace vidpack::test
