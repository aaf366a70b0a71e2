#include <vidpack/camera/MZVCamera.h>
#include <vidpack/devices/MZVCamSound.h>
#include <vidpack/devices/MZVFilePlayer.h>
#include <vidpack/engines/MZVCamRecorder.h>
#include <vidpack/foundation/MZVUtils.h>
#include <vidpack/platform/Application.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "tests/support/Clips.h"
#include "tests/support/DebugLog.h"
#include "tests/support/Files.h"
#include "tests/support/Process.h"
#include "tests/support/PulseServer.h"
#include "tests/support/Wait.h"

namespace vidpack::test {
namespace {

// The mean difference of a frame from a BGRA picture, per byte.
double Difference(const TZVMBitmap& frame, std::string_view bgra) {
  const auto pixels = frame.ConstData();
  if (bgra.size() < pixels.size_bytes()) return 255;
  const auto* ours = reinterpret_cast<const uint8_t*>(pixels.data());
  double total = 0;
  for (size_t i = 0; i < pixels.size_bytes(); ++i) {
    if (i % 4 != 3) total += std::abs(int(ours[i]) - int(uint8_t(bgra[i])));
  }
  return total / (pixels.size() * 3.0);
}

struct TWatchedFile {
  TWatchedFile(const std::string& fileName, bool useFFmpeg = true) {
    Camera.FFMpegProperty().SetUseFFMpeg(useFFmpeg);
    Camera.FFMpegProperty().SetAudio(false);
    Camera.OnStartVideoStream = [this](TObject*) { ++Starts; };
    Camera.OnEndVideoStream = [this](TObject*, int status) { Ends.push_back(status); };
    Camera.OnGetImage = [this](TObject*, TZVMBitmap& frame) {
      Frames.With([&](auto& frames) { frames.push_back(frame); });
    };
    Camera.SetDeviceType(zvdtFile);
    Camera.SetSourceFileName(fileName);
  }
  [[nodiscard]] bool WaitForEnd() {
    return PumpUntil([this] { return !Ends.empty() && !Camera.IsVideoPlaying(); });
  }

  int Starts = 0;
  std::vector<int> Ends;
  TGuarded<std::vector<TZVMBitmap>> Frames;
  TZVCamera Camera;
};

struct Player : testing::Test {
  TTempDir Dir;

