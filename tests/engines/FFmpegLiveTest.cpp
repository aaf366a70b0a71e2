// A live camera through FFmpeg: its pictures must not fall behind, and its sound must keep coming.
#include <vidpack/engines/MZVFFMPEGObject.h>

#include <algorithm>
#include <future>
#include <mutex>

#include "tests/engines/FFmpegVersions.h"
#include "tests/support/RtspServer.h"
#include "tests/support/Wait.h"

namespace vidpack::test {
namespace {

constexpr int kFramesPerSec = 25;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr double kMostDelayMs = 800;  // the instrumented scaler is slow; still far below a second
#else
constexpr double kMostDelayMs = 300;
#endif

// Plays a stamped camera on a thread of its own and notes how old each picture was on arrival.
struct TLivePlayer : TZVMFFMPEG {
  explicit TLivePlayer(bool withSound) : TZVMFFMPEG(nullptr) {
    OnNewImage = [this](TObject*, TZVMBitmap& image) {
      ++Frames;
      const std::optional<double> age = PictureAge(image, kFramesPerSec);
      const std::scoped_lock lock(Mutex);
      if (age) Ages.push_back(*age);
      return true;
    };
    if (!withSound) return;
    OnGetAudio = [this](TObject*, TMemoryStream&, int& size, uint16_t, int64_t&, uint32_t&,
                        int& rate, TZVBitsPerSample& bits, int& channels) {
      const int sampleSize = (bits == zvbps8 ? 1 : 2) * channels;
      SoundSeconds = SoundSeconds + static_cast<double>(size) / (rate * sampleSize);
    };
  }
  ~TLivePlayer() override {
    Abort();
    if (Run.valid()) Run.wait();
  }

  void Play(const std::string& url) {
    Run = std::async(std::launch::async, [this, url] { PlayVideo(url); });
  }
  size_t StampedFrameCount() {
    const std::scoped_lock lock(Mutex);
    return Ages.size();
  }
  // Of the pictures after the first second.
  double MedianDelay() {
    const std::scoped_lock lock(Mutex);
    std::vector<double> late(Ages.begin() + std::min<size_t>(Ages.size(), kFramesPerSec),
                             Ages.end());
    if (late.empty()) return 0;
    std::ranges::nth_element(late, late.begin() + late.size() / 2);
    return late[late.size() / 2];
  }

  std::atomic<int> Frames = 0;
  std::mutex Mutex;
  std::vector<double> Ages;
  std::atomic<double> SoundSeconds = 0;
  std::future<void> Run;
};

using FFmpegLive = TOnEachFFmpeg;
VIDPACK_ON_EACH_FFMPEG(FFmpegLive);

TEST_P(FFmpegLive, ShowsACameraAsItArrivesWithOrWithoutSound) {
  const TRtspServer server({.FramesPerSec = kFramesPerSec, .Stamped = true, .Sound = true});
  for (const bool withSound : {false, true}) {
    TLivePlayer player(withSound);
    player.Play(server.URL());
    ASSERT_TRUE(PumpUntil([&] { return player.StampedFrameCount() >= 3 * kFramesPerSec; }));
    EXPECT_LT(player.MedianDelay(), kMostDelayMs) << "with sound: " << withSound;
    EXPECT_EQ(player.State(), zvffmsPlaying);
  }
}

TEST_P(FFmpegLive, KeepsTheSoundOfACameraComingOverUdpAndOverTcp) {
  constexpr int kSeconds = 20;
  const TRtspServer server({.FramesPerSec = kFramesPerSec, .Sound = true});
  std::vector<std::unique_ptr<TLivePlayer>> players;
  for (const TZVProtocolEx transport : {zvpeUDP, zvpeTCP}) {
    auto& player = *players.emplace_back(std::make_unique<TLivePlayer>(true));
    player.UseFFMpegProperty = true;
    player.RTSPTransport = {transport};
    player.RTSPFlags = {};
    player.Play(server.URL());
  }
  for (const auto& player : players) {
    // The pictures count the stream's time; the sound must have kept up with them.
    ASSERT_TRUE(
        PumpUntil([&] { return player->Frames >= kSeconds * kFramesPerSec; }, 4 * kSeconds * 1000));
    EXPECT_GT(player->SoundSeconds, 0.8 * kSeconds) << (player == players.front() ? "UDP" : "TCP");
  }
}

}  // namespace
}  // namespace vidpack::test
