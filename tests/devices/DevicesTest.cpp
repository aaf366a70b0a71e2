// Device lists and volume on a private sound server, and what happens with none.
#include <gtest/gtest.h>
#include <vidpack/devices/MZVAudioPlayer.h>
#include <vidpack/devices/MZVMicrophone.h>

#include "tests/support/PulseServer.h"

namespace vidpack::test {
namespace {

TEST(AudioDevices, WithoutAServerThereAreNoneAndNothingOpens) {
  const TZVAudioDeviceCollection speakers(afRender);
  EXPECT_EQ(speakers.GetAudioDeviceCount(), 0);
  EXPECT_EQ(speakers.GetAudioDeviceList(0), "");
  uint16_t volume = 7;
  EXPECT_FALSE(speakers.GetVolume(-1, volume));
  EXPECT_FALSE(speakers.SetVolume(-1, 100));

  TZVMicrophone microphone;
  microphone.SetActive(true);
  EXPECT_FALSE(microphone.Active());
  EXPECT_EQ(microphone.Volume(), 0);

  TZVAudioPlayer player;
  player.SetActive(true);
  TMemoryStream block(TBytes(800, 128));
  int size = 800;
  int64_t start = 0;
  uint32_t duration = 100;
  int rate = 8000;
  auto bits = zvbps8;
  int channels = 1;
  player.PlayAudio(block, size, TGUID(), 0, start, duration, rate, bits, channels, false, true);
  EXPECT_EQ(player.GetPosition(TGUID(), 0), -1);
}

TEST(AudioDevices, ListsTheServersDevicesDefaultFirstAndSetsOnesVolume) {
  const TPulseServer server;
  server.Pactl({"set-default-sink", "phones"});
  const TZVAudioDeviceCollection speakers(afRender);
  ASSERT_EQ(speakers.GetAudioDeviceCount(), 2);
  EXPECT_EQ(speakers.GetAudioDeviceList(0), "Phones");
  EXPECT_EQ(speakers.GetAudioDeviceList(1), "Speakers");
  EXPECT_EQ(speakers.GetAudioDeviceList(2), "");
  EXPECT_EQ(speakers.GetAudioDeviceList(-1), "");

  const TZVAudioDeviceCollection microphones(afCapture);
  ASSERT_EQ(microphones.GetAudioDeviceCount(), 2);  // no monitors
  EXPECT_EQ(microphones.GetAudioDeviceList(0), "Microphone");
  EXPECT_EQ(microphones.GetAudioDeviceList(1), "Headset");

  EXPECT_TRUE(speakers.SetVolume(1, 32768));
  EXPECT_NE(server.Pactl({"get-sink-volume", "speakers"}).find(" 50%"), std::string::npos);
  EXPECT_NE(server.Pactl({"get-sink-volume", "phones"}).find(" 100%"), std::string::npos);
  uint16_t volume = 0;
  EXPECT_TRUE(speakers.GetVolume(1, volume));
  EXPECT_NEAR(volume, 32768, 2);
  EXPECT_TRUE(speakers.GetVolume(0xFFFF, volume));
  EXPECT_EQ(volume, 65535);
  EXPECT_FALSE(speakers.SetVolume(2, 100));

  // A balance that the user set survives.
  server.Pactl({"set-sink-volume", "phones", "100%", "50%"});
  EXPECT_TRUE(speakers.SetVolume(0, 32768));
  const std::string balance = server.Pactl({"get-sink-volume", "phones"});
  EXPECT_NE(balance.find(" 50%"), std::string::npos) << balance;
  EXPECT_NE(balance.find(" 25%"), std::string::npos) << balance;

  TZVMicrophone microphone;
  const struct {
    int Asked;
    int Kept;
  } indices[] = {{5, 1}, {-7, -1}, {0, 0}};
  for (const auto& index : indices) {
    microphone.SetAudioInputDeviceIndex(index.Asked);
    EXPECT_EQ(microphone.AudioInputDeviceIndex(), index.Kept) << index.Asked;
  }
  microphone.SetVolume(16384);
  EXPECT_NE(server.Pactl({"get-source-volume", "mic"}).find(" 25%"), std::string::npos);
  EXPECT_NEAR(microphone.Volume(), 16384, 2);
}

}  // namespace
}  // namespace vidpack::test