  // A picture at 25 frames a second and two PCM sound streams, 440 Hz and 1000 Hz.
  std::string TwoTones(const std::string& name, double seconds) {
    const std::string clip = Dir.File(name);
    RunCommand({"ffmpeg", "-v",        "error", "-y",
                "-f",     "lavfi",     "-i",    "testsrc2=size=320x240:rate=25",
                "-f",     "lavfi",     "-i",    "sine=frequency=440",
                "-f",     "lavfi",     "-i",    "sine=frequency=1000",
                "-map",   "0",         "-map",  "1",
                "-map",   "2",         "-c:v",  "mjpeg",
                "-c:a",   "pcm_s16le", "-t",    std::to_string(seconds),
                clip});
    return clip;
  }
};

// Both engines: FFmpeg, and GStreamer's graph when FFmpeg is switched off.
constexpr bool kEngines[] = {true, false};

TEST_F(Player, PlaysAWholeFileUprightWithOneStartAndOneEnd) {
  const std::string clip =
      MakeClip(Dir.File("a ! b \"c\".avi"), {.Seconds = 2, .VideoCodec = "mjpeg"});
  const std::string pictures = DecodePictures(clip);
  for (const bool useFFmpeg : kEngines) {
    SCOPED_TRACE(useFFmpeg ? "FFmpeg" : "GStreamer");
    TWatchedFile watched(clip, useFFmpeg);
    watched.Camera.PlayVideoStream();
    ASSERT_TRUE(watched.WaitForEnd());
    EXPECT_EQ(watched.Starts, 1);
    EXPECT_EQ(watched.Ends, std::vector<int>{kStatusSuccess});
    const std::vector<TZVMBitmap> frames = watched.Frames.Get();
    EXPECT_NEAR(frames.size(), 50, 3);
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames[0].ClientRect().Size(), TSize(320, 240));
    EXPECT_LT(Difference(frames[0], pictures),
              4);  // upright: a flipped picture differs by far more
  }
}

TEST_F(Player, HandsItsFramesToARecorderThatIsItsOnlyConsumer) {
  TWatchedFile watched(MakeClip(Dir.File("a.mp4"), {.Seconds = 1}));
  watched.Camera.OnGetImage = nullptr;
  TZVCamRecorder recorder;
  recorder.SetVideoSource(&watched.Camera);
  recorder.SetOutputFileName(Dir.File("out.mkv"));
  recorder.SetActive(true);
  ASSERT_TRUE(recorder.Active());
  watched.Camera.PlayVideoStream();
  ASSERT_TRUE(watched.WaitForEnd());
  recorder.SetActive(false);
  EXPECT_GT(std::stoi("0" + ProbeStream(Dir.File("out.mkv"), "v:0", "nb_read_frames")), 10);
}

TEST_F(Player, GivesTheFilesSoundToTheCamerasSoundAndEveryPicture) {
  TWatchedFile watched(
      MakeClip(Dir.File("tone.mkv"), {.Seconds = 4, .AudioCodec = "aac", .SampleRate = 8000}));
  watched.Camera.FFMpegProperty().SetAudio(true);
  TZVCamSound sound;
  sound.SetCamera(&watched.Camera);
  std::atomic<int> bytes = 0;
  std::atomic<int> rate = 0;
  sound.OnGetAudio = [&](TObject*, TMemoryStream&, int& size, uint16_t, int64_t&, uint32_t&,
                         int& samplesPerSec, TZVBitsPerSample&, int&) {
    bytes += size;
    rate = samplesPerSec;
  };
  watched.Camera.PlayVideoStream();
  ASSERT_TRUE(watched.WaitForEnd());
  EXPECT_EQ(rate, 8000);
  EXPECT_NEAR(bytes, 64000, 6400);  // four seconds, 16-bit mono
  // The pictures that wait for their time when the file ends are shown too.
  EXPECT_EQ(watched.Frames.Get().size(), 100u);
  EXPECT_EQ(watched.Ends, std::vector<int>{kStatusSuccess});
  sound.SetCamera(nullptr);
}

TEST_F(Player, AConsumerThatThrowsIsReportedAndThePlayGoesOn) {
  TWatchedFile watched(MakeClip(Dir.File("a.mp4"), {.Seconds = 1}));
  std::atomic<int> reported = 0;
  Application().OnException = [&](const std::exception& error) {
    EXPECT_STREQ(error.what(), "consumer");
    ++reported;
  };
  watched.Camera.OnGetImage = [&](TObject*, TZVMBitmap& frame) {
    watched.Frames.With([&](auto& frames) { frames.push_back(frame); });
    throw std::runtime_error("consumer");
  };
  watched.Camera.PlayVideoStream();
  const bool ended = watched.WaitForEnd();
  Application().OnException = [](const std::exception& error) { ADD_FAILURE() << error.what(); };
  ASSERT_TRUE(ended);
  EXPECT_EQ(watched.Ends, std::vector<int>{kStatusSuccess});
  EXPECT_NEAR(watched.Frames.Get().size(), 25, 3);
  EXPECT_GT(reported, 20);
}

TEST_F(Player, AMissingOrDamagedFileEndsWithAFailure) {
  WriteFile(Dir.File("garbage.mp4"), std::string(100000, 'x'));
  // One picture that begins and never ends: FFmpeg reads it to the file's end and decodes nothing.
  WriteFile(Dir.File("unended.mjpg"), "\xFF\xD8\xFF\xE0" + std::string(4 << 20, 'x'));
  for (const bool useFFmpeg : kEngines) {
    for (const std::string name : {"missing.mp4", "garbage.mp4", "unended.mjpg"}) {
      SCOPED_TRACE(name + (useFFmpeg ? " FFmpeg" : " GStreamer"));
      const TDebugLog debug;
      TWatchedFile watched(Dir.File(name), useFFmpeg);
      watched.Camera.PlayVideoStream();
      ASSERT_TRUE(watched.WaitForEnd());
      EXPECT_EQ(watched.Ends, std::vector<int>{kStatusFailure});
      EXPECT_TRUE(watched.Frames.Get().empty());
      EXPECT_NE(
          debug.Text().find("vidpack.devices: file player: cannot play " + Dir.File(name) + ": "),
          std::string::npos)
          << debug.Text();
    }
  }
}

TEST_F(Player, AbortEndsThePlayAtOnceWithSuccess) {
  const std::string clip = MakeClip(Dir.File("long.mp4"), {.Seconds = 10});
  for (const bool useFFmpeg : kEngines) {
    SCOPED_TRACE(useFFmpeg ? "FFmpeg" : "GStreamer");
    TWatchedFile watched(clip, useFFmpeg);
    watched.Camera.PlayVideoStream();
    ASSERT_TRUE(PumpUntil([&] { return watched.Frames.Get().size() >= 3; }));
    const int64_t asked = ZVMGetTickCount();
    watched.Camera.Abort();
    ASSERT_TRUE(watched.WaitForEnd());
    EXPECT_LT(ZVMGetTickCount() - asked, 5000);  // the file lasts ten
    EXPECT_EQ(watched.Ends, std::vector<int>{kStatusSuccess});
    EXPECT_LT(watched.Frames.Get().size(), 60u);

    // And it plays again from the start.
    watched.Ends.clear();
    watched.Camera.PlayVideoStream();
    ASSERT_TRUE(PumpUntil([&] { return watched.Frames.Get().size() >= 6; }));
    watched.Camera.Abort();
    watched.Camera.WaitForVideoStream();  // returns only once the player has ended
    EXPECT_EQ(watched.Ends, std::vector<int>{kStatusSuccess});
    EXPECT_FALSE(watched.Camera.IsVideoPlaying());
  }
}

// A player of its own on the watched camera, with GStreamer's graph as its engine.
struct TGraphPlayer {
  explicit TGraphPlayer(TWatchedFile& watched, const std::string& fileName)
      : Player(watched.Camera, fileName, nullptr, std::make_unique<TZVFileGraph>()) {
    StartThread(Player);
    Player.PlayVideoStream();
  }
  [[nodiscard]] bool WaitForOpen() {
    return PumpUntil([this] { return Player.GetVideoLength() > 0; });
  }
  TZVPlayer Player;
};

// As a host drives it through its base: each RunVideo plays the file again, and StopVideo ends
// the thread, after which nothing plays.
TEST_F(Player, RunVideoPlaysAgainAndStopVideoEndsTheThread) {
  const std::string clip = MakeClip(Dir.File("a.mp4"), {.Seconds = 0.3});
  TWatchedFile watched(clip);
  TGraphPlayer graph(watched, clip);
  TZVCustomPlayer& player = graph.Player;
  ASSERT_TRUE(PumpUntil([&] { return watched.Ends.size() == 1; }));
  player.RunVideo();
  ASSERT_TRUE(PumpUntil([&] { return watched.Ends.size() == 2; }));
  EXPECT_EQ(watched.Ends, (std::vector<int>{kStatusSuccess, kStatusSuccess}));
  EXPECT_FALSE(player.IsFinished());
  player.StopVideo();
  ASSERT_TRUE(PumpUntil([&] { return player.IsFinished(); }));
  player.RunVideo();
  PumpFor(300);
  EXPECT_EQ(watched.Ends.size(), 2u);
}

TEST_F(Player, WithoutAnEngineItEndsWithAFailureAndKnowsNothing) {
  TWatchedFile watched(MakeClip(Dir.File("a.mp4"), {.Seconds = 0.2}));
  TZVPlayer player(watched.Camera, Dir.File("a.mp4"), nullptr);
  StartThread(player);
  player.PlayVideoStream();
  ASSERT_TRUE(PumpUntil([&] { return !watched.Ends.empty(); }));
  EXPECT_EQ(watched.Ends, std::vector<int>{kStatusFailure});
  EXPECT_EQ(player.GetVideoLength(), -1.0);
  EXPECT_EQ(player.GetVideoPosition(), -1.0);
  EXPECT_EQ(player.GetVideoSpeed(), -1.0);
  player.SetVolume(50);
  EXPECT_EQ(player.GetVolume(), 0);
  EXPECT_EQ(player.GetBalance(), 100);
  player.SetIndexSoundChannal(5);
  EXPECT_EQ(player.GetIndexSoundChannal(), 0);
  player.SetIndexSoundChannal(-3);
  EXPECT_EQ(player.GetIndexSoundChannal(), -1);
}

TEST_F(Player, TheGraphTellsTheLengthSeeksAndPlaysFaster) {
  const std::string clip = MakeClip(Dir.File("a.mp4"), {.Seconds = 2});
  {
    TWatchedFile watched(clip);
    TGraphPlayer graph(watched, clip);
    ASSERT_TRUE(graph.WaitForOpen());
    EXPECT_NEAR(graph.Player.GetVideoLength(), 2.0, 0.05);
    EXPECT_EQ(graph.Player.GetVideoSpeed(), 1.0);
    graph.Player.SetVideoPosition(1.5);
    ASSERT_TRUE(PumpUntil([&] { return graph.Player.GetVideoPosition() >= 1.5; }));
    ASSERT_TRUE(PumpUntil([&] { return !watched.Ends.empty(); }));
    EXPECT_EQ(watched.Ends, std::vector<int>{kStatusSuccess});
    EXPECT_LT(watched.Frames.Get().size(), 30u);  // the first second and a half were skipped
  }
  {
    // Twice as fast, by what the sink plays at: a slow machine may not keep the pace.
    const std::string longer = MakeClip(Dir.File("b.mp4"), {.Seconds = 4});
    TWatchedFile watched(longer);
    TGraphPlayer graph(watched, longer);
    ASSERT_TRUE(graph.WaitForOpen());
    graph.Player.SetVideoSpeed(2);
    ASSERT_TRUE(PumpUntil([&] { return graph.Player.GetVideoPosition() >= 1.0; }));
    EXPECT_EQ(graph.Player.GetVideoSpeed(), 2.0);
    ASSERT_TRUE(PumpUntil([&] { return !watched.Ends.empty(); }));
    EXPECT_EQ(watched.Ends, std::vector<int>{kStatusSuccess});
    EXPECT_NEAR(watched.Frames.Get().size(), 100, 5);  // faster, with every frame
  }
}

// Zero crossings a second of 16-bit mono sound at 8000 Hz: twice its frequency for a pure tone.
double CrossingsPerSecond(std::string_view pcm) {
  const size_t count = pcm.size() / 2;
  if (count < 2) return 0;
  int crossings = 0;
  int16_t last = 0;
  for (size_t i = 0; i < count; ++i) {
    int16_t sample;
    std::memcpy(&sample, pcm.data() + 2 * i, 2);
    if (i > 0 && (last < 0) != (sample < 0)) ++crossings;
    last = sample;
  }
  return crossings * 8000.0 / count;
}

// The sound without the gaps that a slow machine leaves: runs of 16 or more near-silent samples,
// which a 1000 Hz tone at 8000 Hz never has.
std::string Sounding(std::string_view pcm) {
  constexpr size_t kGap = 16;
  std::string kept;
  size_t quiet = 0;
  for (size_t i = 0; i + 1 < pcm.size(); i += 2) {
    int16_t sample;
    std::memcpy(&sample, pcm.data() + i, 2);
    quiet = std::abs(int(sample)) < 100 ? quiet + 1 : 0;
    kept.append(pcm.substr(i, 2));
    if (quiet == kGap) kept.resize(kept.size() - 2 * kGap);
    if (quiet > kGap) kept.resize(kept.size() - 2);
  }
  return kept;
}

int Peak(std::string_view pcm) {
  int peak = 0;
  for (size_t i = 0; i + 1 < pcm.size(); i += 2) {
    int16_t sample;
    std::memcpy(&sample, pcm.data() + i, 2);
    peak = std::max(peak, std::abs(int(sample)));
  }
  return peak;
}

// The median of the peaks of 10 ms blocks: a tone's amplitude, deaf to the odd click or gap that a
// busy sound server leaves.
int Amplitude(std::string_view pcm) {
  constexpr size_t kBlock = 160;  // bytes, 80 samples
  std::vector<int> peaks;
  for (size_t at = 0; at + kBlock <= pcm.size(); at += kBlock)
    peaks.push_back(Peak(pcm.substr(at, kBlock)));
  if (peaks.empty()) return 0;
  std::ranges::nth_element(peaks, peaks.begin() + peaks.size() / 2);
  return peaks[peaks.size() / 2];
}

TEST_F(Player, TheGraphPlaysTheChosenSoundStreamAtItsVolume) {
  const TPulseServer server;
  const std::string clip = TwoTones("two tones.mkv", 6);
  TPulseListener speakers(server, 8000, 16, 1);
  TWatchedFile watched(clip);
  TGraphPlayer graph(watched, clip);
  TZVPlayer& player = graph.Player;
  ASSERT_TRUE(graph.WaitForOpen());
  ASSERT_EQ(player.GetSoundStreamsCount(), 2);
  EXPECT_EQ(player.GetVolume(), 100);
  player.SetIndexSoundChannal(1);
  EXPECT_EQ(player.GetVolumeSoundStream(0), TZVFileGraph::kSilence);
  EXPECT_EQ(player.GetVolumeSoundStream(1), 0);
  player.SetBalance(0);  // full left
  EXPECT_EQ(player.GetBalance(), 0);
  player.SetBalance(250);  // the centre
  EXPECT_EQ(player.GetBalance(), 100);

  // Measured on what the speakers have heard, so a slow machine only shifts the windows.
  constexpr size_t kBytesPerSecond = 16000;
  const auto newestAmplitude = [&] {
    const std::string heard = speakers.Heard();
    const size_t tail = std::min(heard.size(), kBytesPerSecond / 5) & ~size_t{1};
    return Amplitude(std::string_view(heard).substr((heard.size() - tail) & ~size_t{1}));
  };
  const auto heardGrows = [&](size_t bytes) {
    const size_t from = speakers.Heard().size();
    return PumpUntil([&] { return speakers.Heard().size() >= from + bytes; });
  };
  ASSERT_TRUE(PumpUntil([&] { return newestAmplitude() > 3000; }));
  const size_t loudFrom = speakers.Heard().size() & ~size_t{1};
  ASSERT_TRUE(heardGrows(kBytesPerSecond * 4 / 5));
  const std::string loud = Sounding(std::string_view(speakers.Heard()).substr(loudFrom));
  const int loudAmplitude = Amplitude(loud);
  ASSERT_GT(loudAmplitude, 3000);
  EXPECT_NEAR(CrossingsPerSecond(loud), 2000, 150);  // only the second tone, 1000 Hz

  player.SetVolume(50);
  EXPECT_EQ(player.GetVolumeSoundStream(1), -1505);
  EXPECT_EQ(player.GetVolume(), 50);
  // Once the change has come through, the newest sound that is not silent, as a gap would be.
  ASSERT_TRUE(heardGrows(kBytesPerSecond / 2));
  int quietAmplitude = 0;
  ASSERT_TRUE(PumpUntil([&] {
    quietAmplitude = newestAmplitude();
    return quietAmplitude > loudAmplitude / 10 && quietAmplitude < loudAmplitude / 2;
  }));
  EXPECT_NEAR(double(quietAmplitude) / loudAmplitude, 0.177, 0.03);
  ASSERT_TRUE(PumpUntil([&] { return !watched.Ends.empty(); }));
  EXPECT_EQ(watched.Ends, std::vector<int>{kStatusSuccess});
}

// Silencing streams at the start, through the camera's own player: the picture keeps the time of
// the speakers, which run on the sound server's clock whatever the streams play, and the play ends
// with the file. A silenced stream that drove the clock made a play of 4 s last 8.
TEST_F(Player, SilencingSoundStreamsAtTheStartKeepsThePictureInTime) {
  const TPulseServer server;
  const std::string clip = TwoTones("two tones.mkv", 4);
  const struct {
    const char* Name;
    std::function<void(TZVPlayer&)> Silence;
  } silencers[] = {
      {"the second stream only", [](TZVPlayer& player) { player.SetIndexSoundChannal(1); }},
      {"one stream by hand", [](TZVPlayer& player) { player.EnabledSoundStream(0, false); }},
      {"no volume", [](TZVPlayer& player) { player.SetVolume(0); }},
      {"no stream", [](TZVPlayer& player) { player.SetAllSound(false); }},
  };
  constexpr size_t kBytesPerSecond = 16000;
  for (const auto& silencer : silencers) {
    SCOPED_TRACE(silencer.Name);
    TPulseListener speakers(server, 8000, 16, 1);
    TWatchedFile watched(clip, false);
    EXPECT_EQ(watched.Camera.Player(), nullptr);  // made by the play
    double length = 0;
    int streams = 0;
    watched.Camera.OnStartVideoStream = [&](TObject*) {
      TZVPlayer* player = watched.Camera.Player();
      ASSERT_NE(player, nullptr);
      length = player->GetVideoLength();
      streams = player->GetSoundStreamsCount();
      silencer.Silence(*player);
    };
    watched.Camera.PlayVideoStream();
    ASSERT_TRUE(PumpUntil([&] { return !watched.Frames.Get().empty(); }));
    const size_t from = speakers.Heard().size();
    ASSERT_TRUE(PumpUntil([&] { return speakers.Heard().size() >= from + 2 * kBytesPerSecond; }));
    // Two seconds are 50 frames; a picture at half speed has 25.
    EXPECT_GE(watched.Frames.Get().size(), 38u);
    ASSERT_TRUE(PumpUntil([&] {
      return !watched.Ends.empty() || speakers.Heard().size() >= from + 7 * kBytesPerSecond;
    }));
    EXPECT_EQ(watched.Ends, std::vector<int>{kStatusSuccess});
    ASSERT_TRUE(watched.WaitForEnd());
    EXPECT_NEAR(length, 4.0, 0.05);
    EXPECT_EQ(streams, 2);
    EXPECT_NEAR(watched.Frames.Get().size(), 100, 3);
    // After the end the player is still there to be asked.
    ASSERT_NE(watched.Camera.Player(), nullptr);
    EXPECT_NEAR(watched.Camera.Player()->GetVideoLength(), 4.0, 0.05);
  }
}

// One player, played again and again, each play sought or sped once: every play ends, and none
// plays nothing. A fault of one play in eight shows in 32 plays but for one run in seventy.
TEST_F(Player, EveryPlayOfTheGraphEndsAfterASeekOrASpeedChange) {
  const TPulseServer server;
  const std::string clip = TwoTones("two tones.mkv", 2);
  TWatchedFile watched(clip);
  TZVPlayer player(watched.Camera, clip, nullptr, std::make_unique<TZVFileGraph>());
  // What is set before the file is open holds once it is.
  player.SetVolume(50);
  player.CreateVideoDevice();
  EXPECT_NEAR(player.GetVideoLength(), 2.0, 0.05);
  EXPECT_NEAR(player.GetVideoPosition(), 0.0, 0.05);
  EXPECT_EQ(player.GetVolumeSoundStream(0), -1505);
  EXPECT_EQ(player.GetVolume(), 50);
  StartThread(player);

  constexpr int kPlays = 32;
  for (int play = 0; play < kPlays; ++play) {
    SCOPED_TRACE("play " + std::to_string(play));
    watched.Ends.clear();
    const size_t before = watched.Frames.Get().size();
    player.PlayVideoStream();
    ASSERT_TRUE(PumpUntil([&] { return watched.Frames.Get().size() >= before + 3; }));
    if (play % 2 == 1) {
      player.SetVideoPosition(1.0);
    } else {
      player.SetVideoSpeed(play % 4 == 0 ? 2.0 : 1.0);
    }
    ASSERT_TRUE(watched.WaitForEnd());
    EXPECT_EQ(watched.Ends, std::vector<int>{kStatusSuccess});
    EXPECT_NEAR(player.GetVideoPosition(), 2.0, 0.1);  // it waits at the end
  }
  EXPECT_EQ(player.GetVolume(), 50);
  EXPECT_EQ(watched.Starts, kPlays);
}

}  // namespace
}  // namespace vidpack::test
