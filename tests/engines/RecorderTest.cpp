#include <vidpack/engines/MZVCamRecorder.h>
#include <vidpack/engines/Mzvffmpeg.h>
#include <vidpack/platform/MainThread.h>
#include <vidpack/platform/System.h>

#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <thread>

#include "tests/engines/FFmpegVersions.h"
#include "tests/engines/Tone.h"
#include "tests/support/Clips.h"
#include "tests/support/Wait.h"

namespace vidpack::test {
namespace {

// Gives both media, as a receiver does.
struct TSource : TZVMediaSource {
  void Show(const TZVMBitmap& frame, const TGUID& guid = {}, uint16_t index = 0) {
    CamRecorders().ForEach(
        [&](auto& recorder) { recorder.RecorderGetImage(this, frame, guid, index); });
  }
  void Play(int milliseconds) {
    const int count = kToneRate * milliseconds / 1000;
    const TBytes pcm = Tone(std::exchange(Played, Played + count), count);
    const TZVAudioBlock block = {pcm, {kToneRate, zvbps16, 1}};
    CamRecorders().ForEach([&](auto& recorder) { recorder.RecorderGetAudio(this, block); });
  }

  int Played = 0;
};

// Red on the left, blue on the right: rows that shift show at once.
TZVMBitmap Flag(int width, int height) {
  TZVMBitmap frame(width, height);
  frame.FillRect(frame.ClientRect(), clBlue);
  frame.FillRect({0, 0, width / 2, height}, clRed);
  return frame;
}

// 'B', 'G' or 'R': the strongest colour at a place of the file's last picture.
char ColorAt(const std::string& pictures, TPoint size, TPoint place) {
  const size_t offset = pictures.size() - 4 * (size.X * (size.Y - place.Y) - place.X);
  const auto* pixel = reinterpret_cast<const uint8_t*>(&pictures.at(offset));
  return "BGR"[std::max_element(pixel, pixel + 3) - pixel];
}

// The nice value of this process's thread of that name.
std::optional<int> NiceOfThread(const std::string& name) {
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    if (ReadFile(task.path() / "comm") != name + "\n") continue;
    const std::string stat = ReadFile(task.path() / "stat");
    // The fields after the name in brackets start with the third; the nice value is the 19th.
    std::istringstream fields(stat.substr(stat.rfind(')') + 1));
    std::string field;
    for (int i = 3; i <= 19; ++i) fields >> field;
    return std::stoi(field);
  }
  return std::nullopt;
}

class Recorder : public TOnEachFFmpeg {
 protected:
  std::string Start(std::string_view fileName) {
    FRecorder.SetOutputFileName(FDir.File(fileName));
    FRecorder.SetVideoSource(&FSource);
    FRecorder.SetActive(true);
    return FRecorder.OutputFileName();
  }

  static int FrameCount(const std::string& file) {
    return std::stoi(ProbeStream(file, "v:0", "nb_read_frames"));
  }

