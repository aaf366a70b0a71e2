// The microphone: capture from a private sound server, and the WAV-file source.
#include <gtest/gtest.h>
#include <vidpack/devices/MZVMicrophone.h>
#include <vidpack/devices/Mzvwavfile.h>

#include <future>
#include <mutex>
#include <thread>

#include "tests/devices/Pcm.h"
#include "tests/support/PulseServer.h"
#include "tests/support/Quitting.h"

namespace vidpack::test {
namespace {

// What a microphone gives out, and what its meters see.
struct TWatchedMicrophone : IAudioViewer {
  TWatchedMicrophone() {
    // The handlers below capture this object, so the watcher must stay where it was built; its
    // mutex already rules out copying and moving.
    Microphone.RegisterAudioViewer(this);
    Microphone.OnGetAudio = [this](TObject*, TMemoryStream& stream, int& size, uint16_t, int64_t&,
                                   uint32_t&, int& rate, TZVBitsPerSample&, int& channels) {
      const std::lock_guard lock(Mutex);
      // Just the first size bytes belong to the block, whatever the stream holds beyond them. They
      // are copied here because the tests look at them later.
      Blocks.emplace_back(stream.Memory().begin(), stream.Memory().begin() + size);
      Rates.push_back(rate);
      Channels.push_back(channels);
    };
    Microphone.OnCloseWavFile = [this](TObject*, int, int) { Closed = true; };
  }
  // The microphone keeps a pointer to this viewer, so it is taken off the list before any member
  // is destroyed.
  ~TWatchedMicrophone() { Microphone.UnRegisterAudioViewer(this); }

  void GetViewerAudio(TObject*, uint16_t level) override {
    const std::lock_guard lock(Mutex);
    Levels.push_back(level);
  }
  std::vector<int> LevelsSoFar() {
    const std::lock_guard lock(Mutex);
    return Levels;
  }

  // The copy is made under the lock, so a test can walk through the blocks while new ones arrive.
  std::vector<TBytes> Taken() {
    const std::lock_guard lock(Mutex);
    return Blocks;
  }
  // Takes the lock through Taken(). The mutex is not recursive, so a caller that holds it already
  // would deadlock here.
  size_t Bytes() {
    size_t total = 0;
    for (const TBytes& block : Taken()) total += block.size();
    return total;
  }

