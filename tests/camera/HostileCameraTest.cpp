// Cameras and files that lie: forged sizes and lengths, pictures that never end, loops, floods.
// Each costs a bounded amount of memory and time, and hides none of the good pictures around it.
#include <gtest/gtest.h>
#include <vidpack/camera/internal/MZVJpegScanner.h>
#include <vidpack/engines/Mzvgstreamer.h>
#include <vidpack/imaging/PixelLimits.h>

#include <random>

#include "tests/camera/WatchedCamera.h"
#include "tests/support/Files.h"
#include "tests/support/HostileCamera.h"
#include "tests/support/RtspServer.h"

namespace vidpack::test {
namespace {

constexpr int64_t kMegabyte = 1 << 20;

// The same picture, whose frame header claims another size.
std::string WithClaimedSize(std::string jpeg, int width, int height) {
  const size_t frame = jpeg.find("\xFF\xC0");
  jpeg[frame + 5] = static_cast<char>(height >> 8);
  jpeg[frame + 6] = static_cast<char>(height);
  jpeg[frame + 7] = static_cast<char>(width >> 8);
  jpeg[frame + 8] = static_cast<char>(width);
  return jpeg;
}

std::string ExifSegment(size_t length, std::string_view content) {
  return std::string{'\xFF', '\xE1', static_cast<char>(length >> 8), static_cast<char>(length)} +
         std::string("Exif\0\0II*\0", 10) + std::string(content);
}

// A picture with an Exif thumbnail, as cameras send them.
std::string WithThumbnail(const std::string& jpeg) {
  const std::string thumbnail = NumberedJpeg(250, 16, 16);
  return jpeg.substr(0, 2) + ExifSegment(2 + 10 + thumbnail.size(), thumbnail) + jpeg.substr(2);
}

// Thirty bytes that begin a picture and claim an Exif segment of 64 kB.
const std::string kDamagedExif =
    "\xFF\xD8" + ExifSegment(0xFFFF, std::string(30 - 2 - 4 - 10, '\x11'));

// The parts for hostile_camera.py, one file each.
void WriteParts(const TTempDir& folder, const TStrings& parts) {
  for (size_t i = 0; i < parts.size(); ++i) {
    const std::string number = std::to_string(i);
    WriteFile(folder.File(std::string(5 - number.size(), '0') + number), parts[i]);
  }
}

// What a camera shows of the parts that hostile_camera.py streams, until it shows `last`.
std::vector<int> ShownOfStream(const TStrings& parts, int last, TZVMBitmap* lastFrame = nullptr,
                               bool ffmpeg = false) {
  const TTempDir folder;
  WriteParts(folder, parts);
  const THostileCamera server("parts", folder.Path());
  TWatchedCamera watched(server.URL());
  watched.Camera.FFMpegProperty().SetUseFFMpeg(ffmpeg);
  watched.Camera.SetFramePerSec(100);
  watched.Camera.PlayVideoStream();
  EXPECT_TRUE(watched.WaitForNumber(last));
  if (lastFrame) *lastFrame = watched.LastFrame.Get();
  const std::vector<int> shown = watched.Numbers.Get();
  ::testing::Test::RecordProperty("GoodShown", static_cast<int>(shown.size()));
  return shown;
}

std::string Joined(const TStrings& parts) {
  std::string joined;
  for (const std::string& part : parts) joined += part;
  return joined;
}

std::vector<int> Range(int first, int last) {
  std::vector<int> numbers;
  for (int number = first; number <= last; ++number) numbers.push_back(number);
  return numbers;
}

TEST(HostileCamera, ForgedPictureSizesAreRefusedBeforeTheyCostMemory) {
  TStrings parts;
  for (int number = 1; number <= 60; ++number) {
    parts.push_back(NumberedJpeg(number));
    if (number % 10 == 5) parts.push_back(WithClaimedSize(NumberedJpeg(0), 16384, 16384));
    if (number % 10 == 8) parts.push_back(WithClaimedSize(NumberedJpeg(0), 1024, 768));
  }
  // A camera that really grows: refused at first, then shown.
  for (int number = 200; number < 205; ++number) parts.push_back(NumberedJpeg(number, 640, 480));
  const TTempDir folder;
  WriteFile(folder.File("file"), Joined(parts));
  const int64_t before = PeakResidentBytes();

  TWatchedCamera watched;
  watched.Camera.SetFramePerSec(500);
  watched.Camera.PlayVideoFile(folder.File("file"));
  EXPECT_EQ(watched.WaitForEnd(), 0);
  std::vector<int> expected = Range(1, 60);
  expected.insert(expected.end(), {203, 204});
  EXPECT_EQ(watched.Numbers.Get(), expected);
  EXPECT_EQ(watched.LastFrame.Get().Width(), 640);

  parts.resize(parts.size() - 5);
  for (const bool ffmpeg : {false, true}) {
    TZVMBitmap lastFrame;
    const std::vector<int> shown = ShownOfStream(parts, 60, &lastFrame, ffmpeg);
    ::testing::Test::RecordProperty(ffmpeg ? "PeakGrowthMBFFmpeg" : "PeakGrowthMB",
                                    static_cast<int>((PeakResidentBytes() - before) / kMegabyte));
    EXPECT_GE(shown.size(), 30u)
        << ffmpeg;  // of 60; a reader drops what comes faster than it reads
    EXPECT_TRUE(std::ranges::all_of(shown, [](int number) { return number >= 1; })) << ffmpeg;
    EXPECT_EQ(lastFrame.Width(), 64) << ffmpeg;
    EXPECT_LT(PeakResidentBytes() - before, kSanitizerRoom * 100 * kMegabyte) << ffmpeg;
  }
}

// Pictures of 320x240 whose frame header claims 12000x12000, one in ten, over HTTP into GStreamer.
TEST(HostileCamera, GStreamerRefusesPicturesThatClaimTooMuch) {
  ASSERT_TRUE(IsSupportedGStreamer());
  TStrings parts;
  for (int number = 1; number <= 60; ++number) {
    parts.push_back(NumberedJpeg(number, 320, 240));
    if (number % 10 == 5) parts.push_back(WithClaimedSize(NumberedJpeg(0, 320, 240), 12000, 12000));
  }
  const TTempDir folder;
  WriteParts(folder, parts);
  const THostileCamera server("parts", folder.Path());
  TWatchedCamera watched(server.URL());
  watched.Camera.FFMpegProperty().SetUseFFMpeg(false);
  watched.Camera.SetVideoFormat(zvvfMJPEG);
  watched.Camera.SetDeviceType(zvdtHTTP);
  ResetPeakResidentBytes();
  const int64_t before = PeakResidentBytes();
  watched.Camera.PlayVideoStream();
  EXPECT_TRUE(watched.WaitForNumber(60));
  const int64_t growth = PeakResidentBytes() - before;
  const std::vector<int> shown = watched.Numbers.Get();
  ::testing::Test::RecordProperty("PeakGrowthMB", static_cast<int>(growth / kMegabyte));
  ::testing::Test::RecordProperty("GoodShown", static_cast<int>(shown.size()));
  EXPECT_EQ(std::ranges::count(shown, 0), 0);
  EXPECT_GE(shown.size(), 30u);  // of 60
  EXPECT_LT(growth, kSanitizerRoom * 100 * kMegabyte);
}

TEST(HostileCamera, AnExifLengthThatTheBytesContradictHidesNoPicture) {
  const std::string cut = WithThumbnail(NumberedJpeg(9));
  const struct {
    const char* Case;
    std::string Before;  // each good picture
  } cases[] = {
      {"a damaged picture that claims 64 kB of Exif", kDamagedExif},
      {"a picture cut inside its thumbnail", cut.substr(0, 40)},
      {"a picture cut after its thumbnail", cut.substr(0, cut.find("\xFF\xD9") + 2)},
      {"pictures with thumbnails", WithThumbnail(NumberedJpeg(0))},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.Case);
    TStrings parts;
    TStrings good;
    for (int number = 1; number <= 20; ++number) {
      parts.push_back(test.Before);
      parts.push_back(good.emplace_back(WithThumbnail(NumberedJpeg(number))));
    }
    const std::string stream = Joined(parts);
    for (const size_t step : {size_t{1}, size_t{1000}, stream.size()}) {
      TJpegScanner scanner;
      TStrings found;
      for (size_t at = 0; at < stream.size(); at += step) {
        TBytes piece = TMemoryStream(AsBytes(stream.substr(at, step))).Memory();
        scanner.Append(piece);
        if (at + step >= stream.size()) scanner.Finish();
        while (const auto picture = scanner.Next()) found.emplace_back(AsText(*picture));
      }
      // A thumbnail that lost its picture may come besides, but no good picture may be lost.
      std::erase_if(found, [&](const std::string& picture) {
        return std::ranges::count(good, picture) == 0;
      });
      EXPECT_EQ(found.size(), good.size()) << step;
      EXPECT_TRUE(found == good) << step;
    }
  }

