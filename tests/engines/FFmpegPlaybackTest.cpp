#include <vidpack/engines/MZVFFMPEGObject.h>
#include <vidpack/netclient/MZVInetTypes.h>

#include <QLoggingCategory>
#include <cstring>
#include <future>

#include "tests/engines/FFmpegVersions.h"
#include "tests/support/Clips.h"
#include "tests/support/RtspServer.h"

namespace vidpack::test {
namespace {

// A media object that notes all it is told.
struct TPlayer : TZVMFFMPEG {
  TPlayer() : TZVMFFMPEG(nullptr) {
    OnChangeState = [this](TObject*, TZVFFMState state) { States.push_back(state); };
    OnError = [this](TObject*, int, const std::string& text) { ErrorText = text; };
    OnNewImage = [this](TObject*, TZVMBitmap& image) {
      Frames.push_back(image);
      FrameThread = std::this_thread::get_id();
      return ++FrameCount != FrameLimit;
    };
  }
  ~TPlayer() override { OnChangeState = nullptr; }

  void Listen() {
    OnGetAudio = [this](TObject*, TMemoryStream& stream, int& size, uint16_t, int64_t&, uint32_t&,
                        int& rate, TZVBitsPerSample& bits, int& channels) {
      EXPECT_EQ(size, stream.Remaining());
      EXPECT_TRUE(Sound.empty() || SoundFormat == (TZVAudioInfo{rate, bits, channels}));
      SoundFormat = {rate, bits, channels};
      Sound.append(stream.Memory().begin(), stream.Memory().end());
    };
  }

  std::future<void> PlayAside(const std::string& url) {
    return std::async(std::launch::async, [this, url] { PlayVideo(url); });
  }

