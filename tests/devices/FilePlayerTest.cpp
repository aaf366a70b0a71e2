#include <vidpack/camera/MZVCamera.h>
#include <vidpack/devices/MZVFilePlayer.h>
#include <vidpack/engines/MZVCamRecorder.h>
#include <vidpack/foundation/MZVUtils.h>

#include <gtest/gtest.h>

#include <cstring>

#include "tests/support/Clips.h"
#include "tests/support/Files.h"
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
};

TEST_F(Player, PlaysAWholeFileUprightWithOneStartAndOneEnd) {
  const std::string clip =
      MakeClip(Dir.File("a ! b \"c\".avi"), {.Seconds = 2, .VideoCodec = "mjpeg"});
  const std::string pictures = DecodePictures(clip);
  TWatchedFile watched(clip);
  watched.Camera.PlayVideoStream();
  ASSERT_TRUE(watched.WaitForEnd());
  EXPECT_EQ(watched.Starts, 1);
  EXPECT_EQ(watched.Ends, std::vector<int>{kStatusSuccess});
  const std::vector<TZVMBitmap> frames = watched.Frames.Get();
  EXPECT_NEAR(frames.size(), 50, 3);
  ASSERT_FALSE(frames.empty());
  EXPECT_EQ(frames[0].ClientRect().Size(), TSize(320, 240));
  EXPECT_LT(Difference(frames[0], pictures), 4);  // upright: a flipped picture differs by far more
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

TEST_F(Player, AMissingOrDamagedFileEndsWithAFailure) {
  WriteFile(Dir.File("garbage.mp4"), std::string(100000, 'x'));
  for (const std::string name : {"missing.mp4", "garbage.mp4"}) {
    SCOPED_TRACE(name);
    TWatchedFile watched(Dir.File(name));
    watched.Camera.PlayVideoStream();
    ASSERT_TRUE(watched.WaitForEnd());
    EXPECT_EQ(watched.Ends, std::vector<int>{kStatusFailure});
    EXPECT_TRUE(watched.Frames.Get().empty());
  }
}

TEST_F(Player, AbortEndsThePlayAtOnceWithSuccess) {
  const std::string clip = MakeClip(Dir.File("long.mp4"), {.Seconds = 10});
  TWatchedFile watched(clip);
  watched.Camera.PlayVideoStream();
  ASSERT_TRUE(PumpUntil([&] { return watched.Frames.Get().size() >= 3; }));
  const int64_t asked = ZVMGetTickCount();
  watched.Camera.Abort();
  ASSERT_TRUE(watched.WaitForEnd());
  EXPECT_LT(ZVMGetTickCount() - asked, 2000);
  EXPECT_EQ(watched.Ends, std::vector<int>{kStatusSuccess});
  EXPECT_LT(watched.Frames.Get().size(), 60u);

  // And it plays again from the start.
  watched.Ends.clear();
  watched.Camera.PlayVideoStream();
  ASSERT_TRUE(PumpUntil([&] { return watched.Frames.Get().size() >= 6; }));
  watched.Camera.Abort();
  ASSERT_TRUE(watched.WaitForEnd());
}

TEST_F(Player, WithoutAnEngineItEndsWithAFailureAndKnowsNoLength) {
  TWatchedFile watched(MakeClip(Dir.File("a.mp4"), {.Seconds = 0.2}), false);
  watched.Camera.PlayVideoStream();
  ASSERT_TRUE(watched.WaitForEnd());
  EXPECT_EQ(watched.Ends, std::vector<int>{kStatusFailure});

  TZVPlayer player(watched.Camera, "a.mp4", nullptr);
  EXPECT_EQ(player.GetVideoLength(), -1.0);
  EXPECT_EQ(player.GetVideoPosition(), -1.0);
  player.SetIndexSoundChannal(5);
  EXPECT_EQ(player.GetIndexSoundChannal(), 0);
  player.SetIndexSoundChannal(-3);
  EXPECT_EQ(player.GetIndexSoundChannal(), -1);
}

}  // namespace
}  // namespace vidpack::test
