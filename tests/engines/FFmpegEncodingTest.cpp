#include <vidpack/engines/MZVFFMPEGObject.h>
#include <vidpack/engines/internal/MZVFFmpegSW.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "tests/engines/FFmpegVersions.h"
#include "tests/engines/Tone.h"
#include "tests/support/Clips.h"

namespace vidpack::test {
namespace {

class FFmpegEncoding : public TOnEachFFmpeg {
 protected:
  void SetUp() override {
    TOnEachFFmpeg::SetUp();
    FMedia.UseAudio = false;
    FMedia.OutVideoWidth = FMedia.OutVideoHeight = 64;
    FMedia.OnError = [this](TObject*, int, const std::string& text) { FErrors.push_back(text); };
  }

  // One second of the tone in ten blocks, the way the audio player does it.
  void PushSound(int channels) {
    TZVMTrack track(FMedia.AudioEncodeGetOutputBufferCount());
    for (int block = 0; block < 10; ++block) {
      TZVAudioBufferArray planes{};
      int size = 0;
      ASSERT_TRUE(FMedia.ConvertAudioStream(Tone(block * 800, 800, channels), planes, size, avsfS16,
                                            kToneRate, 0, channels));
      track.AddAllDataFromBuffers(planes, size);
      while (track.ExtractDataToBuffers(FMedia.AudioEncodeGetOutputBuffers(),
                                        FMedia.OutAudioBufferSizeForWriting)) {
        FMedia.AudioEncodeFrame(0);
      }
    }
    const int rest = track.DataSize();
    track.ExtractDataToBuffers(FMedia.AudioEncodeGetOutputBuffers(), rest);
    FMedia.AudioEncodeFrame(rest);
    FMedia.AudioEncodeDeinit();
  }

  TStrings FErrors;
  TZVMFFMPEG FMedia{nullptr};
};
VIDPACK_ON_EACH_FFMPEG(FFmpegEncoding);

TEST_P(FFmpegEncoding, WritesEveryFrameWithEveryKindOfEncoder) {
  const struct {
    const char* File;
    TZVVideoCodec Codec;
    const char* Name;
    const char* Expected;
  } cases[] = {{"a.mp4", zvvcDefault, "", "h264"},
               {"b.mp4", zvvcH264, "mpeg4", "mpeg4"},
               {"c.mkv", zvvcMPEG2, "no such encoder", "mpeg2video"},
               {"d.flv", zvvcFLV1, "", "flv1"},
               {"e.mjpeg", zvvcDefault, "", "mjpeg"}};
  for (const auto& test : cases) {
    TZVMFFMPEG media(nullptr);
    media.UseAudio = false;
    media.OutVideoWidth = media.OutVideoHeight = 64;
    media.OutVideoCodecID = GetFFmpegVideoCodecID(test.Codec);
    media.VideoCodecName = test.Name;
    int level = 0;
    media.OnNextVideoFrame = [&](TZVMBitmap& picture) {
      picture.SetSize(64, 64);
      picture.FillData(level += 2);
    };
    const std::string file = FDir.File(test.File);
    ASSERT_TRUE(media.VideoEncodeFile(file)) << file;
    for (int i = 0; i < 100; ++i) media.EncodeVideoFrameAndAudio();
    media.VideoEncodeDeinit();
    media.VideoEncodeDeinit();
    media.EncodeVideoFrameAndAudio();

    EXPECT_EQ(media.Err, 0);
    EXPECT_EQ(ProbeStream(file, "v:0", "codec_name"), test.Expected);
    const std::string pictures = DecodePictures(file);
    ASSERT_EQ(pictures.size(), 100u * 64 * 64 * 4) << file;
    EXPECT_NEAR(static_cast<uint8_t>(pictures.end()[-2]), 200, 4) << file;
  }
}

TEST_P(FFmpegEncoding, ReportsABadPathAndAFullDisk) {
  const std::string badPath = FDir.File("missing/%s.mp4");
  EXPECT_FALSE(FMedia.VideoEncodeFile(badPath));
  EXPECT_TRUE(FMedia.ErrInit);
  EXPECT_EQ(FErrors,
            TStrings{"ffmpeg: Could not open \"" + badPath + "\": " + std::strerror(ENOENT)});

  std::filesystem::create_symlink("/dev/full", FDir.File("full.ts"));
  ASSERT_TRUE(FMedia.VideoEncodeFile(FDir.File("full.ts")));
  for (int i = 0; i < 5000 && FMedia.EncodeVideo; ++i) FMedia.EncodeVideoFrameAndAudio();
  EXPECT_FALSE(FMedia.EncodeVideo);
  EXPECT_EQ(FErrors.back(),
            std::string("ffmpeg: Error while writing video frame: ") + std::strerror(ENOSPC));

  // Sound that is pulled beside the picture reports a failed write as code 10.
  std::vector<int> codes;  // the file's end fails too, when `sound` goes
  TZVMFFMPEG sound(nullptr);
  sound.OnError = [&](TObject*, int code, const std::string&) { codes.push_back(code); };
  sound.UseVideo = false;
  sound.InAudioSampleRate = kToneRate;
  sound.OnNextAudioFragment = [](uint8_t* buffer, int& count, bool) {
    std::memset(buffer, 0, count * 2);
  };
  ASSERT_TRUE(sound.VideoEncodeFile(FDir.File("full.ts")));
  for (int i = 0; i < 5000 && sound.EncodeAudio; ++i) sound.EncodeVideoFrameAndAudio();
  EXPECT_FALSE(sound.EncodeAudio);
  EXPECT_EQ(codes, std::vector{int{zvffeEncode}});
}

TEST_P(FFmpegEncoding, WritesSoundAloneWithoutLosingSamples) {
  const std::string file = FDir.File("a.mka");
  ASSERT_TRUE(
      FMedia.AudioEncodeInit(file, 64000, 44100, 1, zvsf16, GetFFmpegAudioCodecID(zvacFLAC), ""));
  PushSound(1);
  const std::string pcm = DecodeSound(file);
  EXPECT_NEAR(pcm.size() / 2, 44100, 100);
  EXPECT_NEAR(CountPeriods(pcm), kTonePitch, 1);
  EXPECT_NEAR(PointNumber(ProbeFormat(file, "duration")), 1, 0.02);
  EXPECT_EQ(FErrors, TStrings{});
}

TEST_P(FFmpegEncoding, TakesTheNearestSoundFormatThatTheEncoderHas) {
  for (const TZVAudioCodec codec : {zvacMP2, zvacMP3}) {  // packed and planar
    const std::string file = FDir.File("a.mka");
    ASSERT_TRUE(
        FMedia.AudioEncodeInit(file, 128000, 47000, 6, zvsf8, GetFFmpegAudioCodecID(codec), ""));
    PushSound(6);
    EXPECT_EQ(ProbeStream(file, "a:0", "channels"), "2");
    EXPECT_NEAR(DecodeSound(file).size() / 4, 48000, 1500);
  }
  EXPECT_EQ(FErrors, TStrings{});
}

}  // namespace
}  // namespace vidpack::test
