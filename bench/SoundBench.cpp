// Playing and capturing sound, against real time and against paplay, on a private sound server.
#include <sys/resource.h>

#include <vidpack/vidpack.h>

#include <cmath>
#include <cstring>
#include <numeric>
#include <thread>

#include "bench/Bench.h"
#include "tests/support/PulseServer.h"

namespace {

using namespace vidpack;
using namespace vidpack::bench;

constexpr int kRate = 8000;
constexpr int kBlockFrames = 800;  // 100 ms

// User plus system time of the children that have ended and been waited for. A child still running
// adds nothing, so a difference of two readings covers a child only if it was reaped in between.
double ChildCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

TBytes Ramp(int first, int count) {
  TBytes bytes;
  for (int i = first; i < first + count; ++i) {
    // Runs from 1 to 30000 and then starts again at 1, so it fits 16 bits and is never 0, which
    // leaves 0 to mean silence.
    const auto sample = static_cast<int16_t>(i % 30000 + 1);
    bytes.insert(bytes.end(), {static_cast<uint8_t>(sample), static_cast<uint8_t>(sample >> 8)});
  }
  return bytes;
}

// Hands `seconds` of a ramp to the player in blocks, each when a source would have it.
void PlayRamp(TZVAudioPlayer& player, int seconds) {
  const TGUID guid = CreateGUID();
  const auto start = std::chrono::steady_clock::now();
  // Ten blocks a second; block 3 starts at sample 2400, so the ramp runs on unbroken from block to
  // block.
  for (int block = 0; block < seconds * 10; ++block) {
    TMemoryStream pcm(Ramp(block * kBlockFrames, kBlockFrames));
    int size = static_cast<int>(pcm.Size());
    int64_t stamp = ZVMGetTickCountSinceStart();
    uint32_t duration = 100;
    int rate = kRate;
    auto bits = zvbps16;
    int channels = 1;
    player.PlayAudio(pcm, size, guid, 0, stamp, duration, rate, bits, channels, false, true);
    // Each deadline counts from the common start, so the time spent in PlayAudio does not add up
    // into drift.
    std::this_thread::sleep_until(start + std::chrono::milliseconds(100 * (block + 1)));
  }
  // Time for the last blocks to be heard before the caller stops listening or reads the clock.
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
}

VIDPACK_COMPARISON(TenSecondsUnderLoadWithoutAGapOrARepeat) {
  const test::TPulseServer server;
  test::TPulseListener listener(server, kRate, 16, 1);
  std::atomic<bool> done = false;
  std::vector<std::jthread> busy;
  for (int core = 0; core < 2; ++core) {
    // The threads end only once `done` is set, and their destructors join them. `done` is declared
    // before them and so outlives them.
    busy.emplace_back([&] {
      volatile uint64_t spin = 0;
      while (!done) spin = spin + 1;
    });
  }
  TZVAudioPlayer player;
  player.SetActive(true);
  PlayRamp(player, 10);
  done = true;
  const std::string heard = listener.Stop();
  // Samples that follow their predecessor on the ramp.
  double inOrder = 0;
  int previous = 0;
  for (size_t i = 0; i + 1 < heard.size(); i += 2) {
    int16_t sample = 0;
    std::memcpy(&sample, heard.data() + i, 2);
    // Silence leaves `previous` alone: 500, 0, 501 still counts as in order, while 500, 500 or
    // 500, 502 does not.
    if (sample == 0) continue;
    // After 30000 the formula expects 1, where the ramp wraps. The first sample has no predecessor
    // and is not counted here, hence the 1 added in the report: 79999 + 1 for a perfect run.
    inOrder += previous != 0 && sample == previous % 30000 + 1;
    previous = sample;
  }
  Report(state, {.What = "10 s played under load: samples in order / samples played",
                 .Unit = "samples",
                 .Ours = inOrder + 1,
                 .Reference = 10.0 * kRate,
                 .Bound = AtLeast,
                 .Target = 1});
}

VIDPACK_COMPARISON(PlaybackCpuAgainstPaplay) {
  const test::TPulseServer server;
  constexpr int kSeconds = 5;
  const std::string file = server.MakeWav("tone.wav", kRate, 16, 1, "synth 5 sine 440");
  const double before = ChildCpuSeconds();
  server.Play(file);
  const double paplay = ChildCpuSeconds() - before;

  TZVAudioPlayer player;
  player.SetActive(true);
  // Read after SetActive has returned, but building the ramp's blocks falls within the measured
  // span.
  const double cpu = CpuSeconds();
  PlayRamp(player, kSeconds);
  const double ours = CpuSeconds() - cpu;
  Report(state, {.What = "5 s of playback: CPU of the audio player / CPU of paplay",
                 .Unit = "s",
                 .Ours = ours,
                 .Reference = paplay,
                 .Bound = AtMost,
                 .Target = 2});
}

VIDPACK_COMPARISON(CaptureChainAgainstRealTime) {
  // One block of 44100 Hz 16-bit capture, 0.74 s, through the gate, the silence test and the level.
  std::vector<int16_t> tone(32768);
  for (size_t i = 0; i < tone.size(); ++i) {
    // Stays between -8000 and 8199, well inside 16 bits.
    tone[i] = static_cast<int16_t>(8000 * std::sin(i * 0.06) + (i * 7919 % 200));
  }
  const TBytes bytes(reinterpret_cast<const uint8_t*>(tone.data()),
                     reinterpret_cast<const uint8_t*>(tone.data() + tone.size()));
  const double seconds = SecondsPerCall(20, [&] {
    // Made anew from the constant bytes in each call, at a cost that counts in the time.
    TMemoryStream block(bytes);
    NoiseReduction(block, zvbps16, 1, 44100, 20);
    benchmark::DoNotOptimize(Silence(block, 10, 5, zvbps16));
    benchmark::DoNotOptimize(GetSoundLevel_S16(block.Memory()));
  });
  // 32768 / 44100 is 0.743 s of sound, so the target of 100 allows about 7.4 ms a call.
  Report(state, {.What = "capture with the noise gate: seconds of sound / seconds of work",
                 .Unit = "s",
                 .Ours = 32768.0 / 44100 / seconds,
                 .Reference = 1,
                 .Bound = AtLeast,
                 .Target = 100});
}

}  // namespace
