// The GStreamer binding and player against the installed GStreamer, with real peers.
#include <gtest/gtest.h>
#include <vidpack/camera/MZVCamera.h>
#include <vidpack/engines/MZVGSTObject.h>
#include <vidpack/engines/Mzvgstreamer.h>
#include <vidpack/engines/internal/Mzvgerror.h>
#include <vidpack/netclient/MZVInetTypes.h>

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>

#include "tests/support/Clips.h"
#include "tests/support/Files.h"
#include "tests/support/Network.h"
#include "tests/support/Process.h"
#include "tests/support/RtspServer.h"
#include "tests/support/Wait.h"

namespace vidpack::test {
namespace {

// A player that grabs frames, and a record of what it said.
struct TWatchedPlayer {
  TWatchedPlayer() {
    Player.OnNewImage = [this](TObject*, TZVMBitmap& frame) {
      LastFrame.Set(frame);
      ++Frames;
    };
    Player.OnError = [this](TObject*, int code, const std::string&) {
      Errors.With([&](std::vector<int>& errors) { errors.push_back(code); });
    };
    Player.OnStartVideoStream = [this](TObject*) { ++Starts; };
    Player.OnEndVideoStream = [this](TObject*, int status) { Ends.push_back(status); };
    Player.OnChangeState = [this](TObject*, TZVGState state) {
      if (state != zvgsStopping && state != zvgsError) return;
      EndCodes.With([&](std::vector<int>& codes) { codes.push_back(Player.ErrorCode()); });
    };
    Player.OnLoginFailed = [this](TObject*, const std::string& url) { FailedURL.Set(url); };
  }

  [[nodiscard]] bool WaitForFrames(int count) const {
    const int wanted = Frames + count;
    return PumpUntil([&] { return Frames >= wanted; });
  }