  const TTempDir folder;
  TStrings parts;
  for (int number = 1; number <= 100; ++number)
    parts.insert(parts.end(), {kDamagedExif, NumberedJpeg(number)});
  WriteFile(folder.File("file"), Joined(parts));
  TWatchedCamera watched;
  watched.Camera.SetFramePerSec(500);
  watched.Camera.PlayVideoFile(folder.File("file"));
  EXPECT_EQ(watched.WaitForEnd(), 0);
  EXPECT_EQ(watched.Numbers.Get(), Range(1, 100));

  parts.resize(121);  // the last good picture shows when the bytes after it prove the length false
  EXPECT_GE(ShownOfStream(parts, 60).size(), 30u);
}

TEST(HostileCamera, AFileIsFedByPicturesAndFailsWhenItShowsNone) {
  std::string random(kMegabyte, '\0');
  std::mt19937 generator(19);
  for (char& byte : random) byte = static_cast<char>(generator());
  std::string pictures;
  for (int number = 1; number <= 100; ++number) pictures += NumberedJpeg(number);
  const struct {
    const char* Case;
    std::string File;
    int Status;
    std::vector<int> Shown;
  } cases[] = {
      {"a tiny picture first", "\xFF\xD8\xFF\xD9" + pictures, 0, Range(1, 100)},
      {"20 MB of junk first", std::string(20 * kMegabyte, '\x55') + pictures, 0, Range(1, 100)},
      {"random bytes", random, 1, {}},
      {"only damaged pictures", kDamagedExif + kDamagedExif + "\xFF\xD8 noise \xFF\xD9", 1, {}},
  };
  const TTempDir folder;
  for (const auto& test : cases) {
    SCOPED_TRACE(test.Case);
    WriteFile(folder.File("file"), test.File);
    TWatchedCamera watched;
    watched.Camera.SetFramePerSec(500);
    watched.Camera.PlayVideoFile(folder.File("file"));
    EXPECT_EQ(watched.WaitForEnd(), test.Status);
    std::vector<int> shown = watched.Numbers.Get();
    std::erase(shown, 0);  // what libjpeg makes of noise
    EXPECT_EQ(shown, test.Shown);
  }
}

// The decode stage waits for a main thread that does not answer while the camera sends 200 MiB
// that hold no picture, then small pictures.
TEST(HostileCamera, AStageThatFallsBehindKeepsOnlyTheNewestPicture) {
  TStrings parts;
  for (int number = 1; number <= 40; ++number) parts.push_back(NumberedJpeg(number));
  const TTempDir folder;
  WriteParts(folder, parts);
  const THostileCamera server("rubbish", folder.Path());
  TWatchedCamera watched(server.URL());
  watched.Camera.SetFramePerSec(1000);
  const int64_t resident = ResidentBytes();
  const int64_t peak = PeakResidentBytes();
  watched.Camera.PlayVideoStream();
  // A plain sleep handles nothing that the first picture's OnStartVideoStream waits for.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPatienceMs);
  while (server.CountRequests("rubbish sent") == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(server.CountRequests("rubbish sent"), 1);
  const int64_t heldGrowth = PeakResidentBytes() - peak;
  ASSERT_TRUE(watched.WaitForNumber(40));
  const int64_t keptGrowth = ResidentBytes() - resident;
  ::testing::Test::RecordProperty("HeldPeakGrowthMB", static_cast<int>(heldGrowth / kMegabyte));
  ::testing::Test::RecordProperty("KeptGrowthMB", static_cast<int>(keptGrowth / kMegabyte));
  // Under the thread sanitizer the shadow of every page touched outweighs the bound.
#if !defined(__SANITIZE_THREAD__)
  EXPECT_LT(heldGrowth, kSanitizerRoom * 56 * kMegabyte);
#endif
  EXPECT_LT(keptGrowth, kSanitizerRoom * 16 * kMegabyte);
  EXPECT_GE(watched.Numbers.Get().size(), 20u);  // of 40; the first and the newest among them
}

TEST(HostileCamera, ARedirectLoopEndsTheStreamWithFailure) {
  const THostileCamera server("redirect");
  for (const char* path : {"/a", "/c"}) {
    TWatchedCamera watched(server.URL(path));
    watched.Camera.PlayVideoStream();
    EXPECT_EQ(watched.WaitForEnd(), 1) << path;
  }
  ::testing::Test::RecordProperty("Requests", server.CountRequests("GET"));
  EXPECT_LT(server.CountRequests("GET"), 60);
}

TEST(HostileCamera, OneRefusedLoginRaisesOneEventWhicheverReaderMeetsIt) {
  const THostileCamera server("refuse");
  for (const bool ffmpeg : {false, true}) {
    TWatchedCamera watched(server.URL("/video.mjpg"));
    watched.Camera.FFMpegProperty().SetUseFFMpeg(ffmpeg);
    watched.Camera.SetUserName("admin");
    watched.Camera.SetUserPassword("wrong");
    watched.Camera.PlayVideoStream();
    EXPECT_EQ(watched.WaitForEnd(), 1) << ffmpeg;
    EXPECT_EQ(watched.LoginFailures, 1) << ffmpeg;
  }
}

// A camera that answers each request with no picture is asked again later and later, and after
// five such answers in a row the stream ends; a good camera beside it plays on.
TEST(HostileCamera, AnswersWithoutAPictureBackOffAndEndTheStream) {
  TStrings pictures;
  for (int number = 1; number <= 1500; ++number) pictures.push_back(NumberedJpeg(number % 250 + 1));
  const TTempDir folder;
  WriteParts(folder, pictures);
  const THostileCamera good("parts", folder.Path());
  TWatchedCamera beside(good.URL());
  beside.Camera.PlayVideoStream();
  ASSERT_TRUE(beside.WaitForFrames(1));
  for (const char* mode : {"reset", "empty"}) {
    const THostileCamera server(mode);
    for (const bool ffmpeg : {false, true}) {
      TWatchedCamera watched(server.URL("/video.mjpg"));
      watched.Camera.FFMpegProperty().SetUseFFMpeg(ffmpeg);
      const int requestsBefore = server.CountRequests("GET");
      const size_t shownBefore = beside.Numbers.Get().size();
      watched.Camera.PlayVideoStream();
      // Before, such a camera was asked 48 times a second for as long as it played.
      EXPECT_EQ(watched.WaitForEnd(), 1) << mode << ffmpeg;
      const int requests = server.CountRequests("GET") - requestsBefore;
      ::testing::Test::RecordProperty(std::string(mode) + (ffmpeg ? "RequestsFFmpeg" : "Requests"),
                                      requests);
      // Five each for FFmpeg and for the own reader that takes over from it.
      EXPECT_LE(requests, ffmpeg ? 10 : 5) << mode;
      EXPECT_EQ(std::ranges::count(watched.Events, "stream"), 0) << mode << ffmpeg;
      EXPECT_GT(beside.Numbers.Get().size(), shownBefore) << mode << ffmpeg;
    }
  }
}

// A camera that hangs up after every few pictures is one stream on every road: it starts once,
// and goes on without an end.
TEST(HostileCamera, ACameraThatHangsUpAgainAndAgainStartsOnce) {
  const TTempDir folder;
  WriteParts(folder, {NumberedJpeg(1), NumberedJpeg(2), NumberedJpeg(3)});
  const THostileCamera server("broken", folder.Path());
  for (const char* road : {"own", "FFmpeg", "GStreamer"}) {
    TWatchedCamera watched(server.URL("/video.mjpg"));
    watched.Camera.FFMpegProperty().SetUseFFMpeg(road == std::string_view("FFmpeg"));
    if (road == std::string_view("GStreamer")) {
      ASSERT_TRUE(IsSupportedGStreamer());
      watched.Camera.SetVideoFormat(zvvfMJPEG);
      watched.Camera.SetDeviceType(zvdtHTTP);
    }
    const int before = server.CountRequests("GET");
    watched.Camera.PlayVideoStream();
    EXPECT_TRUE(PumpUntil([&] { return server.CountRequests("GET") >= before + 5; })) << road;
    ASSERT_TRUE(watched.WaitForFrames(1)) << road;
    // Before, FFmpeg and GStreamer raised a start for each connection.
    EXPECT_EQ(std::ranges::count(watched.Events, "stream"), 1) << road;
    EXPECT_EQ(watched.Status, -1) << road << " ended";
  }
}

// A camera that refuses every login is asked at most the logins allowed for one play, and the play
// ends once, whichever road meets the refusals.
TEST(HostileCamera, EveryLoginRefusedAsksTheAllowedLoginsAndEndsOnce) {
  ASSERT_TRUE(IsSupportedGStreamer());
  const THostileCamera server("refuse");
  for (const char* road : {"own", "FFmpeg", "GStreamer"}) {
    TWatchedCamera watched(server.URL("/video.mjpg"));
    watched.Camera.FFMpegProperty().SetUseFFMpeg(road == std::string_view("FFmpeg"));
    if (road == std::string_view("GStreamer")) {
      watched.Camera.SetVideoFormat(zvvfMJPEG);
      watched.Camera.SetDeviceType(zvdtHTTP);
    }
    watched.Camera.SetUserName("admin");
    watched.Camera.SetUserPassword("wrong");
    watched.Camera.SetLoginPrompt(true);
    int asked = 0;
    watched.Camera.OnLogin = [&](TObject*, const std::string&, std::string&, std::string&,
                                 bool& proceed) {
      ++asked;
      proceed = true;
    };
    std::vector<int> ends;
    watched.Camera.OnEndVideoStream = [&](TObject*, int status) { ends.push_back(status); };
    watched.Camera.PlayVideoStream();
    EXPECT_TRUE(PumpUntil([&] { return !ends.empty(); })) << road;
    PumpFor(500);  // no second end
    ::testing::Test::RecordProperty(std::string(road) + "LoginsAsked", asked);
    // Before, FFmpeg asked four times and the own reader five more; GStreamer ended five times.
    EXPECT_LE(asked, glLoginAttemptCount) << road;
    EXPECT_GE(asked, 1) << road;
    EXPECT_EQ(ends.size(), 1u) << road;
    EXPECT_EQ(watched.LoginFailures, 1) << road;
  }
}

// An RTSP camera that answers up to PLAY and then sends nothing: FFmpeg gives it up with Status 1,
// GStreamer asks again, and neither raises a start.
TEST(HostileCamera, AnRTSPCameraThatSendsNothingIsGivenUpOrAskedAgain) {
  ASSERT_TRUE(IsSupportedGStreamer());
  const THostileCamera forFFmpeg("quiet-rtsp");
  const THostileCamera forGStreamer("quiet-rtsp");
  TWatchedCamera ffmpeg(forFFmpeg.RtspURL());
  ffmpeg.Camera.FFMpegProperty().SetUseFFMpeg(true);
  TWatchedCamera gstreamer(forGStreamer.RtspURL());
  gstreamer.Camera.SetVideoFormat(zvvfH264);
  gstreamer.Camera.SetDeviceType(zvdtRTSP);
  ffmpeg.Camera.PlayVideoStream();
  gstreamer.Camera.PlayVideoStream();
  ASSERT_TRUE(PumpUntil([&] { return forGStreamer.CountRequests("PLAY") >= 1; }));
  // Each road allows a camera 20 s without a picture.
  EXPECT_TRUE(PumpUntil([&] { return ffmpeg.Status >= 0; }, 60000));
  EXPECT_EQ(ffmpeg.Status, 1);
  EXPECT_TRUE(PumpUntil([&] { return forGStreamer.CountRequests("PLAY") >= 2; }, 60000));
  EXPECT_EQ(gstreamer.Status, -1) << "one failed connection ends nothing";
  EXPECT_EQ(std::ranges::count(ffmpeg.Events, "stream"), 0);
  EXPECT_EQ(std::ranges::count(gstreamer.Events, "stream"), 0);
}

// What the other roads play, GStreamer plays too: a Content-Length shorter than the stream, a
// multipart reply that names no boundary, one picture for each request.
TEST(HostileCamera, GStreamerPlaysWhatTheOtherRoadsPlay) {
  ASSERT_TRUE(IsSupportedGStreamer());
  TStrings pictures;
  for (int number = 1; number <= 200; ++number) pictures.push_back(NumberedJpeg(number));
  const TTempDir folder;
  WriteParts(folder, pictures);
  for (const char* mode : {"short-length", "no-boundary", "one-jpeg"}) {
    const THostileCamera server(mode, folder.Path());
    TWatchedCamera watched(server.URL("/video.mjpg"));
    watched.Camera.SetVideoFormat(zvvfMJPEG);
    watched.Camera.SetDeviceType(zvdtHTTP);
    watched.Camera.PlayVideoStream();
    EXPECT_TRUE(watched.WaitForFrames(20)) << mode;
    EXPECT_EQ(watched.Status, -1) << mode;
  }
}

// Abort and the destructor return at once, however the camera behaves.
void ExpectQuickEnd(std::unique_ptr<TWatchedCamera>& watched,
                    int64_t longestMs = kSanitizerRoom * 3000) {
  // Both take a few milliseconds; the bound is for a loaded machine.
  const int64_t abort = MillisecondsOf([&] { watched->Camera.Abort(); });
  const int64_t destroy = MillisecondsOf([&] { watched.reset(); });
  ::testing::Test::RecordProperty("AbortMs", static_cast<int>(abort));
  ::testing::Test::RecordProperty("DestructorMs", static_cast<int>(destroy));
  EXPECT_LT(abort, longestMs);
  EXPECT_LT(destroy, longestMs);
}

std::unique_ptr<TWatchedCamera> RtspCamera(const std::string& url, bool ffmpeg) {
  auto watched = std::make_unique<TWatchedCamera>(url);
  watched->Camera.FFMpegProperty().SetUseFFMpeg(ffmpeg);
  watched->Camera.SetVideoFormat(zvvfH264);
  watched->Camera.SetDeviceType(zvdtRTSP);
  return watched;
}

// A camera whose SPS, in its description and in-band, claims 16000x16000 over the slices of a
// 320x240 stream, beside a good camera whose frames are counted.
TEST(HostileCamera, AnH264SizeBeyondTheLimitIsRefusedOnEitherRoad) {
  ASSERT_TRUE(IsSupportedGStreamer());
  const TRtspServer goodServer;
  for (const bool ffmpeg : {true, false}) {
    const std::string road = ffmpeg ? "FFmpeg" : "GStreamer";
    SCOPED_TRACE(road);
    {  // the same camera, telling the truth, plays
      const THostileCamera honest("h264");
      const auto watched = RtspCamera(honest.RtspURL(), ffmpeg);
      watched->Camera.PlayVideoStream();
      ASSERT_TRUE(watched->WaitForSize({320, 240}));
    }
    const THostileCamera hostile("huge-sps");
    const auto good = RtspCamera(goodServer.URL(), ffmpeg);
    auto watched = RtspCamera(hostile.RtspURL(), ffmpeg);
    ResetPeakResidentBytes();
    const int64_t before = PeakResidentBytes();
    good->Camera.PlayVideoStream();
    watched->Camera.PlayVideoStream();
    ASSERT_TRUE(PumpUntil([&] { return hostile.CountRequests("PLAY") > 0; }));
    // Three seconds of the good camera's frames: three key pictures of the other, each with an SPS.
    EXPECT_TRUE(good->WaitForFrames(75));
    const int64_t growth = PeakResidentBytes() - before;
    ::testing::Test::RecordProperty(road + "PeakGrowthMB", static_cast<int>(growth / kMegabyte));
    EXPECT_LT(growth, kSanitizerRoom * 200 * kMegabyte);
    EXPECT_LE(int64_t{watched->LastFrame.Get().Width()} * watched->LastFrame.Get().Height(),
              kMaxUntrustedPixels);
    ExpectQuickEnd(watched);
  }
}

TEST(HostileCamera, FFmpegGivesAnEndlessPictureUpWithinTheReadersBound) {
  const THostileCamera server("endless");
  const int64_t before = PeakResidentBytes();
  auto watched = std::make_unique<TWatchedCamera>(server.URL("/video.mjpg"));
  watched->Camera.FFMpegProperty().SetUseFFMpeg(true);
  watched->Camera.PlayVideoStream();
  // The second comes from the camera's own reading, when FFmpeg has given up.
  ASSERT_TRUE(PumpUntil([&] { return server.CountRequests("GET") >= 2; }, 30000));
  PumpFor(1000);  // a span of the hostile stream for the memory to grow in, not a wait
  ::testing::Test::RecordProperty("PeakGrowthMB",
                                  static_cast<int>((PeakResidentBytes() - before) / kMegabyte));
  EXPECT_LT(PeakResidentBytes() - before, kSanitizerRoom * 250 * kMegabyte);
  ExpectQuickEnd(watched);
}

// The camera through GStreamer, with FFmpeg off.
std::unique_ptr<TWatchedCamera> GStreamerCamera(const std::string& url) {
  auto watched = std::make_unique<TWatchedCamera>(url);
  watched->Camera.SetVideoFormat(zvvfMJPEG);
  watched->Camera.SetDeviceType(zvdtHTTP);
  return watched;
}

TEST(HostileCamera, GStreamerGivesAnEndlessPictureUpAndAsksAgain) {
  ASSERT_TRUE(IsSupportedGStreamer());
  const THostileCamera server("endless");
  const int64_t before = PeakResidentBytes();
  auto watched = GStreamerCamera(server.URL("/video.mjpg"));
  watched->Camera.PlayVideoStream();
#if defined(__SANITIZE_THREAD__)
  // GStreamer moves the bytes too slowly under this sanitizer to reach the bound in a test's
  // time; the probes still run, so their threads are checked.
  PumpFor(10000);
#else
  // The second comes when the first connection has been given up.
  ASSERT_TRUE(PumpUntil([&] { return server.CountRequests("GET") >= 2; }));
#endif
  ::testing::Test::RecordProperty("PeakGrowthMB",
                                  static_cast<int>((PeakResidentBytes() - before) / kMegabyte));
  EXPECT_LT(PeakResidentBytes() - before, kSanitizerRoom * 300 * kMegabyte);
#if defined(__SANITIZE_THREAD__)
  // The stop waits for the demuxer to finish the buffer it is on, and for each buffer it copies
  // all that it holds, tens of megabytes here: a few milliseconds, but this sanitizer checks
  // every byte of the copy, which then takes seconds (up to 6 s measured on a busy machine, and
  // 27.6 s once since the road reads HTTP itself in 1 MiB blocks).
  ExpectQuickEnd(watched, 60000);
#else
  ExpectQuickEnd(watched);
#endif
}

TEST(HostileCamera, GStreamerSkipsDamagedPicturesAndReconnects) {
  ASSERT_TRUE(IsSupportedGStreamer());
  TStrings parts;
  for (int number = 1; number <= 20; ++number) {
    parts.push_back(NumberedJpeg(number));
    if (number == 5) parts.push_back(NumberedJpeg(0).substr(0, 300) + "\xFF\xD9");
    if (number == 10) parts.push_back("\xFF\xD8 noise \xFF\xD9");
  }
  const TTempDir folder;
  WriteParts(folder, parts);
  const THostileCamera server("broken", folder.Path());  // hangs up after the last
  auto watched = GStreamerCamera(server.URL("/video.mjpg"));
  watched->Camera.PlayVideoStream();
  ASSERT_TRUE(PumpUntil([&] { return std::ranges::count(watched->Numbers.Get(), 20) >= 2; }));
  const std::vector<int> shown = watched->Numbers.Get();
  ::testing::Test::RecordProperty("GoodShown", static_cast<int>(shown.size()));
  EXPECT_GE(std::ranges::count_if(shown, [](int number) { return number > 10; }), 10);
  EXPECT_EQ(watched->Status, -1);
  ExpectQuickEnd(watched);
}

TEST(HostileCamera, AHostileSessionDescriptionCostsLittleOnEitherRoad) {
  ASSERT_TRUE(IsSupportedGStreamer());
  for (const bool ffmpeg : {true, false}) {
    for (const char* mode : {"many-streams", "huge-describe"}) {
      SCOPED_TRACE(std::string(mode) + (ffmpeg ? " through FFmpeg" : " through GStreamer"));
      const THostileCamera server(mode);
      const int64_t before = PeakResidentBytes();
      auto watched = std::make_unique<TWatchedCamera>(server.RtspURL());
      watched->Camera.FFMpegProperty().SetUseFFMpeg(ffmpeg);
      watched->Camera.SetVideoFormat(zvvfH264);
      watched->Camera.SetDeviceType(zvdtRTSP);
      watched->Camera.PlayVideoStream();
      ASSERT_TRUE(PumpUntil([&] { return server.CountRequests("DESCRIBE") > 0; }));
      ASSERT_TRUE(
          PumpUntil([&] { return server.CountRequests("PLAY") > 0 || watched->Status >= 0; }));
      const std::string name = std::string(ffmpeg ? "FFmpeg " : "GStreamer ") + mode;
      ::testing::Test::RecordProperty(name + " setups", server.CountRequests("SETUP"));
      ::testing::Test::RecordProperty(name + " peak growth MB",
                                      static_cast<int>((PeakResidentBytes() - before) / kMegabyte));
      EXPECT_LE(server.CountRequests("SETUP"), 16);
      EXPECT_LT(PeakResidentBytes() - before, kSanitizerRoom * 150 * kMegabyte);
      ExpectQuickEnd(watched);
    }
  }
}

// --- The FFmpeg road decodes an MJPEG stream's pictures as the camera's own reader does.

// A grey picture through cjpeg with `options`, numbered as NumberedJpeg numbers its pictures.
std::string CJpeg(int number, int width, int height, const std::string& options) {
  const TTempDir folder;
  WriteFile(folder.File("in.ppm"), "P6 " + std::to_string(width) + " " + std::to_string(height) +
                                       " 255\n" +
                                       std::string(size_t{3} * width * height, char(number)));
  return RunShell("cjpeg " + options + " " + folder.File("in.ppm"));
}

// A valid progressive picture whose last scan comes `repeats` times more: a few bytes each, and a
// pass over the whole picture each for a decoder.
std::string WithManyScans(int width, int height, int repeats) {
  const std::string jpeg = CJpeg(128, width, height, "-progressive");
  const size_t lastScan = jpeg.rfind("\xFF\xDA");
  const size_t end = jpeg.size() - 2;
  std::string result = jpeg.substr(0, end);
  for (int i = 0; i < repeats; ++i) result += jpeg.substr(lastScan, end - lastScan);
  return result + "\xFF\xD9";
}

TEST(HostileCamera, FFmpegShowsEachPictureAtItsOwnSizeArithmeticCodedOnesToo) {
  TStrings parts = {NumberedJpeg(1, 4096, 4096)};
  for (int number = 2; number <= 60; ++number) {
    parts.push_back(number % 2 == 1 ? CJpeg(number, 320, 240, "-arithmetic")
                                    : NumberedJpeg(number, 320, 240));
  }
  TZVMBitmap lastFrame;
  const std::vector<int> shown = ShownOfStream(parts, 60, &lastFrame, true);
  EXPECT_EQ(lastFrame.ClientRect().Size(), (TSize{320, 240}));
  EXPECT_GE(shown.size(), 50u);  // of 60
  EXPECT_GE(std::ranges::count_if(shown, [](int number) { return number % 2 == 1; }), 25);
}

TEST(HostileCamera, FFmpegBoundsTheScansOfAProgressivePictureAndEndsDuringOne) {
  const std::string hostile = WithManyScans(4096, 4096, 30000);
  TStrings parts = {hostile};
  for (int number = 1; number <= 60; ++number) {
    parts.push_back(NumberedJpeg(number, 320, 240));
    if (number % 5 == 0) parts.push_back(hostile);
  }
  const int64_t before = PeakResidentBytes();
  EXPECT_GE(ShownOfStream(parts, 60, nullptr, true).size(), 50u);  // of 60
  ::testing::Test::RecordProperty("PeakGrowthMB",
                                  static_cast<int>((PeakResidentBytes() - before) / kMegabyte));

  const TTempDir folder;
  WriteParts(folder, {hostile, hostile});
  const THostileCamera server("parts", folder.Path());
  auto watched = std::make_unique<TWatchedCamera>(server.URL());
  watched->Camera.FFMpegProperty().SetUseFFMpeg(true);
  watched->Camera.PlayVideoStream();
  ASSERT_TRUE(PumpUntil([&] { return server.CountRequests("sent") >= 1; }));
  ExpectQuickEnd(watched);
}

// An MJPEG stream over HTTP has no timestamps to pace it by.
TEST(HostileCamera, FFmpegShowsAFastMjpegCameraAsItArrives) {
  TStrings parts;
  for (int number = 1; number <= 250; ++number) parts.push_back(NumberedJpeg(number));
  const TTempDir folder;
  WriteParts(folder, parts);
  const THostileCamera server("quick", folder.Path());  // 50 a second
  TWatchedCamera watched(server.URL());
  watched.Camera.FFMpegProperty().SetUseFFMpeg(true);
  watched.Camera.PlayVideoStream();
  ASSERT_TRUE(PumpUntil([&] { return server.CountRequests("sent") >= 1; }));
  const int64_t lateMs = MillisecondsOf([&] { EXPECT_TRUE(watched.WaitForNumber(250)); });
  ::testing::Test::RecordProperty("LastLateMs", static_cast<int>(lateMs));
  EXPECT_LT(lateMs, kSanitizerRoom * 2000);  // paced at 25 a second, it would be 5 s late
  EXPECT_GE(watched.Numbers.Get().size(), 200u);
}

}  // namespace
}  // namespace vidpack::test
