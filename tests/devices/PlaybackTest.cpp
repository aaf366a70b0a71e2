// The playback engine on a private sound server, judged by what parec hears.
#include <gtest/gtest.h>
#include <vidpack/devices/MZVSound.h>
#include <vidpack/foundation/MZVUtils.h>

#include <algorithm>
#include <random>

#include "tests/devices/Pcm.h"
#include "tests/support/PulseServer.h"
#include "tests/support/Quitting.h"

namespace vidpack::test {
namespace {

constexpr int kRate = 8000;
constexpr int kBlockFrames = 800;  // 100 ms

// A block of one repeated level, so that a test can recognise it in the recording by counting that
// value.
TMemoryStream Constant(int value, int frames) {
  return TMemoryStream(Samples16(std::vector<int>(frames, value)));
}

// Zero tolerance asks for the exact value; a wider one is for sound that was resampled on the way.
size_t CountOf(const std::vector<int>& heard, int value, int tolerance = 0) {
  return std::ranges::count_if(heard,
                               [&](int sample) { return std::abs(sample - value) <= tolerance; });
}

struct TPlayback : testing::Test {
  bool Play(const TGUID& guid, const TMemoryStream& block, int64_t start, bool allowDrop = true,
            int rate = kRate) {
    // Bytes to milliseconds for 16-bit mono: 800 frames are 1600 bytes, and 1600 * 1000 / 2 / 8000
    // = 100. Multiplying first keeps the fraction from being lost early.
    const auto duration = static_cast<uint32_t>(block.Size() * 1000 / 2 / rate);
    return Sound.PlayAudio(guid, 0, block, static_cast<int>(block.Size()), start, duration, rate,
                           zvbps16, 1, false, allowDrop);
  }
  bool WaitToHear(int value, size_t count = 1) {
    return PumpUntil([&] { return CountOf(Values16(Listener.Heard()), value) >= count; }, 10000);
  }