  std::mutex Mutex;
  std::vector<TBytes> Blocks;
  std::vector<int> Rates;
  std::vector<int> Channels;
  std::vector<int> Levels;
  std::atomic<bool> Closed = false;
  // Declared last, so destroyed first: the handlers write to the mutex and the lists above, which
  // must outlive the microphone.
  TZVMicrophone Microphone;
};

// The expected size is the smallest power of two that is not below half the duration's bytes.
// 44100 Hz at 16 bits gives 88200 bytes a second, half is 44100, and the next power is 65536. For
// 100 ms of 8000 Hz at 16 bits it goes 1600, 800, 1024. One millisecond at 8 bits is 8 bytes,
// whose half, 4, is a power already.
TEST(Microphone, CaptureBlocksArePowersOfTwoNearHalfTheDuration) {
  const struct {
    int Rate;
    TZVBitsPerSample Bits;
    uint16_t Duration;
    uint32_t Bytes;
  } cases[] = {{8000, zvbps8, 1000, 4096},
               {44100, zvbps16, 1000, 65536},
               {8000, zvbps8, 1, 4},
               {8000, zvbps16, 100, 1024}};
  for (const auto& row : cases) {
    EXPECT_EQ(TCustomZVMicrophonePlatform::CaptureBlockBytes(row.Rate, row.Bits, row.Duration),
              row.Bytes)
        << row.Rate << " " << row.Duration;
  }
  TZVMicrophone microphone;
  microphone.SetBufferDuration(0);
  EXPECT_EQ(microphone.BufferDuration(), 1);
  microphone.SetVolumeMultiplier(0);
  EXPECT_EQ(microphone.VolumeMultiplier(), 0.001);
  microphone.SetVolumeMultiplier(100000);
  EXPECT_EQ(microphone.VolumeMultiplier(), 9999);
  EXPECT_TRUE(microphone.NoiseReduction());  // the microphone's own default

  microphone.SetPitch(12);
  microphone.SetMute(true);
  TZVMicrophone copy;
  copy.Assign(microphone);
  EXPECT_EQ(copy.Pitch(), 12);
  EXPECT_TRUE(copy.Mute());
  // The copy gets the value as limited above, not the 100000 that was asked for.
  EXPECT_EQ(copy.VolumeMultiplier(), 9999);
}

// Unsigned 8-bit sound rests at 128, so samples from 127 to 129 pass as silence. An empty block
// counts as silent too.
bool IsSilent(TByteView block) {
  return std::ranges::all_of(block, [](uint8_t sample) { return std::abs(sample - 128) <= 1; });
}

TEST(Microphone, HearsATonePassesTwoSilentBlocksAfterItAndMutes) {
  const TPulseServer server;
  const std::string tone = server.MakeWav("tone.wav", 8000, 16, 1, "synth 1.5 sine 500");
  TWatchedMicrophone watched;
  watched.Microphone.SetActive(true);
  ASSERT_TRUE(watched.Microphone.Active());

  server.Play(tone);
  // Sound, then two silent blocks, then nothing.
  size_t settled = 0;
  // Settled means that two counts 1.5 s apart are equal. The check for more than zero keeps this
  // from passing before the tone has come through.
  ASSERT_TRUE(PumpUntil([&] {
    const size_t before = watched.Bytes();
    PumpFor(1500);  // about three blocks of 512 ms: a third silent block would come in it
    settled = watched.Bytes();
    return settled == before && settled > 0;
  }));
  const std::vector<TBytes> blocks = watched.Taken();
  TBytes all;
  for (const TBytes& block : blocks) {
    // A block handed out may hold several capture blocks of 4096 bytes, so the sound is joined and
    // then cut at that size again.
    EXPECT_EQ(block.size() % 4096, 0u);
    all.insert(all.end(), block.begin(), block.end());
  }
  int silentAtEnd = 0;
  // Walks back from the end until a block has sound in it. The size test comes first, as the
  // subtraction would wrap below 4096.
  for (size_t end = all.size(); end >= 4096 && IsSilent(TByteView(all).subspan(end - 4096, 4096));
       end -= 4096) {
    ++silentAtEnd;
  }
  EXPECT_EQ(silentAtEnd, 2);
  EXPECT_GT(all.size() / 4096, 3u);
  {
    // The rates have no accessor that locks, so the lock is taken here, and its scope ends before
    // LevelsSoFar() takes the same mutex.
    const std::lock_guard lock(watched.Mutex);
    EXPECT_EQ(watched.Rates.front(), 8000);
  }
  EXPECT_TRUE(std::ranges::any_of(watched.LevelsSoFar(), [](int level) { return level > 200; }));

  watched.Microphone.SetMute(true);
  const size_t muted = watched.Bytes();
  server.Play(tone);
  PumpFor(700);  // absence: more than a block's time, and a muted one gives not even a level
  EXPECT_EQ(watched.Bytes(), muted);
  // Sound is let through again first, so that in the next part muting cannot be what holds it
  // back.
  watched.Microphone.SetMute(false);
  {
    const TQuitting quitting;  // nor does a program that is quitting
    server.Play(tone);
    PumpFor(700);  // absence, as above
    EXPECT_EQ(watched.Bytes(), muted);
  }
  watched.Microphone.SetActive(false);
  EXPECT_FALSE(watched.Microphone.Active());
}

TEST(Microphone, PlaysAWavFileInBlocksPacedByTheirLength) {
  const TPulseServer server;  // only for sox
  const std::string tone = server.MakeWav("a.wav", 8000, 8, 1, "synth 2.5 sine 500");
  const std::string stereo = server.Folder().File("stereo.wav");
  {
    // The scope closes the file before a microphone opens it.
    TFileStream file(stereo, fmCreate);
    SaveSound(file, 8000, 8000, 8, 2, [](int16_t channel, int, std::span<uint8_t, 2> buffer) {
      buffer[0] = channel == 0 ? 100 : 200;
    });
  }
  WriteFile(server.Folder().File("bad.wav"), "RIFF....WAVEnothing else");
  const std::string short_ = server.MakeWav("short.wav", 8000, 8, 1, "synth 0.25 sine 300");

  TWatchedMicrophone plain;
  TWatchedMicrophone withOptions;
  TWatchedMicrophone folded;
  TWatchedMicrophone broken;
  TWatchedMicrophone repeated;
  for (TWatchedMicrophone* watched : {&plain, &withOptions, &folded, &broken, &repeated}) {
    watched->Microphone.SetSourceType(zvsstWav);
  }
  repeated.Microphone.SetWavFileName(short_);
  repeated.Microphone.SetWavRepeat(true);
  plain.Microphone.SetWavFileName(tone);
  withOptions.Microphone.SetWavFileName(tone);
  withOptions.Microphone.SetWavUseOptions(true);
  withOptions.Microphone.SetSoundMinLevel(0);
  withOptions.Microphone.SetSoundIgnoreInterval(0);
  withOptions.Microphone.SetNoiseReduction(false);
  folded.Microphone.SetWavFileName(stereo);
  folded.Microphone.SetWavUseMonoChanneles(true);
  broken.Microphone.SetWavFileName(server.Folder().File("bad.wav"));
  // Started together, they play side by side, so the wait is about as long as the longest file and
  // not the sum of them.
  for (TWatchedMicrophone* watched : {&plain, &withOptions, &folded, &broken, &repeated}) {
    watched->Microphone.SetActive(true);
  }
  EXPECT_FALSE(broken.Microphone.Active());
  const std::string file = ReadFile(tone);
  const TBytes samples(file.begin() + kWaveHeaderBytes, file.end());
  // The close comes on the main thread, the last block after it on the data thread.
  const auto finished = [](TWatchedMicrophone& watched, size_t bytes) {
    return watched.Closed && watched.Bytes() >= bytes;
  };
  // The broken and the repeated microphone are left out: one never became active, the other never
  // closes its file.
  ASSERT_TRUE(PumpUntil([&] {
    return finished(plain, samples.size()) && finished(withOptions, samples.size()) &&
           finished(folded, 8000);
  }));
  EXPECT_TRUE(plain.Microphone.Active());  // until it is switched off

  std::vector<size_t> sizes;
  TBytes joined;
  for (const TBytes& block : plain.Taken()) {
    sizes.push_back(block.size());
    joined.insert(joined.end(), block.begin(), block.end());
  }
  // 2.5 s at 8000 bytes a second are 20000 bytes: two blocks of a second and the half that is
  // left.
  EXPECT_EQ(sizes, (std::vector<size_t>{8000, 8000, 4000}));
  EXPECT_EQ(joined, samples);
  EXPECT_EQ(plain.LevelsSoFar().back(), kSilenceLevel);  // the file closed

  sizes.clear();
  for (const TBytes& block : withOptions.Taken()) sizes.push_back(block.size());
  // The same 20000 bytes in blocks of 8192: two of them make 16384, which leaves 3616.
  EXPECT_EQ(sizes, (std::vector<size_t>{8192, 8192, 3616}));

  ASSERT_EQ(folded.Taken().size(), 1u);
  // Each stereo pair becomes its mean, (100 + 200) / 2 = 150, and 16000 bytes become 8000.
  EXPECT_EQ(folded.Taken()[0], TBytes(8000, 150));
  EXPECT_EQ(folded.Channels[0], 1);

  // Each round of the short file is one block of all of it, a quarter second after the last.
  const std::string once = ReadFile(short_).substr(kWaveHeaderBytes);
  TBytes rounds;
  for (const TBytes& block : repeated.Taken())
    rounds.insert(rounds.end(), block.begin(), block.end());
  // A round is 2000 bytes, so six take 1.5 s, well within the 2.5 s that the longer files needed.
  ASSERT_GE(rounds.size(), 6 * once.size());
  for (size_t at = 0; at + once.size() <= rounds.size(); at += once.size()) {
    ASSERT_EQ(AsText(TByteView(rounds).subspan(at, once.size())), once) << at;
  }
  // Going back to the start of the file does not count as closing it.
  EXPECT_FALSE(repeated.Closed);
}

TEST(Microphone, BlocksWaitingAcrossARestartKeepTheirFormat) {
  const TPulseServer server;  // only for sox
  const std::string low = server.MakeWav("low.wav", 8000, 8, 1, "synth 0.1 sine 300");
  // 0.05 s at 16000 Hz and 0.1 s at 8000 Hz are both 800 bytes, so the rate alone tells the blocks
  // apart.
  const std::string high = server.MakeWav("high.wav", 16000, 8, 1, "synth 0.05 sine 300");
  TZVMicrophone microphone;
  std::mutex mutex;
  std::vector<std::pair<int, int>> blocks;  // bytes and rate
  std::atomic<bool> entered = false;
  std::promise<void> restarted;
  const std::shared_future<void> mayGoOn = restarted.get_future().share();
  microphone.OnGetAudio = [&](TObject*, TMemoryStream&, int& size, uint16_t, int64_t&, uint32_t&,
                              int& rate, TZVBitsPerSample&, int&) {
    // The exchange returns false to the first call alone, so later blocks pass straight through.
    // Size and rate are references read after the wait, so the held block must still show its own
    // format once the source has been restarted twice.
    if (!entered.exchange(true)) mayGoOn.wait();  // holds the first block until both restarts
    const std::lock_guard lock(mutex);
    blocks.emplace_back(size, rate);
  };
  microphone.SetSourceType(zvsstWav);
  microphone.SetWavFileName(low);
  microphone.SetActive(true);
  ASSERT_TRUE(PumpUntil([&] { return entered.load(); }));
  // While the first block is being handed out, two more of two formats wait.
  for (const std::string& file : {high, low}) {
    // This has to return while the handler is still held, because the promise that frees it is
    // kept after the loop.
    microphone.SetActive(false);
    microphone.SetWavFileName(file);
    microphone.SetActive(true);
    PumpFor(50);  // lets the source read a block, which waits behind the held one unseen
  }
  restarted.set_value();
  ASSERT_TRUE(PumpUntil([&] {
    const std::lock_guard lock(mutex);
    return blocks.size() >= 3;
  }));
  const std::lock_guard lock(mutex);
  // One block from each play, in the order of the plays: low, high, low.
  EXPECT_EQ(blocks, (std::vector<std::pair<int, int>>{{800, 8000}, {800, 16000}, {800, 8000}}));
}

}  // namespace
}  // namespace vidpack::test
