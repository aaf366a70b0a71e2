// The PCM routines on blocks made here, and the WAV header against sox.
#include <gtest/gtest.h>
#include <vidpack/devices/MZVAudioFuncs.h>
#include <vidpack/devices/Mzvwavfile.h>
#include <vidpack/foundation/MZVType.h>

#include <cmath>
#include <numbers>

#include "tests/devices/Pcm.h"
#include "tests/support/Files.h"
#include "tests/support/Process.h"

namespace vidpack::test {
namespace {

TEST(Pcm, PowersOfTwoAndLevels) {
  EXPECT_EQ(GetMaxPower2(14336, true), 8192);
  // With true the result lies strictly below the argument, so a power of two gives its half, and 1
  // has nothing below it and gives 0. With false the result is the next power above: 16385 gives
  // 32768.
  EXPECT_EQ(GetMaxPower2(16384, true), 8192);
  EXPECT_EQ(GetMaxPower2(16385, false), 32768);
  EXPECT_EQ(GetMaxPower2(1, true), 0);
  // The level follows the largest distance from silence on a scale that ends at 128: 32768 / 256 =
  // 128.
  EXPECT_EQ(GetSoundLevel_S16(Samples16({0, -32768, 5})), 128);
  EXPECT_EQ(GetSoundLevel_S16(Samples16({0, 0})), 0);
  // Silence is 128 here, so the byte 0 lies 128 away and outweighs 255, which lies 127 away.
  EXPECT_EQ(GetSoundLevel_U8(TBytes{128, 0, 255}), 128);
  EXPECT_EQ(GetSoundLevel_U16(Samples16({0})), 128);  // 0 is the loudest unsigned sample
}

TEST(Pcm, GainActsFromTwoOnAndSaturates) {
  TMemoryStream loud(Samples16({20000, -20000, 100}));
  MulAmplitude(loud, 1.5, zvbps16);
  // A gain of 1.5 must leave the block as it was, which lets the same stream serve the next step.
  EXPECT_EQ(Values16(loud), (std::vector<int>{20000, -20000, 100}));
  MulAmplitude(loud, 2.0, zvbps16);
  // 20000 * 2 is 40000 and stops at 32767, its negative stops at -32768, and 100 simply becomes
  // 200.
  EXPECT_EQ(Values16(loud), (std::vector<int>{32767, -32768, 200}));
  TMemoryStream bytes(TBytes{200, 60, 128, 130});
  MulAmplitude(bytes, 3.0, zvbps8);
  // 8-bit gain works on the distance from 128. 200 is 72 above, and 3 * 72 = 216 passes the top,
  // so 255; 60 is 68 below and ends at 0; 130 is 2 above and becomes 128 + 6 = 134.
  EXPECT_EQ(bytes.Memory(), (TBytes{255, 0, 128, 134}));
}

TEST(Pcm, SilenceIsQuietAndSteady) {
  EXPECT_TRUE(Silence(TMemoryStream(TBytes(100, 128)), 0, 0, zvbps8));
  EXPECT_FALSE(Silence(TMemoryStream(TBytes(100, 138)), 10, 0, zvbps8));  // average 10
  // An average distance equal to the limit is already too loud, so 138 fails against 10 and 137,
  // at distance 9, passes.
  EXPECT_TRUE(Silence(TMemoryStream(TBytes(100, 137)), 10, 0, zvbps8));
  // Quiet on average, 12 / 4 = 3, but the single jump of 12 breaks the steadiness limit of 2.
  EXPECT_FALSE(Silence(TMemoryStream(TBytes{128, 128, 140, 128}), 10, 2, zvbps8));
  // An empty block does not count as silence, even with both limits at 0.
  EXPECT_FALSE(Silence(TMemoryStream(), 0, 0, zvbps8));
  // 16-bit samples are judged on the 8-bit scale: 2000 / 256 is about 7.8 and 2100 / 256 about
  // 8.2, both under 10 and less than 1 apart. The sign does not matter.
  EXPECT_TRUE(Silence(TMemoryStream(Samples16({2000, -2000, 2100})), 10, 1, zvbps16));
}

TEST(Pcm, MovingAverageStartsOnTheFirstSampleWhenThePreviousBlockIsShort) {
  const TMemoryStream previous(TBytes{138});
  TMemoryStream block(TBytes{148, 148, 148, 148});
  MovingArerage(block, &previous, 3, zvbps8);
  // The first window holds the block's first sample, the previous block's only one, and the first
  // sample again; then each step adds one magnitude and takes the oldest away.
  EXPECT_EQ(block.Memory(), (TBytes{128 + 50 / 3, 144, 128 + 58 / 3, 147}));
}

TEST(Pcm, PitchOfOneHundredDoublesTheFrequency) {
  TMemoryStream block(Sine16(500, 8000, 4096));
  VoiceChange(block, 100, zvbps16);
  // The tolerance is needed because the frequency comes from crossings at whole sample positions.
  EXPECT_NEAR(DominantFrequency(block, 8000), 1000, 8);
  TMemoryStream untouched(Sine16(500, 8000, 100));
  // Copied first, because the effect works on the stream in place. A pitch of 0 must leave the
  // bytes identical, not merely close.
  const TBytes before = untouched.Memory();
  VoiceChange(untouched, 0, zvbps16);
  EXPECT_EQ(untouched.Memory(), before);
}

TEST(Pcm, AGateAtLevelZeroKeepsABlockOfAnyLength) {
  for (const auto bits : {zvbps8, zvbps16}) {
    // 1152 is 1024 + 128 and so no power of two, which makes the gate deal with a block whose
    // length does not match one.
    const TBytes original =
        bits == zvbps16 ? Sine16(440, 8000, 1152) : TBytes(Sine8(440, 8000, 1152));
    TMemoryStream block(original);
    NoiseReduction(block, bits, 1, 8000, 0);
    // Must hold before the loop below, which uses an index bounded by one list to read the other.
    ASSERT_EQ(block.Size(), static_cast<int64_t>(original.size()));
    const std::vector<int> got = bits == zvbps16 ? Values16(block) : Values8(block);
    const std::vector<int> want =
        bits == zvbps16 ? Values16(TMemoryStream(original)) : Values8(TMemoryStream(original));
    // One step of difference is allowed for rounding on the way through the gate.
    for (size_t i = 0; i < got.size(); ++i) ASSERT_NEAR(got[i], want[i], 1) << i;
  }
}

TEST(Pcm, TheGateRemovesQuietHissAndKeepsTheTone) {
  // An amplitude of 12000 leaves room for the hiss, so that Samples16 does not wrap the sums.
  TBytes mixed = Sine16(500, 8000, 4096, 12000);
  std::vector<int> noisy = Values16(TMemoryStream(mixed));
  uint32_t seed = 1;
  for (int& sample : noisy) {
    // A fixed seed and unsigned wrap-around give the same hiss on each run. The remainder is 0 to
    // 40, so minus 20 the noise lies between -20 and 20.
    seed = seed * 1103515245 + 12345;
    sample += static_cast<int>((seed >> 16) % 41) - 20;
  }
  TMemoryStream block(Samples16(noisy));
  NoiseReduction(block, zvbps16, 1, 8000, 20);
  const std::vector<int> clean = Values16(TMemoryStream(mixed));
  const std::vector<int> gated = Values16(block);
  double before = 0;
  double after = 0;
  for (size_t i = 0; i < clean.size(); ++i) {
    before += std::abs(noisy[i] - clean[i]);
    after += std::abs(gated[i] - clean[i]);
  }
  // Compares summed absolute errors against the tone without hiss. The gate has to remove more
  // than half of the error, so damage to the tone itself counts against it.
  EXPECT_LT(after, before / 2);
}

TEST(Pcm, SignedAndUnsignedSwapBothWays) {
  TMemoryStream bytes(TBytes{0, 128, 255});
  ConvertSignedUnsignedSamples(bytes, 3, zvbps8);
  // The swap moves a byte by 128 modulo 256: 0 to 128, 128 to 0, and 255 to 127.
  EXPECT_EQ(bytes.Memory(), (TBytes{128, 0, 127}));
  TMemoryStream words(Samples16({0, -32768, 32767}));
  ConvertSignedUnsignedSamples(words, 6, zvbps16);
  // The length is in bytes, 6 for three 16-bit samples. The second pass undoes the first, extremes
  // included.
  ConvertSignedUnsignedSamples(words, 6, zvbps16);
  EXPECT_EQ(Values16(words), (std::vector<int>{0, -32768, 32767}));
}

// --- The WAV header

TEST(WavFile, WritesTheHeaderThatSoxReads) {
  const TTempDir folder;
  {
    // The inner braces close the stream before the file is read back and handed to soxi.
    TFileStream file(folder.File("a.wav"), fmCreate);
    SaveSound(file, 8000, 8000, 8, 1, [](int16_t, int index, std::span<uint8_t, 2> buffer) {
      // For 8-bit mono, one byte of the two-byte buffer makes up the sample.
      buffer[0] = static_cast<uint8_t>(index);
    });
  }
  const std::string bytes = ReadFile(folder.File("a.wav"));
  // 44 header bytes and 8000 samples. The length at offset 4 leaves out the first eight bytes,
  // hence 8036; offset 28 holds the bytes per second and offset 40 the data length.
  ASSERT_EQ(bytes.size(), 8044u);
  EXPECT_EQ(ReadLE32(bytes, 4), 8036u);
  EXPECT_EQ(ReadLE32(bytes, 28), 8000u);
  EXPECT_EQ(ReadLE32(bytes, 40), 8000u);
  EXPECT_EQ(RunCommand({"soxi", "-s", folder.File("a.wav")}), "8000\n");
  EXPECT_EQ(RunCommand({"soxi", "-r", folder.File("a.wav")}), "8000\n");
  // The callback's index is cut to a byte, so sample 300 reads 300 - 256 = 44.
  EXPECT_EQ(static_cast<uint8_t>(bytes[44 + 300]), 300 % 256);

  TWaveHeader header;
  TDataHeader data;
  CreateWaveHeader(0, 44100, 16, 2, header, data);
  // Without data the length is 44 - 8 = 36. A 16-bit stereo frame takes 4 bytes, and 44100 * 4 =
  // 176400.
  EXPECT_EQ(header.RiffLen, 36u);
  EXPECT_EQ(header.BytesPerSec, 176400u);
  EXPECT_EQ(header.align, 4);

  TMemoryStream unused;
  for (const auto& [bits, channels] : {std::pair{24, 1}, {16, 3}, {8, 0}}) {
    EXPECT_THROW(SaveSound(unused, 1, 8000, static_cast<int16_t>(bits),
                           static_cast<int16_t>(channels), nullptr),
                 EZVMediaError);
  }
  // The refusals must come before anything is written, so the stream is still empty.
  EXPECT_EQ(unused.Size(), 0);
  EXPECT_THROW(CreateWaveHeader(-1, 8000, 8, 1, header, data), EZVMediaError);
}

// Each chunk is an 8-byte header with no body, so a large count costs the reader many steps for
// little data.
TBytes EmptyChunks(int count) {
  TBytes chunks;
  for (int i = 0; i < count; ++i) {
    const TBytes chunk = Chunk("junk", 0);
    chunks.insert(chunks.end(), chunk.begin(), chunk.end());
  }
  return chunks;
}

TEST(WavFile, ReadsOddChunksAndRefusesBadHeaders) {
  // Rows start from the default file, whose 20 data bytes in two 8-bit channels make 10 frames.
  // The rows with 1000 and 1025 empty chunks lie on either side of the number that the reader
  // accepts before the data.
  const struct {
    const char* Case;
    TBytes File;
    const char* Error;  // null: read
    int Frames = 0;
  } cases[] = {
      {"plain", WavBytes({}), nullptr, 10},
      {"a LIST chunk", WavBytes({.Before = Chunk("LIST", 6)}), nullptr, 10},
      {"an odd chunk and its pad byte", WavBytes({.Before = Chunk("junk", 3)}), nullptr, 10},
      {"an 18-byte format", WavBytes({.InfoLen = 18}), nullptr, 10},
      {"a data length past the end", WavBytes({.DataLen = 0xFFFFFFFF}), nullptr, 10},
      {"WAVE_FORMAT_EXTENSIBLE", WavBytes({.WaveType = 0xFFFE}), nullptr, 10},
      {"float samples", WavBytes({.WaveType = 3}), "Unknown WAV format"},
      {"no channels", WavBytes({.Channels = 0}), "Unknown WAV format"},
      {"more channels than a count holds", WavBytes({.Channels = 0x8000}), "Unknown WAV format"},
      {"frames too large to count", WavBytes({.Channels = 0xFFFF, .Bits = 0xFFFF}),
       "Unknown WAV format"},
      {"rate 0", WavBytes({.Rate = 0}), "Unknown WAV format"},
      {"a rate that no sound device has", WavBytes({.Rate = 384001}), "Unknown WAV format"},
      {"a rate that turns a second into the whole file", WavBytes({.Rate = 0x7FFFFFFF}),
       "Unknown WAV format"},
      {"a thousand chunks before the data", WavBytes({.Before = EmptyChunks(1000)}), nullptr, 10},
      {"a flood of empty chunks before the data", WavBytes({.Before = EmptyChunks(1025)}),
       "Wrong idData"},
      {"a short format", WavBytes({.InfoLen = 8}), "Unknown WAV format"},
      {"no data", WavBytes({.NoData = true}), "Wrong idData"},
      {"a chunk longer than the file",
       WavBytes({.Before = Chunk("junk", 0), .JunkLen = 0xFFFFFFF0}), "Wrong idData"},
      {"not RIFF", TBytes(AsBytes("RIFX").begin(), AsBytes("RIFX").end()), "Wrong idRIFF"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.Case);
    TMemoryStream stream(test.File);
    int frames = 0;
    int rate = 0;
    int16_t bits = 0;
    int16_t channels = 0;
    if (!test.Error) {
      ReadWaveHeader(stream, frames, rate, bits, channels);
      EXPECT_EQ(frames, test.Frames);
      EXPECT_EQ(rate, 8000);
      // A successful read leaves the stream on the first sample, past filler, extra chunks and pad
      // bytes: twenty bytes remain and the first is 1.
      EXPECT_EQ(stream.Rest().size(), 20u);
      EXPECT_EQ(stream.Rest()[0], 1);
      continue;
    }
    try {
      ReadWaveHeader(stream, frames, rate, bits, channels);
      // Reached only when no exception came, which would otherwise let a refused header pass
      // unnoticed.
      ADD_FAILURE() << "read";
    } catch (const EZVMediaError& error) {
      EXPECT_STREQ(error.what(), test.Error);
    }
  }
}

}  // namespace
}  // namespace vidpack::test