  // The order matters: the listener is built on the server, and destruction runs backwards, so the
  // sound engine goes first and the server last.
  TPulseServer Server;
  TPulseListener Listener{Server, kRate, 16, 1};
  TZVPlaySound Sound;
};

TEST_F(TPlayback, ShuffledBlocksPlayInOrderWithoutAGapAfterTheLatency) {
  Sound.SetAudioLatency(1000);
  const TGUID guid = CreateGUID();
  constexpr int kBlocks = 20;
  std::vector<int> order(kBlocks - 1);
  std::iota(order.begin(), order.end(), 1);
  // The fixed seed keeps the shuffled order the same from run to run.
  std::shuffle(order.begin(), order.end(), std::mt19937(7));
  order.insert(order.begin(), 0);  // the first block anchors the clock
  const int64_t submitted = ZVMGetTickCount();
  for (const int block : order) {
    std::vector<int> ramp(kBlockFrames);
    // The blocks count on from each other: 1 to 800, 801 to 1600, up to 16000. No value repeats
    // and none is 0, so a lost, doubled or misplaced block changes the sequence, and the numbers
    // still fit in 16 bits.
    std::iota(ramp.begin(), ramp.end(), block * kBlockFrames + 1);
    Play(guid, TMemoryStream(Samples16(ramp)), 100000 + 100 * block);
  }
  ASSERT_TRUE(PumpUntil([&] { return CountOf(Values16(Listener.Heard()), 1) > 0; }));
  const int64_t delay = ZVMGetTickCount() - submitted;
  // The latency is 1000, and 300 either way is left for the scheduling of the machine and the
  // server.
  EXPECT_GE(delay, 700);
  EXPECT_LE(delay, 1300);

  // 16000 is the last sample of the last block, so hearing it means that the ramp has reached its
  // end.
  ASSERT_TRUE(WaitToHear(kBlocks * kBlockFrames));
  std::vector<int> heard = Values16(Listener.Stop());
  // Zeros are the silence around the sound, since the ramp starts at 1.
  std::erase(heard, 0);
  std::vector<int> expected(kBlocks * kBlockFrames);
  std::iota(expected.begin(), expected.end(), 1);
  EXPECT_EQ(heard, expected);
  const int64_t position = Sound.GetPosition(guid, 0);
  // The position counts frames and may trail the sound by up to one block. An id that was not
  // played gives -1.
  EXPECT_GE(position, kBlocks * kBlockFrames - kBlockFrames);
  EXPECT_LE(position, kBlocks * kBlockFrames);
  EXPECT_EQ(Sound.GetPosition(CreateGUID(), 0), -1);
}

TEST_F(TPlayback, AfterAnUnderrunAShortBlockIsHeardWholeAndSourcesMix) {
  const TGUID first = CreateGUID();
  const int64_t anchored = ZVMGetTickCount();
  Play(first, Constant(1000, kBlockFrames), 5000);
  ASSERT_TRUE(WaitToHear(1000, kBlockFrames));
  PumpFor(300);  // pace: three blocks' time with nothing to play, so that the device runs dry
  // The start time moves on by the time that really passed since the first block. Without that the
  // block would be late by the clock which the first one anchored.
  Play(first, Constant(2000, 300), 5000 + ZVMGetTickCount() - anchored);
  ASSERT_TRUE(WaitToHear(2000, 300));
  PumpFor(200);  // absence: two blocks' time, in which a repeat of the short block would be heard
  // Exactly 300: fewer would mean that the short block was cut, more that part of it was repeated.
  EXPECT_EQ(CountOf(Values16(Listener.Heard()), 2000), 300u);

  const TGUID second = CreateGUID();
  const TGUID third = CreateGUID();
  Play(second, Constant(3000, 4000), 0);
  Play(third, Constant(500, 4000), 0);
  // 3500 is 3000 + 500 and appears only where both sources sound together. Half of the 4000 frames
  // is enough, as the two need not start at the same instant.
  EXPECT_TRUE(WaitToHear(3500, 2000));

  // Another rate for the first source opens its device anew.
  Play(first, Constant(7000, 16000), 5000 + ZVMGetTickCount() - anchored, true, 2 * kRate);
  // 16000 frames at 16000 last one second, about 8000 samples for the listener. Resampling may
  // shift the level a little, hence the tolerance of 2.
  EXPECT_TRUE(PumpUntil([&] { return CountOf(Values16(Listener.Heard()), 7000, 2) >= 2000; }));
  // Opening the device anew must not add a second item for the same source.
  EXPECT_EQ(Sound.ItemCount(), 3);
}

TEST_F(TPlayback, SourcesBeyondTheCeilingWaitForOneToFallSilentWhichCountsOnWhenItComesBack) {
  // pactl prints one line for each open playback stream, so counting line ends counts the streams.
  const auto streams = [&] {
    return std::ranges::count(Server.Pactl({"list", "short", "sink-inputs"}), '\n');
  };
  const TGUID first = CreateGUID();
  const int64_t anchored = ZVMGetTickCount();
  EXPECT_TRUE(Play(first, Constant(1000, kBlockFrames), 0));
  ASSERT_TRUE(WaitToHear(1000, kBlockFrames));
  // Starts at 1 because the first source already holds a place. The short zero-valued blocks take
  // up the others without adding sound.
  for (int source = 1; source < TZVPlayList::kMostItems; ++source) {
    EXPECT_TRUE(Play(CreateGUID(), Constant(0, 80), 0));
  }
  EXPECT_FALSE(Play(CreateGUID(), Constant(0, 80), 0));
  EXPECT_EQ(streams(), TZVPlayList::kMostItems);

  const int64_t played = Sound.GetPosition(first, 0);
  // Once the sources run out of sound their streams close, but the items stay, so the position can
  // still be asked for.
  EXPECT_TRUE(PumpUntil([&] { return streams() == 0; }));
  const int64_t silent = Sound.GetPosition(first, 0);
  EXPECT_GE(silent, played);
  EXPECT_TRUE(Play(first, Constant(2000, kBlockFrames), ZVMGetTickCount() - anchored));
  ASSERT_TRUE(WaitToHear(2000, kBlockFrames));
  // The position goes on from where it stood instead of starting at 0 with the new stream. Half a
  // block is left for what has been heard but not yet counted.
  EXPECT_GE(Sound.GetPosition(first, 0), silent + kBlockFrames / 2);
  // A new source now gets in by taking the place of a silent one, so the count stays at the
  // ceiling.
  EXPECT_TRUE(Play(CreateGUID(), Constant(0, 80), 0));
  EXPECT_EQ(Sound.ItemCount(), TZVPlayList::kMostItems);
}

TEST_F(TPlayback, ALateBlockIsDroppedOnlyWhenDroppingIsAllowed) {
  for (const bool allowDrop : {true, false}) {
    SCOPED_TRACE(allowDrop);
    const TGUID guid = CreateGUID();
    // Each round has its own levels, so that samples recorded in the first cannot be counted in
    // the second.
    const int marker = allowDrop ? 100 : 200;
    const int late = allowDrop ? 9000 : 9100;
    Play(guid, Constant(marker, kBlockFrames), 50000, allowDrop);
    // Due 11000 ms before the marker that was queued first. With dropping allowed nothing of it
    // may be heard; otherwise all 800 frames must be.
    Play(guid, Constant(late, kBlockFrames), 50000 - 11000, allowDrop);
    ASSERT_TRUE(WaitToHear(marker, kBlockFrames));
    EXPECT_EQ(CountOf(Values16(Listener.Heard()), late), allowDrop ? 0u : size_t{kBlockFrames});
  }
}

TEST_F(TPlayback, TheItemsStopOneSourceWhileTheOtherPlaysOn) {
  const TGUID first = CreateGUID();
  const TGUID second = CreateGUID();
  Play(first, Constant(1000, 4 * kRate), 0);
  Play(second, Constant(300, 4 * kRate), 0);
  ASSERT_TRUE(WaitToHear(1300, kBlockFrames));
  {
    // The inner braces let go of the items before the test waits for more sound.
    const TZVPlaySound::TItems items = Sound.Items();
    ASSERT_NE(items->GetGUID(first, 0), nullptr);
    // The number belongs to the key: the same id with 1 instead of 0 names no item.
    EXPECT_EQ(items->GetGUID(first, 1), nullptr);
    items->StopGUID(first, 0);
  }
  ASSERT_TRUE(WaitToHear(300, kBlockFrames));  // the second alone
  const TZVPlaySound::TItems items = Sound.Items();
  // A stopped source keeps its item in the list and merely turns inactive.
  EXPECT_FALSE(items->GetGUID(first, 0)->Active());
  EXPECT_TRUE(items->GetGUID(second, 0)->Active());
}

// A short block waits out the latency, and a program that is quitting wakes for it no more.
TEST_F(TPlayback, AQuittingProgramPlaysNothingThatIsDueLater) {
  {
    const TQuitting quitting;
    Play(CreateGUID(), Constant(1000, kBlockFrames), 0);
    PumpFor(2500);  // absence: past the block's due time and its latency
    EXPECT_EQ(CountOf(Values16(Listener.Heard()), 1000), 0u);
  }
  // Quitting has ended with the braces above, and the same engine must play again.
  Play(CreateGUID(), Constant(2000, kBlockFrames), 0);
  EXPECT_TRUE(WaitToHear(2000, kBlockFrames));
}

TEST_F(TPlayback, AFloodStaysBounded) {
  TZVPlayList list;
  list.SetAudioLatency(100);
  const TGUID guid = CreateGUID();
  // One second of sound, 16000 bytes. Start times 1000 apart make the blocks follow each other
  // exactly.
  const TMemoryStream second = Constant(1, kRate);
  const auto push = [&](int from, int count) {
    for (int i = from; i < from + count; ++i) {
      list.PlayGUID(guid, 0, second, static_cast<int>(second.Size()), 1000, 1000 * i, 1000,
                    {kRate, zvbps16, 1}, false, true);
    }
  };
  push(0, 60);
  const TZVPlayItem& item = *list.GetGUID(guid, 0);
  // The queue may pass its limit by one block at most, hence the added size. Sixty blocks are
  // pushed without waiting, so the bound is tested while none has been played out.
  EXPECT_LE(item.BufferSize(), TZVPlayItem::kMostQueuedBytes + second.Size());
  // Once the first is due, the rest follow it without a gap and all become due at once.
  ASSERT_TRUE(PumpUntil([&] { return item.PendingBytes() > 0; }));
  // Numbering goes on from 60, so the new start times continue the old ones. This time the bound
  // is tested on the bytes that are already due.
  push(60, 60);
  EXPECT_LE(item.PendingBytes(), TZVPlayItem::kMostQueuedBytes + second.Size());
  EXPECT_GT(item.PendingBytes(), 0);
}

}  // namespace
}  // namespace vidpack::test
