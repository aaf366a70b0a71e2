// The sound components, through the installed headers, on a private sound server: what is captured,
// read from a file or taken from a camera is the tone that was played.
#include <gtest/gtest.h>
#include <vidpack/vidpack.h>

#include <mutex>

#include "tests/camera/WatchedCamera.h"
#include "tests/devices/Pcm.h"
#include "tests/support/Clips.h"
#include "tests/support/PulseServer.h"
#include "tests/support/WebServer.h"

namespace vidpack::test {
namespace {

// The loud part of 16-bit samples: the tone without the silence before and after it, nor the
// sound server's faint ringing when a stream starts.
TBytes Loud(const std::string& pcm) {
  const std::vector<int> samples = Values16(pcm);
  int peak = 0;
  for (const int sample : samples) peak = std::max(peak, std::abs(sample));
  const auto loud = [peak](int sample) { return std::abs(sample) > std::max(peak / 4, 200); };
  const auto first = std::ranges::find_if(samples, loud);
  const auto last = std::ranges::find_if(samples.rbegin(), samples.rend(), loud).base();
  return first < last ? Samples16({first, last}) : TBytes();
}

// The pitch of a tone from the periods between its rising zero crossings. A gap that the sound
// server filled, as it does on a busy machine, is no period, and is left out.
double Pitch(TByteView pcm, int rate) {
  const std::vector<int> samples = Values16(pcm);
  std::vector<int> periods;
  for (size_t i = 1, last = 0; i < samples.size(); ++i) {
    if (samples[i - 1] >= 0 || samples[i] < 0) continue;
    if (last > 0) periods.push_back(static_cast<int>(i - last));
    last = i;
  }
  if (periods.empty()) return 0;
  std::vector<int> sorted = periods;
  std::ranges::nth_element(sorted, sorted.begin() + static_cast<ptrdiff_t>(sorted.size() / 2));
  const int median = sorted[sorted.size() / 2];
  double total = 0;
  int count = 0;
  for (const int period : periods) {
    if (period * 4 < median * 3 || period * 4 > median * 5) continue;
    total += period;
    ++count;
  }
  return rate * count / total;
}

TEST(Sound, TheMicrophoneHearsTheToneThatTheSpeakerPlays) {
  const TPulseServer server;
  const std::string tone = server.MakeWav("tone.wav", 8000, 16, 1, "synth 1 sine 500");
  TZVMicrophone microphone;
  microphone.SetBitsPerSample(zvbps16);
  std::mutex mutex;
  std::string heard;
  int rate = 0;
  microphone.OnGetAudio = [&](TObject*, TMemoryStream& stream, int& size, uint16_t, int64_t&,
                              uint32_t&, int& blockRate, TZVBitsPerSample&, int&) {
    const std::lock_guard lock(mutex);
    heard.append(reinterpret_cast<const char*>(stream.Memory().data()), size);
    rate = blockRate;
  };
  microphone.SetActive(true);
  ASSERT_TRUE(microphone.Active());
  server.Play(tone);
  ASSERT_TRUE(PumpUntil([&] {
    const std::lock_guard lock(mutex);
    return Loud(heard).size() >= 2 * 7900;  // all of it
  }));
  microphone.SetActive(false);
  const std::lock_guard lock(mutex);
  EXPECT_EQ(rate, 8000);
  EXPECT_NEAR(Pitch(Loud(heard), 8000), 500, 15);
}

TEST(Sound, AWavFileGoesThroughThePlayerToTheSpeaker) {
  const TPulseServer server;
  const std::string tone = server.MakeWav("tone.wav", 8000, 16, 1, "synth 0.5 sine 700");
  TPulseListener speaker(server, 8000, 16, 1);
  TZVAudioPlayer player;
  player.SetActive(true);
  TZVMicrophone wav;
  wav.SetSourceType(zvsstWav);
  wav.SetWavFileName(tone);
  wav.SetWavRepeat(true);
  wav.SetAudioOutput(&player);
  wav.SetActive(true);
  ASSERT_TRUE(PumpUntil([&] { return Loud(speaker.Heard()).size() >= 8000; }));
  wav.SetActive(false);
  player.SetActive(false);
  EXPECT_NEAR(Pitch(Loud(speaker.Stop()), 8000), 700, 15);
}

TEST(Sound, TheCameraSoundPlaysAClipsToneFromAWebServer) {
  const TPulseServer server;
  TPulseListener speaker(server, 8000, 16, 1);
  MakeClip(server.Folder().File("clip.mkv"),
           {.Seconds = 3, .AudioCodec = "aac", .SampleRate = 8000, .Channels = 1});
  const TWebServer web({.Folder = server.Folder().Path()});
  TZVAudioPlayer player;
  player.SetActive(true);
  TZVCamSound sound;
  sound.SetAudioOutput(&player);
  TWatchedCamera watched(web.URL("/clip.mkv"));
  watched.Camera.FFMpegProperty().SetUseFFMpeg(true);
  sound.SetCamera(&watched.Camera);
  watched.Camera.PlayVideoStream();
  ASSERT_TRUE(PumpUntil([&] { return sound.GetPosition() >= 8000; }));
  EXPECT_TRUE(watched.WaitForFrames(10));
  ASSERT_TRUE(PumpUntil([&] { return Loud(speaker.Heard()).size() >= 8000; }));
  EXPECT_NEAR(Pitch(Loud(speaker.Stop()), 8000), 440, 15);
  watched.Camera.Abort();
  watched.Camera.WaitForVideoStream();
  EXPECT_EQ(sound.GetPosition(), -1);
  sound.SetCamera(nullptr);
}

}  // namespace
}  // namespace vidpack::test