  std::vector<TZVFFMState> States;
  std::string ErrorText;
  std::vector<TZVMBitmap> Frames;
  std::atomic<int> FrameCount = 0;
  int FrameLimit = 0;
  std::thread::id FrameThread;
  std::string Sound;
  TZVAudioInfo SoundFormat;
};

bool HasEnded(const std::future<void>& run) {
  return run.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

using FFmpegPlayback = TOnEachFFmpeg;
VIDPACK_ON_EACH_FFMPEG(FFmpegPlayback);

TEST_P(FFmpegPlayback, DeliversEveryFrameOfAFileAtItsPace) {
  const std::string clip = MakeClip(FDir.File("a.mp4"), {.Seconds = 1});
  const std::string expected = DecodePictures(clip);
  for (const char* decoder : {"", "h264"}) {
    TPlayer player;
    player.VideoCodecName = decoder;
    player.UserName = "ignored";
    player.HTTPPort = 8080;
    const int64_t start = TickCount();
    player.PlayVideo(clip);

    EXPECT_GE(TickCount() - start, 950);
    EXPECT_EQ(player.Err, kAVErrorEOF);
    EXPECT_EQ(player.States,
              (std::vector{zvffmsStarting, zvffmsPlaying, zvffmsStopping, zvffmsInit}));
    ASSERT_EQ(player.Frames.size(), 25u);
    for (size_t i = 0; const TZVMBitmap& frame : player.Frames) {
      const char* reference = &expected.at(i++ * frame.GetSize());
      ASSERT_EQ(std::memcmp(frame.Data().data(), reference, frame.GetSize()), 0) << i;
    }
  }
}

// MJPEG is decoded by the library's own JPEG reader; a file keeps its pace, and a scaled size
// holds.
TEST_P(FFmpegPlayback, PlaysAnMjpegFileAtItsPace) {
  for (const char* name : {"a.avi", "a.mjpeg"}) {
    const std::string clip = MakeClip(FDir.File(name), {.VideoCodec = "mjpeg"});
    for (const bool scaled : {false, true}) {
      SCOPED_TRACE(name + std::string(scaled ? " scaled" : ""));
      TPlayer player;
      player.UseVideoScale = scaled;
      player.VideoWidth = 161;
      const int64_t start = TickCount();
      player.PlayVideo(clip);
      EXPECT_GE(TickCount() - start, 900);
      EXPECT_EQ(player.Err, kAVErrorEOF);
      ASSERT_EQ(player.Frames.size(), 25u);
      const TZVMBitmap& last = player.Frames.back();
      EXPECT_EQ(last.ClientRect().Size(), scaled ? (TSize{161, 121}) : (TSize{320, 240}));
      for (const uint32_t pixel : last.ConstData()) ASSERT_EQ(pixel >> 24, 0xFFu);
    }
  }
}

TEST_P(FFmpegPlayback, ScalesAndFillsEveryColumn) {
  const std::string clip =
      MakeClip(FDir.File("a.mp4"), {.Seconds = 0.1, .Width = 322, .Height = 180});
  for (const auto& [asked, given] : {std::pair{TPoint{0, 0}, TPoint{322, 180}},
                                     {{161, 0}, {161, 90}},
                                     {{0, 360}, {644, 360}},
                                     {{50, 50}, {50, 50}}}) {
    TPlayer player;
    player.UseVideoScale = true;
    player.VideoWidth = asked.X;
    player.VideoHeight = asked.Y;
    player.FrameLimit = 1;
    player.PlayVideo(clip);
    ASSERT_EQ(player.Frames.size(), 1u);
    EXPECT_EQ((TPoint{player.Frames[0].Width(), player.Frames[0].Height()}), given);
    for (const uint32_t pixel : player.Frames[0].ConstData()) ASSERT_EQ(pixel >> 24, 0xFFu);
  }
}

TEST_P(FFmpegPlayback, SaysWhyAFileDoesNotPlay) {
  const std::string clip = MakeClip(FDir.File("a.mp4"), {.Seconds = 0.1});
  const std::string wave = MakeClip(FDir.File("a.wav"), {.VideoCodec = "", .AudioCodec = "pcm_u8"});
  const struct {
    std::string File, Decoder;
    int Error;
    std::string Text;
  } cases[] = {{FDir.File("missing.mp4"), "", 1, "ffmpeg: Unable to open input file"},
               {wave, "", 3, "ffmpeg: Unable to find video stream"},
               {clip, "aac", 30, "ffmpeg: Wrong codec type"}};
  for (const auto& test : cases) {
    TPlayer player;
    player.VideoCodecName = test.Decoder;
    player.PlayVideo(test.File);
    EXPECT_EQ(player.Err, test.Error);
    EXPECT_EQ(player.ErrorText, test.Text);
    EXPECT_EQ(player.States, (std::vector{zvffmsStarting, zvffmsError, zvffmsInit}));
  }
}

TEST_P(FFmpegPlayback, GivesSoundAsPcmAndFramesOnAnotherThread) {
  for (const auto& [codec, channels] : {std::pair{"pcm_f32le", 2}, {"pcm_s16le", 6}}) {
    const std::string clip =
        MakeClip(FDir.File("a.mkv"), {.AudioCodec = codec, .SampleRate = 8000, .Channels = 6});
    TPlayer player;
    player.Listen();
    player.PlayVideo(clip);
    EXPECT_EQ(player.SoundFormat, (TZVAudioInfo{8000, zvbps16, channels}));
    EXPECT_EQ(player.Sound.size(), 8000u * 2 * channels);
    EXPECT_TRUE(channels == 2 || player.Sound == DecodeSound(clip));
    EXPECT_EQ(player.FrameCount, 25);
    EXPECT_NE(player.FrameThread, std::this_thread::get_id());
  }
}

// The pictures follow the stream's size; the sound keeps the format it began with.
TEST_P(FFmpegPlayback, FollowsThePictureSizeWhenTheStreamChangesFormat) {
  const std::string first = MakeClip(
      FDir.File("1.ts"), {.Seconds = 0.4, .AudioCodec = "aac", .SampleRate = 48000, .Channels = 2});
  const std::string second = MakeClip(
      FDir.File("2.ts"), {.Width = 64, .Height = 48, .AudioCodec = "aac", .SampleRate = 16000});
  WriteFile(FDir.File("both.ts"), ReadFile(first) + ReadFile(second));
  TPlayer player;
  player.Listen();
  player.PlayVideo(FDir.File("both.ts"));

  EXPECT_EQ(player.Err, kAVErrorEOF);
  EXPECT_GT(player.FrameCount, 15);
  std::vector<int> widths;
  for (const TZVMBitmap& frame : player.Frames) {
    if (widths.empty() || widths.back() != frame.Width()) widths.push_back(frame.Width());
  }
  EXPECT_EQ(widths, (std::vector<int>{320, 64}));
  const TZVAudioInfo format = player.SoundFormat;
  EXPECT_NEAR(player.Sound.size() / 2.0 / format.Channels / format.SamplesPerSec, 1.5, 0.2);
}

TEST_P(FFmpegPlayback, LogsInWithAnyPasswordAndShowsItNowhere) {
  const std::string password = "p/a@s#s\"+%41";
  const TRtspServer server({.Sound = true, .UserName = "admin", .Password = password});
  TPlayer player;
  player.UseFFMpegProperty = true;
  player.RTSPPort = server.Port();
  player.FrameLimit = 3;
  player.OnLogin = [&](TObject*, const std::string& realm, std::string& userName,
                       std::string& userPassword, bool& proceed) {
    EXPECT_EQ(realm, server.URL());
    EXPECT_EQ(userName + " " + userPassword, "guest w@rong");
    std::tie(userName, userPassword, proceed) = std::tuple("admin", password, true);
  };
  // FFmpeg's stream summary goes to the debug text, which the host turns on.
  QLoggingCategory::setFilterRules("vidpack.ffmpeg.debug=true");
  testing::internal::CaptureStderr();
  player.PlayVideo("rtsp://guest:w%40rong@127.0.0.1/stream");
  const std::string log = testing::internal::GetCapturedStderr();
  QLoggingCategory::setFilterRules("");

  EXPECT_EQ(player.FrameCount, 3) << log;
  EXPECT_NE(log.find(server.URL()), log.npos);
  EXPECT_EQ(log.find("admin"), log.npos);

  // Left off, FFmpeg says nothing on the terminal.
  TPlayer quiet;
  quiet.UseFFMpegProperty = true;
  quiet.FrameLimit = 3;
  testing::internal::CaptureStderr();
  quiet.PlayVideo("rtsp://admin:" + PercentEncode(password) +
                  "@127.0.0.1:" + std::to_string(server.Port()) + "/stream");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(quiet.FrameCount, 3);
}

TEST(FFmpegStream, PassesItsOptionsAndPlaysTheChosenStreamOverHTTP) {
  const TTempDir dir;
  const std::string body =
      RunShell("ffmpeg -v error -i " + MakeClip(dir.File("a.mp4")) + " -i " +
               MakeClip(dir.File("b.mp4"), {.Width = 64}) + " -map 0 -map 1 -c copy -f mpegts -");
  TGuarded<std::string> request;
  const TScriptedServer proxy([&](TConnection& client) {
    request.Set(client.ReadHead());
    client.Send("HTTP/1.0 200 OK\r\n\r\n" + body);
  });
  TPlayer player;
  player.UseFFMpegProperty = true;
  player.ProxyMode = zvmManualSettings;
  player.ProxyHost = "127.0.0.1";
  player.ProxyPort = proxy.Port();
  player.HTTPPort = 81;
  player.SetCustomProperties({"user_agent=Doorbell"});
  player.OnGetVideoStreamIndex = [](TObject*, int count, int& index) { index = count + 5; };
  player.FrameLimit = 1;
  player.PlayVideo("http://door.example:8080/live.ts");

  EXPECT_TRUE(request.Get().starts_with("GET http://door.example:8080/live.ts ")) << request.Get();
  EXPECT_NE(request.Get().find("User-Agent: Doorbell"), std::string::npos);
  EXPECT_EQ(player.InVideoWidth, 64);
}

TEST(FFmpegStream, TellsAnEmptyInputFromOneThatEnded) {
  const TTempDir dir;
  WriteFile(dir.File("empty.y4m"), "YUV4MPEG2 W16 H16 F25:1 Ip C420jpeg\n");
  TPlayer player;
  player.PlayVideo(dir.File("empty.y4m"));
  EXPECT_EQ(player.Err, kAVErrorEmptyStream);
}

TEST(FFmpegStream, GivesUpAWrongLogin) {
  const TRtspServer server({.UserName = "admin", .Password = "right"});
  glLoginAttemptCount = 3;
  TPlayer player;
  player.UserName = "admin";
  player.UserPassword = "wrong";
  int questions = 0;
  std::string failedURL;
  player.OnLogin = [&](TObject*, auto&, auto&, auto&, bool& proceed) { proceed = ++questions; };
  player.OnLoginFailed = [&](TObject*, const std::string& url) { failedURL = url; };
  player.PlayVideo(server.URL());

  EXPECT_EQ(questions, 2);
  EXPECT_EQ(player.Err, zvffeOpenInput);
  EXPECT_EQ(failedURL, server.URL());
}

TEST(FFmpegStream, AbortEndsAStalledOpenForGood) {
  const TScriptedServer server([](TConnection& client) { client.WaitForClose(); });
  const TFrozenClock noTimeOut;
  TPlayer player;
  int aborts = 0;
  player.OnAborted = [&](TObject*) { ++aborts; };
  const auto run = player.PlayAside(server.URL());
  EXPECT_TRUE(PumpUntil([&] { return server.ConnectionCount() == 1; }));
  player.Abort();
  run.wait();
  EXPECT_EQ(aborts, 1);

  player.PlayVideo(server.URL());
  EXPECT_EQ(server.ConnectionCount(), 1);
}

TEST(FFmpegStream, EndsWhenTheCameraGoesOrStallsAndPlaysWhenItIsBack) {
  const TRtspOptions options;
  std::optional<TRtspServer> server(options);
  TPlayer player;
  player.UseFFMpegProperty = true;

  auto run = player.PlayAside(server->URL());
  EXPECT_TRUE(PumpUntil([&] { return player.FrameCount > 2; }));
  server.reset();
  run.wait();
  EXPECT_EQ(player.Err, kAVErrorEOF);

  server.emplace(options);
  player.FrameCount = 0;
  run = player.PlayAside(server->URL());
  EXPECT_TRUE(PumpUntil([&] { return player.FrameCount > 2; }));
  server->Stall();
  // The clock runs past the time-out until the reader, whenever it begins to wait, gives up.
  EXPECT_TRUE(PumpUntil([&] {
    AdvanceClock(21000);
    return HasEnded(run);
  }));
  EXPECT_LT(player.Err, 0);
  player.Abort();
}

TEST(FFmpegPacing, DropsAtMostFiveLateFramesInARow) {
  const TTempDir dir;
  TPlayer player;
  player.FrameDrop = true;
  int shown = 0;
  player.OnNewImage = [&](TObject*, TZVMBitmap&) {
    AdvanceClock(1000);
    return ++shown;
  };
  player.PlayVideo(MakeClip(dir.File("a.mp4")));
  EXPECT_EQ(shown, 1 + 24 / 6);
}

TEST(FFmpegPacing, ThePictureWaitsForSoundThatLags) {
  const TTempDir dir;
  const std::string clip = MakeClip(dir.File("a.mkv"), {.Seconds = 2, .AudioCodec = "pcm_s16le"});
  TPlayer player;
  player.Listen();
  // Once the pictures are under way, the speakers fall an hour behind.
  std::atomic<bool> lags = false;
  player.OnGetAudioPlayPositon = [&](TObject*, int64_t& position) {
    lags = lags || player.FrameCount >= 3;
    position = (lags ? 1 : 3601) * 44100;
  };
  const auto run = player.PlayAside(clip);
  EXPECT_TRUE(PumpUntil([&] { return lags.load(); }));
  PumpFor(300);  // lets the frames that were due before the lag go out
  const int shown = player.FrameCount;
  PumpFor(300);  // absence: frames held back while the sound lags an hour
  EXPECT_LE(player.FrameCount, shown + 1);
  player.Abort();
  run.wait();
  EXPECT_EQ(player.Err, kAVErrorExit);
}

}  // namespace
}  // namespace vidpack::test