  TSource FSource;
  TZVCamRecorder FRecorder;
};
VIDPACK_ON_EACH_FFMPEG(Recorder);

TEST_P(Recorder, RecordsPictureAndSoundOfOneSource) {
  int firstFrames = 0;
  FRecorder.OnFirstFrame = [&](TObject*) { ++firstFrames; };
  FRecorder.SetVideoFramePerSec(30);
  FRecorder.SetAudioSource(&FSource);
  const std::string file = Start("a.mp4");
  const TZVMBitmap frame = Flag(161, 121);
  FSource.Show(frame);  // these two restart it
  const int64_t start = TickCount();
  FSource.Play(50);
  for (int i = 0; i < 29; ++i) {
    FSource.Show(frame);
    PumpFor(50);  // pace: the sound's blocks are 50 ms, and the recorder times them by the clock
    FSource.Play(50);
  }
  const int64_t elapsed = TickCount() - start;
  ASSERT_TRUE(FRecorder.IsRecording());
  // Encoding goes ahead of the threads that deliver, which can wait.
  const std::optional<int> encoding = NiceOfThread("TZVFFMpegEncode");
  ASSERT_TRUE(encoding.has_value());
  EXPECT_LT(*encoding, getpriority(PRIO_PROCESS, gettid()));
  FRecorder.SetActive(false);

  EXPECT_EQ(firstFrames, 1);
  EXPECT_EQ(ProbeStream(file, "v:0", "codec_name"), "h264");
  EXPECT_EQ(ProbeStream(file, "v:0", "width") + "x" + ProbeStream(file, "v:0", "height"),
            "160x120");
  EXPECT_EQ(ProbeStream(file, "v:0", "r_frame_rate"), "30/1");
  EXPECT_LE(FrameCount(file), elapsed * 30 / 1000 + 2);
  const std::string pictures = DecodePictures(file);
  EXPECT_EQ(ColorAt(pictures, {160, 120}, {70, 118}), 'R');
  EXPECT_EQ(ColorAt(pictures, {160, 120}, {90, 118}), 'B');

  EXPECT_EQ(ProbeStream(file, "a:0", "codec_name"), "aac");
  EXPECT_EQ(ProbeStream(file, "a:0", "sample_rate"), "44100");
  EXPECT_EQ(ProbeStream(file, "a:0", "channels"), "1");
  EXPECT_NEAR(PointNumber(ProbeStream(file, "a:0", "duration")), 1.5, 0.03);
  EXPECT_NEAR(CountPeriods(DecodeSound(file)), 1.5 * kTonePitch, 2);
}

// A recording stopped before its thread's next tick still holds the picture it was given.
TEST_P(Recorder, KeepsAPictureGivenJustBeforeTheEnd) {
  bool firstFrame = false;
  FRecorder.OnFirstFrame = [&](TObject*) { firstFrame = true; };
  FRecorder.SetVideoAutoSize(false);
  FRecorder.SetVideoWidth(160);
  FRecorder.SetVideoHeight(120);
  FRecorder.SetVideoFramePerSec(1);
  const std::string file = Start("short.mp4");
  // Its first tick comes as the thread starts, with nothing to write yet; the next is a second on.
  ASSERT_TRUE(PumpUntil([] { return NiceOfThread("TZVFFMpegEncode").has_value(); }));
  FSource.Show(Flag(160, 120));
  ASSERT_TRUE(firstFrame);
  FRecorder.SetActive(false);

  EXPECT_EQ(FrameCount(file), 1);
  const std::string pictures = DecodePictures(file);
  EXPECT_EQ(ColorAt(pictures, {160, 120}, {20, 60}), 'R');
}

// A camera's first picture and sound tell their size and format a moment apart: the file is
// begun with both, once. A later change begins it anew, and says so with OnFirstFrame.
TEST_P(Recorder, BeginsTheFileWithTheFirstPictureAndSoundAndReportsALaterRestart) {
  int firstFrames = 0;
  FRecorder.OnFirstFrame = [&](TObject*) { ++firstFrames; };
  FRecorder.SetAudioSource(&FSource);
  const std::string file = Start("a.mkv");
  for (int i = 0; i < 3; ++i) {
    FSource.Show(Flag(161, 121));
    PumpFor(20);  // absence: frames alone, for a while, start no file
  }
  EXPECT_EQ(firstFrames, 0) << "nothing is written before the sound's format is known";
  for (int i = 0; i < 10; ++i) {
    FSource.Play(50);
    FSource.Show(Flag(161, 121));
    PumpFor(50);  // pace, as above
  }
  EXPECT_EQ(firstFrames, 1);
  FSource.Show(Flag(200, 150));
  for (int i = 0; i < 5; ++i) {
    FSource.Play(50);
    FSource.Show(Flag(200, 150));
    PumpFor(50);  // pace, as above
  }
  FRecorder.SetActive(false);
  EXPECT_EQ(firstFrames, 2);
  EXPECT_EQ(ProbeStream(file, "v:0", "width") + "x" + ProbeStream(file, "v:0", "height"),
            "200x150");
  EXPECT_EQ(ProbeStream(file, "a:0", "sample_rate"), "44100");
}

// Each source hands all it has to the recorder.
TEST_P(Recorder, TakesPicturesAndSoundEachFromItsOwnSource) {
  TSource sound;
  FRecorder.SetAudioSource(&sound);
  FRecorder.SetVideoWidth(160);
  FRecorder.SetVideoHeight(120);
  const std::string file = Start("a.mp4");
  TZVMBitmap green(160, 120);
  green.FillRect(green.ClientRect(), RGB(0, 255, 0));
  for (int i = 0; i < 20; ++i) {
    FSource.Show(Flag(160, 120));
    sound.Show(green);
    FSource.Play(50);
    sound.Play(50);
    PumpFor(50);  // pace: a second of both
  }
  FRecorder.SetActive(false);

  const std::string pictures = DecodePictures(file);
  EXPECT_EQ(ColorAt(pictures, {160, 120}, {10, 60}), 'R');
  EXPECT_EQ(ColorAt(pictures, {160, 120}, {150, 60}), 'B');
  EXPECT_NEAR(PointNumber(ProbeStream(file, "a:0", "duration")), 1, 0.05);
}

TEST_P(Recorder, RepeatsTheLastFrameAndLeavesAPauseOut) {
  FRecorder.SetVideoFramePerSec(30);
  FRecorder.SetVideoWidth(33);
  FRecorder.SetVideoHeight(32);
  EXPECT_THROW(FRecorder.SetPaused(true), EZVMediaError);
  const int64_t start = TickCount();
  const std::string file = Start("%d.jpg");  // a file for each frame shows how far it is
  FSource.Show(Flag(32, 32));
  ASSERT_TRUE(PumpUntil([this] { return FileExists(FDir.File("2.jpg")); }));

  const int64_t pauseStart = TickCount();
  FRecorder.SetPaused(true);
  PumpFor(1000);  // a pause of real length, which the file must leave out
  FRecorder.SetPaused(false);
  const int64_t paused = TickCount() - pauseStart;
  AdvanceClock(30000);
  ASSERT_TRUE(PumpUntil([this] { return FileExists(FDir.File("900.jpg")); }));
  PumpFor(200);  // absence: no burst of frames beyond what the recorded time allows
  const int64_t recorded = TickCount() - start - paused;
  FRecorder.SetVideoBitrate(1000);

  EXPECT_FALSE(FRecorder.Active());
  EXPECT_LE(FrameCount(file), recorded * 30 / 1000 + 5);
}

TEST_P(Recorder, StretchesTheChosenStreamAndRecordsWhatTheHandlerDraws) {
  const TGUID wanted = CreateGUID();
  FRecorder.SetSourceVideoGUID(GUIDToStringA(wanted));
  FRecorder.SetSourceVideoIndex(2);
  FRecorder.SetVideoAutoSize(false);
  FRecorder.SetVideoWidth(128);
  FRecorder.SetVideoHeight(96);
  int taken = 0;
  FRecorder.OnGetImage = [&](TObject*, TZVMBitmap& image) {
    image.FillRect({0, 0, 128, 32}, RGB(0, 255, 0));
    ++taken;
  };
  const std::string file = Start("a.unknown");
  const TZVMBitmap frame = Flag(40, 40);
  FSource.Show(frame, wanted, 2);
  FSource.Show(frame, wanted, 0);
  FSource.Show(frame, CreateGUID(), 2);
  AdvanceClock(1000);
  PumpFor(1000);  // absence: the frames of the other index and stream are never taken
  FRecorder.SetActive(false);

  EXPECT_EQ(taken, 1);
  EXPECT_EQ(frame.ConstData()[0], Flag(40, 40).ConstData()[0]);
  EXPECT_EQ(ProbeFormat(file, "format_name"), "mpeg");
  const std::string pictures = DecodePictures(file);
  EXPECT_EQ(ColorAt(pictures, {128, 96}, {50, 10}), 'G');
  EXPECT_EQ(ColorAt(pictures, {128, 96}, {50, 90}), 'R');
  EXPECT_EQ(ColorAt(pictures, {128, 96}, {120, 90}), 'B');
}

TEST_P(Recorder, StaysInactiveWhenItCannotStart) {
  Start("missing/a.mp4");
  EXPECT_FALSE(FRecorder.Active());

  FRecorder.SetVideoCodecName("aac");
  Start("a.mp4");
  EXPECT_FALSE(FRecorder.Active());
  FRecorder.SetVideoCodecName("mpeg4");

  FRecorder.SetVideoFramePerSec(0);
  Start("a.mp4");
  EXPECT_FALSE(FRecorder.Active());
  FRecorder.SetVideoFramePerSec(25);

  Start("a.mp4");
  EXPECT_TRUE(FRecorder.Active());
  FRecorder.SetActive(false);

  LoadFFMpegLibraries(FDir.Path());
  Start("a.mp4");
  EXPECT_FALSE(FRecorder.Active());
}

TEST_P(Recorder, StartsWhenLoadedAndKeepsTheFileWhenASourceGoes) {
  auto sound = std::make_unique<TSource>();
  FRecorder.BeginLoading();
  FRecorder.SetActive(true);
  FRecorder.SetAudioSource(sound.get());
  FRecorder.SetAudioCodec(zvacFLAC);
  FRecorder.SetOutputFileName(FDir.File("a.mka"));
  EXPECT_FALSE(FRecorder.IsRecording());
  FRecorder.Loaded();
  sound->Play(1000);
  sound.reset();

  EXPECT_EQ(FRecorder.AudioSource(), nullptr);
  EXPECT_FALSE(FRecorder.Active());
  FRecorder.SetActive(true);  // with nothing to record
  EXPECT_NEAR(DecodeSound(FDir.File("a.mka")).size() / 2, 44100, 2);
}

TEST_P(Recorder, SurvivesRestartsFromBothSides) {
  FRecorder.SetVideoCodec(zvvcMPEG4);
  FRecorder.SetAudioSource(&FSource);
  Start("a.mkv");
  std::atomic<int> frames = 0;
  std::jthread delivery([&](std::stop_token stop) {
    while (!stop.stop_requested()) {
      FSource.Show(Flag(32 + ++frames / 3 % 2 * 32, 32));
      FSource.Play(1);
      Synchronize([this] { FRecorder.SetActive(true); });
    }
    frames = -1;
  });
  for (int round = 0; round < 20; ++round) {
    FRecorder.SetActive(false);
    EXPECT_TRUE(PumpUntil([this] { return FRecorder.IsRecording(); }));
    FRecorder.SetAudioSource(round % 2 ? &FSource : nullptr);
    FRecorder.Reset();
  }
  delivery.request_stop();
  EXPECT_TRUE(PumpUntil([&] { return frames < 0; }));
  EXPECT_TRUE(FRecorder.IsRecording());
}

}  // namespace
}  // namespace vidpack::test
