// The audio player: its effects, its recording and its device, with and without a sound server.
#include <gtest/gtest.h>
#include <vidpack/devices/MZVAudioPlayer.h>
#include <vidpack/engines/Mzvffmpeg.h>

#include <thread>

#include "tests/devices/Blocks.h"
#include "tests/devices/Pcm.h"
#include "tests/support/Clips.h"
#include "tests/support/PulseServer.h"

namespace vidpack::test {
namespace {

TEST(AudioPlayer, GainActsFromTwoOnAfterTheEventSawTheBlock) {
  const struct {
    double Multiplier;
    int Sample;
  } cases[] = {{0.5, 1000}, {1.5, 1000}, {3.0, 3000}, {100, 32767}};
  for (const auto& row : cases) {
    TZVAudioPlayer player;
    player.SetVolumeMultiplier(row.Multiplier);
    int seen = 0;
    player.OnGetAudio = [&](TObject*, TMemoryStream& stream, int&, uint16_t, int64_t&, uint32_t&,
                            int&, TZVBitsPerSample&, int&, bool) { seen = Values16(stream)[0]; };
    TMemoryStream block(Samples16({1000}));
    Deliver(player, block, TGUID(), 8000, zvbps16);
    EXPECT_EQ(seen, 1000);
    EXPECT_EQ(Values16(block)[0], row.Sample) << row.Multiplier;
  }
  TZVAudioPlayer player;
  player.SetVolumeMultiplier(0);
  EXPECT_EQ(player.VolumeMultiplier(), 0.001);
  player.SetBufferDuration(0);
  EXPECT_EQ(player.BufferDuration(), 1);
  EXPECT_EQ(player.GetPosition(TGUID(), 0), -1);
}

TEST(AudioPlayer, AssignCopiesTheWholeSoundProcessing) {
  TZVAudioPlayer source;
  source.SetSoundProcessing({.Mute = true,
                             .VolumeMultiplier = 0,
                             .NoiseReduction = true,
                             .NoiseReductionLevel = 7,
                             .Pitch = -5});
  TZVAudioPlayer player;
  player.Assign(source);
  EXPECT_TRUE(player.Mute());
  EXPECT_EQ(player.VolumeMultiplier(), 0.001);  // clamped on the way in
  EXPECT_TRUE(player.NoiseReduction());
  EXPECT_EQ(player.NoiseReductionLevel(), 7);
  EXPECT_EQ(player.Pitch(), -5);
}

TEST(AudioPlayer, RecordsWhatItPlaysThroughFFmpeg) {
  ASSERT_TRUE(IsSupportedFFmpeg());
  const TTempDir folder;
  TZVAudioPlayer player;
  int stops = 0;
  player.OnStopRecording = [&](TObject*) { ++stops; };
  player.SetOutputFileName(folder.File("tone.wav"));
  player.SetRecording(true);
  ASSERT_TRUE(player.IsRecording());
  for (int block = 0; block < 20; ++block) {
    TMemoryStream tone(Sine16(500, 8000, 800));
    Deliver(player, tone, TGUID(), 8000, zvbps16);
  }
  player.SetRecording(false);
  EXPECT_EQ(stops, 0);
  const std::string file = folder.File("tone.wav");
  EXPECT_EQ(ProbeStream(file, "a:0", "codec_name"), "pcm_u8");
  EXPECT_EQ(ProbeStream(file, "a:0", "sample_rate"), "8000");
  EXPECT_EQ(ProbeStream(file, "a:0", "channels"), "1");
  EXPECT_NEAR(PointNumber(ProbeFormat(file, "duration")), 2.0, 0.05);

  player.SetRecording(true);
  player.SetEncodeBitrate(32000);
  EXPECT_FALSE(player.Recording());
  player.SetEncodeBitrate(16000);
  EXPECT_EQ(stops, 1);
}

TEST(AudioPlayer, WithoutFFmpegARecordingLeavesAnEmptyWavFile) {
  const TTempDir folder;
  TZVAudioPlayer player;
  int stops = 0;
  player.OnStopRecording = [&](TObject*) { ++stops; };
  player.SetUseFFMpeg(false);
  player.SetOutputFileName(folder.File("empty.wav"));
  player.SetRecording(true);
  EXPECT_FALSE(player.Recording());
  EXPECT_EQ(stops, 0);
  const std::string file = ReadFile(folder.File("empty.wav"));
  ASSERT_EQ(file.size(), 44u);
  EXPECT_EQ(ReadLE32(file, 40), 0u);
  EXPECT_EQ(RunCommand({"soxi", "-s", folder.File("empty.wav")}), "0\n");
}

TEST(AudioPlayer, PlaysOnTheChosenDeviceAndMutes) {
  const TPulseServer server;
  TPulseListener speakers(server, 8000, 16, 1);
  TZVAudioPlayer player;
  player.SetAudioOutputDeviceIndex(7);
  EXPECT_EQ(player.AudioOutputDeviceIndex(), 1);
  player.SetAudioOutputDeviceIndex(0);
  player.SetActive(true);
  int events = 0;
  player.OnGetAudio = [&](TObject*, TMemoryStream&, int&, uint16_t, int64_t&, uint32_t&, int&,
                          TZVBitsPerSample&, int&, bool) { ++events; };
  const TGUID guid = CreateGUID();
  TMemoryStream block(Samples16(std::vector<int>(800, 1234)));
  Deliver(player, block, guid, 8000, zvbps16);
  EXPECT_TRUE(
      PumpUntil([&] { return std::ranges::count(Values16(speakers.Heard()), 1234) == 800; }));
  EXPECT_GE(player.GetPosition(guid, 0), 0);

  player.SetMute(true);
  TMemoryStream muted(Samples16(std::vector<int>(800, 4321)));
  Deliver(player, muted, guid, 8000, zvbps16);
  player.SetMute(false);
  // A block after it is heard, so the muted one had its turn.
  TMemoryStream after(Samples16(std::vector<int>(800, 2222)));
  Deliver(player, after, guid, 8000, zvbps16);
  EXPECT_TRUE(
      PumpUntil([&] { return std::ranges::count(Values16(speakers.Heard()), 2222) == 800; }));
  EXPECT_EQ(std::ranges::count(Values16(speakers.Heard()), 4321), 0);
  EXPECT_EQ(events, 3);

  player.SetActive(false);
  EXPECT_EQ(player.GetPosition(guid, 0), -1);
}

// Under the thread sanitizer: the setters meet blocks that two sources deliver.
TEST(AudioPlayer, SwitchingWhileTwoSourcesPlayIsSafe) {
  ASSERT_TRUE(IsSupportedFFmpeg());
  const TPulseServer server;
  const TTempDir folder;
  TZVAudioPlayer player;
  player.SetOutputFileName(folder.File("both.wav"));
  player.SetActive(true);
  std::atomic<bool> done = false;
  std::atomic<int> delivered = 0;
  std::vector<std::thread> sources;
  for (int source = 0; source < 2; ++source) {
    sources.emplace_back([&, guid = CreateGUID()] {
      while (!done) {
        TMemoryStream block(Sine16(300, 8000, 400));
        Deliver(player, block, guid, 8000, zvbps16);
        ++delivered;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));  // a source's own pace
      }
    });
  }
  for (int round = 0; round < 6; ++round) {
    player.SetActive(round % 2 == 1);
    player.SetRecording(round % 3 != 2);
    // Each setting meets blocks of both sources.
    const int before = delivered;
    ASSERT_TRUE(PumpUntil([&] { return delivered >= before + 4; }));
  }
  done = true;
  for (std::thread& source : sources) source.join();
  player.SetRecording(false);
}

}  // namespace
}  // namespace vidpack::test