  std::atomic<int> Frames = 0;
  std::atomic<int> Starts = 0;
  TGuarded<TZVMBitmap> LastFrame;
  TGuarded<std::vector<int>> Errors;
  std::vector<int> Ends;
  TGuarded<std::vector<int>> EndCodes;  // ErrorCode() as each end's change of state reads it
  TGuarded<std::string> FailedURL;      // comes on the player's thread
  TZVMGstreamer Player;                 // last, so that it goes first
};

// Where the system's copy of GStreamer lies.
std::string SystemLibFolder() {
  const std::string folder = RunCommand({"pkg-config", "--variable=libdir", "gstreamer-1.0"});
  return folder.substr(0, folder.find('\n'));
}

struct TStartedPlayer : TWatchedPlayer {
  TStartedPlayer() { StartThread(Player); }
};

TEST(GStreamerBinding, LoadsByNameOrFromARootAndReloads) {
  ASSERT_TRUE(IsSupportedGStreamer()) << lib_dynamic_dll_error;
  EXPECT_EQ(libGst_VER, "1.0");
  EXPECT_EQ(libGlib_VER, "2.0");
  EXPECT_TRUE(GSTVersion.starts_with("GStreamer 1.")) << GSTVersion;

  const TTempDir empty;
  LoadGStreamerLibraries(empty.Path());
  EXPECT_FALSE(IsGSTInit);
  EXPECT_EQ(libGst_VER, "");
  EXPECT_EQ(lib_dynamic_dll_error,
            "Library not found " + empty.Path() + "/lib/libgstreamer-1.0.so.0");

  // A root whose lib folder holds them. GStreamer stays initialised inside across the reload,
  // and still makes elements.
  const TTempDir root;
  std::filesystem::create_directory_symlink(SystemLibFolder(), root.File("lib"));
  LoadGStreamerLibraries(root.Path());
  ASSERT_TRUE(IsGSTInit) << lib_dynamic_dll_error;
  EXPECT_EQ(LibPath, root.File("lib/"));
  // The folder that holds them, as a distribution lays them out.
  LoadGStreamerLibraries(SystemLibFolder());
  ASSERT_TRUE(IsGSTInit) << lib_dynamic_dll_error;
  EXPECT_EQ(LibPath, SystemLibFolder() + "/");
  LoadGStreamerLibraries("");
  ASSERT_TRUE(IsSupportedGStreamer());
  TStartedPlayer watched;
  watched.Player.PlayVideoStream();
  EXPECT_TRUE(watched.WaitForFrames(2));
}

TEST(GStreamerBinding, WithoutItNothingRaises) {
  const TTempDir empty;
  SetEnvironmentVariable("GSTREAMER_1_0_ROOT_X86", empty.Path());
  LoadGStreamerLibraries("");
  EXPECT_FALSE(IsSupportedGStreamer());
  {
    TStartedPlayer watched;
    watched.Player.PlayVideoStream();
    EXPECT_TRUE(PumpUntil([&] { return !watched.Errors.Get().empty(); }));
    EXPECT_EQ(watched.Errors.Get(), std::vector<int>{4101});

    TZVCamera camera;
    camera.FFMpegProperty().SetUseFFMpeg(false);
    camera.SetURL("rtsp://127.0.0.1:1/stream");
    camera.SetDeviceType(zvdtRTSP);
    camera.PlayVideoStream();
    EXPECT_FALSE(camera.IsVideoPlaying());
  }
  SetEnvironmentVariable("GSTREAMER_1_0_ROOT_X86", "");
  LoadGStreamerLibraries("");
  EXPECT_TRUE(IsSupportedGStreamer());
}

TEST(GStreamerBinding, FoldersAndFourCCs) {
  ASSERT_TRUE(IsSupportedGStreamer());
  EXPECT_EQ(GStreamerLibFolder(""), "");
  EXPECT_EQ(GStreamerLibFolder("/opt/gst"), "/opt/gst/lib/");
  EXPECT_EQ(GStreamerLibFolder("/opt/gst/"), "/opt/gst/lib/");
  EXPECT_EQ(GStreamerLibFolder("/opt/gst/LIB/"), "/opt/gst/LIB/");
  const std::string multiarch = SystemLibFolder();  // such as /usr/lib/x86_64-linux-gnu
  EXPECT_EQ(GStreamerLibFolder(multiarch), multiarch + "/");
  EXPECT_EQ(GStreamerLibraryFile("gstapp-", "1.0"), "libgstapp-1.0.so.0");
  EXPECT_EQ(GetErrorMessage(4103), "One element could not be created. Exiting.");
  EXPECT_EQ(GetErrorMessage(4145), "Error link rtpjitterbuffer to mux");
  EXPECT_EQ(GetErrorMessage(4096), "");
}

// --- The launch text

struct TLaunchCase {
  const char* Name;
  std::function<void(TZVMGstreamer&)> Setup;
  const char* Source;  // the source part, up to the first " ! "
  const char* Rest;    // what follows videoconvert, when it matters
};

TEST(GStreamerPlayer, BuildsTheLaunchText) {
  ASSERT_TRUE(IsSupportedGStreamer());
  TZVMGstreamer player;
  player.SetSourceName("rtsp://u:p@h:554/s");
  player.SourceVideoFormat.With([](TZVGVideoFormat& format) { format.VideoType = zvgfH264; });
  EXPECT_EQ(player.BuildLaunchString(),
            R"(rtspsrc location="rtsp://h:554/s" latency=100 user-id="u" user-pw="p" ! )"
            "rtph264depay ! h264parse ! avdec_h264 ! videoconvert ! videoscale  ! capsfilter "
            "caps=video/x-raw,format=BGRx ! appsink name=mysink");
  EXPECT_EQ(player.SourceDevice(), zvgdsRTSP);

  const TLaunchCase cases[] = {
      {"defaults left out",
       [](TZVMGstreamer& p) {
         p.UDPBufferSize = 524288;
         p.Latency = 2000;
         p.SetSourceName("rtsp://h/s");
       },
       R"(rtspsrc location="rtsp://h/s")", nullptr},
      {"others written",
       [](TZVMGstreamer& p) {
         p.UDPBufferSize = 1000;
         p.SetSourceName("rtsp://h/s");
       },
       R"(rtspsrc location="rtsp://h/s" udp-buffer-size=1000 latency=100)", nullptr},
      {"a quote and a backslash stay inside the value",
       [](TZVMGstreamer& p) {
         p.SetSourceName("rtsp://h/s");
         p.UserName.Set("a\\b");
         p.UserPassword.Set(R"(x" ! filesink location="/tmp/y)");
       },
       R"(rtspsrc location="rtsp://h/s" latency=100 user-id="a\\b" user-pw="x\" ! filesink location=\"/tmp/y")",
       nullptr},
      {"a login in the address is decoded",
       [](TZVMGstreamer& p) { p.SetSourceName("rtsp://me:p%2Fa%40s@h:8554/s?x=1"); },
       R"(rtspsrc location="rtsp://h:8554/s?x=1" latency=100 user-id="me" user-pw="p/a@s")",
       nullptr},
      {"UDP by port",
       [](TZVMGstreamer& p) {
         p.SetSourceName("udp://:5004");
         p.SetSourcePort(5004);
       },
       "udpsrc port=5004 caps=application/x-rtp,encoding-name=H264,payload=96", nullptr},
      {"UDP by address, JPEG",
       [](TZVMGstreamer& p) {
         p.SetSourceName("udp://239.0.0.1:5004");
         p.SourceVideoFormat.With([](TZVGVideoFormat& f) { f.VideoType = zvgfJPEG; });
       },
       R"(udpsrc uri="udp://239.0.0.1:5004" caps=application/x-rtp,encoding-name=JPEG)", nullptr},
      {"HTTP with a proxy",
       [](TZVMGstreamer& p) {
         p.SetSourceName("http://cam/video.mjpg");
         p.ProxyMode = zvmManualSettings;
         p.ProxyHost.Set("proxy");
         p.ProxyPort = 3128;
         p.ProxyUsername.Set("pu");
       },
       R"(souphttpsrc location="http://cam/video.mjpg" proxy="proxy:3128" proxy-id="pu")", nullptr},
      {"scaling",
       [](TZVMGstreamer& p) {
         p.UseVideoScale = true;
         p.Sharpness = 1.000001;
         p.Sharpen = 0.25;
         p.Envelope = 2.5;
         p.Method = zvgvfLanzos;
         p.Dither = true;
         p.SourceVideoFormat.With([](TZVGVideoFormat& f) {
           f.FrameWidth = 160;
           f.FrameHeight = 120;
         });
       },
       nullptr,
       "videoscale add-borders=0 dither=1 sharpen=0.25 method=3 envelope=2.5 ! capsfilter "
       "caps=video/x-raw,format=BGRx,width=160,height=120 ! appsink name=mysink"},
      {"a middle that asks for 24 bits keeps them",
       [](TZVMGstreamer& p) { p.LaunchStringMiddle.Set("! videoflip ! video/x-raw,format=BGR"); },
       nullptr,
       "videoscale  ! capsfilter caps=video/x-raw,format=BGR,depth=24,bpp=24,red_mask=16711680,"
       "green_mask=65280,blue_mask=255 ! appsink name=mysink"},
      {"one that names another layout does not",
       [](TZVMGstreamer& p) { p.LaunchStringMiddle.Set("! video/x-raw,format=BGRA"); }, nullptr,
       "videoscale  ! capsfilter caps=video/x-raw,format=BGRx ! appsink name=mysink"},
      {"own text, middle and queue",
       [](TZVMGstreamer& p) {
         p.LaunchString.Set("videotestsrc");
         p.LaunchStringMiddle.Set("identity");
         p.UseQueue = true;
       },
       "videotestsrc identity", nullptr},
  };
  for (const TLaunchCase& c : cases) {
    TZVMGstreamer p;
    p.SourceVideoFormat.With([](TZVGVideoFormat& format) { format.VideoType = zvgfH264; });
    c.Setup(p);
    const std::string text = p.BuildLaunchString();
    if (c.Source) {
      EXPECT_TRUE(text.starts_with(std::string(c.Source) + " ! ")) << c.Name << text;
    }
    if (c.Rest) {
      EXPECT_EQ(text.substr(text.find("videoconvert ! ") + 15), c.Rest) << c.Name;
    }
  }
}

TEST(GStreamerPlayer, PlaysRTSPWithAnAwkwardPasswordAndOneStart) {
  const std::string password = R"(p/a@s#s"+%41)";
  const TRtspServer server({.Pattern = "red", .UserName = "u", .Password = password});
  TStartedPlayer watched;
  watched.Player.SetSourceName(server.URL());
  watched.Player.SourceVideoFormat.With([](TZVGVideoFormat& f) { f.VideoType = zvgfH264; });
  watched.Player.UserName.Set("u");
  watched.Player.UserPassword.Set(password);
  watched.Player.PlayVideoStream();
  ASSERT_TRUE(watched.WaitForFrames(3)) << watched.Player.LastLaunchText();
  const TZVMBitmap frame = watched.LastFrame.Get();
  EXPECT_EQ(frame.ClientRect().Size(), (TSize{320, 240}));
  const uint32_t pixel = frame.ScanLine(120)[160];
  EXPECT_GT(pixel >> 16 & 0xFF, 200u) << std::hex << pixel;  // red, in the frame's own layout
  EXPECT_LT(pixel >> 8 & 0xFF, 50u) << std::hex << pixel;
  EXPECT_LT(pixel & 0xFF, 50u) << std::hex << pixel;
  EXPECT_EQ(watched.Starts, 1);
  // The stop ends the stream, once, and the end has come when it returns.
  EXPECT_TRUE(watched.Player.StopAndWaitFor(true));
  EXPECT_FALSE(watched.Player.IsPlaying());
  EXPECT_EQ(watched.Ends, std::vector<int>{kStatusSuccess});
  EXPECT_FALSE(watched.Player.StopAndWaitFor(true));
  EXPECT_EQ(watched.Ends, std::vector<int>{kStatusSuccess});
}

// The frame shows the converter's own picture: upright, in the frame's colours, and unchanged for
// as long as someone keeps it, however many pictures come after it.
TEST(GStreamerPlayer, AFrameIsTheDecodedPictureUprightAndKeptWhileOthersCome) {
  const auto channels = [](uint32_t pixel) {
    return std::array<int, 3>{int(pixel >> 16 & 0xFF), int(pixel >> 8 & 0xFF), int(pixel & 0xFF)};
  };
  for (const std::string pattern : {"smpte", "ball"}) {
    const TRtspServer server({.Pattern = pattern});
    TStartedPlayer watched;
    watched.Player.SetSourceName(server.URL());
    watched.Player.SourceVideoFormat.With([](TZVGVideoFormat& f) { f.VideoType = zvgfH264; });
    watched.Player.PlayVideoStream();
    ASSERT_TRUE(watched.WaitForFrames(3)) << watched.Player.LastLaunchText();
    const TZVMBitmap kept = watched.LastFrame.Get();
    ASSERT_EQ(kept.ClientRect().Size(), (TSize{320, 240}));
    const std::vector<uint32_t> shown(kept.ConstData().begin(), kept.ConstData().end());
    if (pattern == "smpte") {
      // Bars from white to blue over a dark blue corner, red and blue in their places.
      const auto [r0, g0, b0] = channels(kept.ScanLine(40)[10]);
      EXPECT_GT(std::min({r0, g0, b0}), 150) << std::hex << kept.ScanLine(40)[10];
      const auto [r1, g1, b1] = channels(kept.ScanLine(40)[310]);
      EXPECT_TRUE(b1 > 150 && r1 < 60 && g1 < 60) << std::hex << kept.ScanLine(40)[310];
      const auto [r2, g2, b2] = channels(kept.ScanLine(40)[250]);
      EXPECT_TRUE(r2 > 150 && g2 < 60 && b2 < 60) << std::hex << kept.ScanLine(40)[250];
      const auto [r3, g3, b3] = channels(kept.ScanLine(230)[10]);
      EXPECT_TRUE(b3 > 100 && r3 < 60 && g3 < 100) << std::hex << kept.ScanLine(230)[10];
      continue;
    }
    ASSERT_TRUE(watched.WaitForFrames(10));
    const TZVMBitmap last = watched.LastFrame.Get();
    EXPECT_FALSE(std::ranges::equal(last.ConstData(), shown)) << "the ball moves";
    EXPECT_TRUE(std::ranges::equal(kept.ConstData(), shown));
  }
}

TEST(GStreamerPlayer, ARefusedLoginIsAskedAgainAndThenGivenUp) {
  const TTempDir folder;
  const std::string injected = folder.File("injected");
  const TRtspServer server({.UserName = "u", .Password = "right"});
  const int oldCount = std::exchange(glLoginAttemptCount, 3);
  TStartedPlayer watched;
  int asked = 0;
  std::string realm;
  watched.Player.OnLogin = [&](TObject*, const std::string& shown, std::string& user,
                               std::string& password, bool& proceed) {
    ++asked;
    realm = shown;
    user = "u";
    password = "still wrong";
    proceed = true;
  };
  watched.Player.SetSourceName("rtsp://u:secret@127.0.0.1:" + std::to_string(server.Port()) +
                               "/stream");
  watched.Player.SourceVideoFormat.With([](TZVGVideoFormat& f) { f.VideoType = zvgfH264; });
  watched.Player.UserPassword.Set("x\" ! filesink location=\"" + injected);
  watched.Player.PlayVideoStream();
  EXPECT_TRUE(PumpUntil([&] { return !watched.FailedURL.Get().empty(); }));
  glLoginAttemptCount = oldCount;
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(watched.Errors.Get(), (std::vector<int>{15, 15, 15}));
  EXPECT_EQ(watched.Starts, 0);
  EXPECT_EQ(watched.Ends, std::vector<int>{15}) << "one end, after the last refusal";
  EXPECT_EQ(watched.EndCodes.Get(), std::vector<int>{15});
  // Shown without the password.
  EXPECT_EQ(realm, server.URL());
  EXPECT_EQ(watched.FailedURL.Get(), server.URL());
  EXPECT_FALSE(FileExists(injected));
}

TEST(GStreamerPlayer, InjectedElementsInTheLoginMakeNoFile) {
  const TTempDir folder;
  const std::string injected = folder.File("injected");
  const TRtspServer server({.UserName = "u", .Password = "right"});
  TStartedPlayer watched;
  watched.Player.SetSourceName(server.URL());
  watched.Player.SourceVideoFormat.With([](TZVGVideoFormat& f) { f.VideoType = zvgfH264; });
  watched.Player.UserName.Set("u");
  watched.Player.UserPassword.Set("x\" ! filesink location=\"" + injected + "\" ! fakesink \"");
  watched.Player.PlayVideoStream();
  EXPECT_TRUE(PumpUntil([&] { return !watched.FailedURL.Get().empty(); }));
  EXPECT_FALSE(FileExists(injected));
}

TEST(GStreamerPlayer, PlaysRTPFromUDP) {
  for (const bool isJpeg : {false, true}) {
    const int port = FreePort();
    TStartedPlayer watched;
    watched.Player.SetSourceName("udp://:" + std::to_string(port));
    watched.Player.SourceVideoFormat.With(
        [&](TZVGVideoFormat& f) { f.VideoType = isJpeg ? zvgfJPEG : zvgfH264; });
    watched.Player.PlayVideoStream();
    ASSERT_TRUE(PumpUntil([&] { return watched.Player.State == 4; }));
    const std::string encoder = isJpeg ? "jpegenc ! rtpjpegpay"
                                       : "x264enc tune=zerolatency ! rtph264pay "
                                         "config-interval=1 pt=96";
    TProcess sender({"/bin/sh", "-c",
                     "exec gst-launch-1.0 -q videotestsrc is-live=true ! "
                     "video/x-raw,width=176,height=144,format=I420 ! " +
                         encoder + " ! udpsink host=127.0.0.1 port=" + std::to_string(port)});
    EXPECT_TRUE(watched.WaitForFrames(3)) << (isJpeg ? "JPEG" : "H.264");
    EXPECT_EQ(watched.LastFrame.Get().ClientRect().Size(), (TSize{176, 144}));
  }
}

TEST(GStreamerPlayer, TheLastRequestWins) {
  ASSERT_TRUE(IsSupportedGStreamer());
  TStartedPlayer watched;
  watched.Player.PlayVideoStream();
  watched.Player.StopAndWaitFor(false);
  PumpFor(300);  // absence: no frame of the play that the stop overtook
  EXPECT_EQ(watched.Frames, 0);
  EXPECT_FALSE(watched.Player.IsPlaying());

  watched.Player.StopAndWaitFor(false);
  watched.Player.PlayVideoStream();
  EXPECT_TRUE(watched.WaitForFrames(2));
  // A stop is not held up by a bus that says nothing.
  EXPECT_TRUE(watched.Player.StopAndWaitFor(true));
  EXPECT_FALSE(watched.Player.IsPlaying());
}

TEST(GStreamerPlayer, ABadLaunchTextOrOneWithoutItsSinkFailsQuietly) {
  ASSERT_TRUE(IsSupportedGStreamer());
  for (const char* launch : {"nosuchelement", "videotestsrc ! fakesink name=other !"}) {
    TStartedPlayer watched;
    watched.Player.LaunchString.Set(launch);
    watched.Player.PlayVideoStream();
    PumpFor(200);  // absence: no error and no start; nothing tells that the launch has failed
    EXPECT_TRUE(PumpUntil([&] { return !watched.Player.IsPlaying(); })) << launch;
    EXPECT_TRUE(watched.Errors.Get().empty());
    EXPECT_EQ(watched.Starts, 0);
  }
}

TEST(GStreamerPlayer, ItsLogShowsNoPassword) {
  ASSERT_TRUE(IsSupportedGStreamer());
  TStartedPlayer watched;
  TGuarded<std::string> log;
  watched.Player.OnLog = [&](TObject*, const std::string& text) {
    log.With([&](std::string& all) { all += text + "\n"; });
  };
  watched.Player.SetSourceName("rtsp://me:s3cret@127.0.0.1:" + std::to_string(FreePort()) + "/s");
  watched.Player.PlayVideoStream();
  ASSERT_TRUE(PumpUntil([&] { return log.Get().find("Error: ") != std::string::npos; }));
  EXPECT_NE(log.Get().find(R"(user-id="me" user-pw="***")"), std::string::npos) << log.Get();
  EXPECT_EQ(log.Get().find("s3cret"), std::string::npos) << log.Get();
}

TEST(GStreamerPlayer, AStreamThatEndsEndsWithZero) {
  ASSERT_TRUE(IsSupportedGStreamer());
  TStartedPlayer watched;
  watched.Player.LaunchString.Set("videotestsrc num-buffers=20 ! video/x-raw,framerate=25/1");
  watched.Player.DropFrameDelayThreshold = 150;  // frames that come on time all stay
  watched.Player.PlayVideoStream();
  EXPECT_TRUE(PumpUntil([&] { return !watched.Ends.empty(); }));
  EXPECT_EQ(watched.Ends, std::vector<int>{0});
  EXPECT_EQ(watched.Frames, 20);
  EXPECT_TRUE(PumpUntil([&] { return !watched.Player.IsPlaying(); }));
}

// --- The element graph

TEST(GStreamerGraph, WritesATestPictureToAnAVIFileAndReadsItBack) {
  ASSERT_TRUE(IsSupportedGStreamer());
  const TTempDir folder;
  const std::string file = folder.File("test.avi");
  TStartedPlayer watched;
  TZVMGstreamer& player = watched.Player;
  player.SourceVideoFormat.With([](TZVGVideoFormat& f) {
    f = {.VideoType = zvgfYUV, .FormatName = zvgfnI420, .FrameWidth = 320, .FrameHeight = 240};
    f.framerate = {25, 1};
  });
  player.DestVideoFormat.With([](TZVGVideoFormat& f) { f.VideoType = zvgfAVI_MPEG; });
  player.SetDestDevice(zvgddFile);
  player.SetDestFile(file);
  player.PlayVideoStream();
  ASSERT_TRUE(PumpUntil([&] { return GetFileSize(file) > 20000; }));
  player.StopAndWaitFor(true);
  EXPECT_TRUE(watched.Errors.Get().empty());
  EXPECT_EQ(ProbeFormat(file, "format_name"), "avi");
  EXPECT_EQ(ProbeStream(file, "v:0", "codec_name"), "mpeg4");
  EXPECT_EQ(ProbeStream(file, "v:0", "width"), "320");

  // The file source reads it back.
  TStartedPlayer reader;
  reader.Player.SetSourceDevice(zvgdsFile);
  reader.Player.SetSourceName(file);
  reader.Player.PlayVideoStream();
  ASSERT_TRUE(reader.WaitForFrames(5));
  EXPECT_TRUE(reader.Errors.Get().empty());
  EXPECT_EQ(reader.LastFrame.Get().ClientRect().Size(), TSize(320, 240));
}

TEST(GStreamerGraph, AMemorySourceGivesBackItsPixelsInEveryLayoutOfAFrame) {
  ASSERT_TRUE(IsSupportedGStreamer());
  constexpr int kWidth = 64, kHeight = 48;
  // zvgfnNone: the default, 24-bit BGR from the masks.
  for (const TZVGFormatName layout : {zvgfnNone, zvgfnBGRx, zvgfnRGB, zvgfnRGBA}) {
    TStartedPlayer watched;
    TZVMGstreamer& player = watched.Player;
    player.SetSourceDevice(zvgdsMemory);
    player.SourceVideoFormat.With([](TZVGVideoFormat& f) {
      f.FrameWidth = kWidth;
      f.FrameHeight = kHeight;
      f.framerate = {25, 1};
    });
    player.DestVideoFormat.With([&](TZVGVideoFormat& f) { f.FormatName = layout; });
    std::atomic<int> pushed = 0;
    std::atomic<int> data = 0;
    player.OnNewData = [&](TObject*, TByteView, int, int) { ++data; };
    // Blue, green and red rows of 24-bit BGR; the first call asks the size.
    player.OnNeedData = [&](TObject*, std::span<uint8_t> buffer) -> uint32_t {
      constexpr uint32_t kSize = kWidth * kHeight * 3;
      if (buffer.empty()) return pushed < 10 ? kSize : 0;
      for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
          uint8_t* pixel = &buffer[(y * kWidth + x) * 3];
          pixel[0] = y < 16 ? 255 : 0, pixel[1] = y >= 16 && y < 32 ? 255 : 0;
          pixel[2] = y >= 32 ? 255 : 0;
        }
      }
      ++pushed;
      return kSize + 100;  // more than there was room for
    };
    player.PlayVideoStream();
    ASSERT_TRUE(watched.WaitForFrames(3)) << FormatNameText(layout);
    const TZVMBitmap frame = watched.LastFrame.Get();
    ASSERT_EQ(frame.ClientRect().Size(), (TSize{kWidth, kHeight}));
    EXPECT_EQ(frame.ScanLine(5)[7] & 0xFFFFFF, 0x0000FFu) << FormatNameText(layout);   // blue
    EXPECT_EQ(frame.ScanLine(20)[7] & 0xFFFFFF, 0x00FF00u);                            // green
    EXPECT_EQ(frame.ScanLine(40)[7] & 0xFFFFFF, 0xFF0000u) << FormatNameText(layout);  // red
    EXPECT_GE(data, 3);
    // Running out of data ends it.
    EXPECT_TRUE(PumpUntil([&] { return !player.IsPlaying(); }));
  }
}

TEST(GStreamerGraph, SendsJPEGPicturesToAUDPPort) {
  ASSERT_TRUE(IsSupportedGStreamer());
  const int socket = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in address{.sin_family = AF_INET, .sin_port = 0, .sin_addr = {htonl(INADDR_LOOPBACK)}};
  ASSERT_EQ(bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  socklen_t length = sizeof address;
  getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length);
  const timeval limit{.tv_sec = kPatienceMs / 1000, .tv_usec = 0};
  setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);

  TStartedPlayer watched;
  watched.Player.SourceVideoFormat.With([](TZVGVideoFormat& f) {
    f.FrameWidth = 160;
    f.FrameHeight = 120;
  });
  watched.Player.SetDestDevice(zvgddMJPEG);
  watched.Player.SetDestHost("127.0.0.1");
  watched.Player.SetDestPort(ntohs(address.sin_port));
  watched.Player.PlayVideoStream();
  std::string datagram(65536, '\0');
  const ssize_t size = recv(socket, datagram.data(), datagram.size(), 0);
  close(socket);
  ASSERT_GT(size, 4);
  EXPECT_EQ(datagram.substr(0, 2), "\xFF\xD8");
  EXPECT_TRUE(watched.Errors.Get().empty());
}

TEST(GStreamerGraph, MissingElementsAndPropertiesGiveTheirCodes) {
  ASSERT_TRUE(IsSupportedGStreamer());
  struct TCase {
    std::function<void(TZVMGstreamer&)> Setup;
    std::vector<int> Codes;
  };
  const TCase cases[] = {
      {[](TZVMGstreamer& p) { p.SetDestDevice(zvgddTV_OUT); }, {4103}},
      {[](TZVMGstreamer& p) {
         p.SourceVideoFormat.With([](TZVGVideoFormat& f) { f.VideoType = zvgfH264; });
       },
       {4118}},
      // RTP does not go into a demuxer of files: one code, that of the link that failed.
      {[](TZVMGstreamer& p) {
         p.SetSourceDevice(zvgdsFile);
         p.SetSourceName("/nowhere/a.sdp");
         p.SourceVideoFormat.With([](TZVGVideoFormat& f) { f.VideoType = zvgfNone; });
       },
       {4145}},
  };
  for (const TCase& c : cases) {
    TStartedPlayer watched;
    c.Setup(watched.Player);
    watched.Player.PlayVideoStream();
    EXPECT_TRUE(PumpUntil([&] {
      return watched.Errors.Get().size() >= c.Codes.size() && !watched.Player.IsPlaying();
    }));
    PumpFor(100);  // room for a code that should not come
    EXPECT_EQ(watched.Errors.Get(), c.Codes);
  }
}

}  // namespace
}  // namespace vidpack::test
