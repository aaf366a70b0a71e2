// A host that starts the library, uses a component of every family, stops it, and does it all
// again: afterwards it has the threads and descriptors it had before, and (in the address
// sanitizer's build) no memory is left at its exit.
#include <dirent.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <malloc.h>
#include <unistd.h>
#include <vidpack/engines/MZVGSTObject.h>
#include <vidpack/vidpack.h>

#include <QApplication>
#include <QWidget>
#include <map>

#include "tests/support/Clips.h"
#include "tests/support/Display.h"
#include "tests/support/Files.h"
#include "tests/support/Network.h"
#include "tests/support/PulseServer.h"
#include "tests/support/WebServer.h"

namespace vidpack::test {
namespace {

// The entries of a /proc folder, each with what it names: a thread's name, a descriptor's target.
std::map<std::string, std::string> Entries(const std::string& folder, const std::string& leaf) {
  std::map<std::string, std::string> entries;
  DIR* dir = opendir(folder.c_str());
  if (!dir) return entries;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == ".." || std::stoi(name) == dirfd(dir)) continue;
    std::string what;
    if (leaf.empty()) {
      char target[256] = {};
      what = std::string(target, std::max<ssize_t>(0, readlink((folder + "/" + name).c_str(),
                                                               target, sizeof target - 1)));
    } else {
      what = ReadFile(folder + "/" + name + "/" + leaf);
    }
    entries[name] = what;
  }
  closedir(dir);
  return entries;
}

// Qt's own: its image pool's threads come and go by themselves, and its bus thread stays once
// made.
std::map<std::string, std::string> Threads() {
  std::map<std::string, std::string> threads = Entries("/proc/self/task", "comm");
  std::erase_if(threads, [](const auto& thread) {
    return thread.second == "Thread (pooled)\n" || thread.second == "QDBusConnection\n";
  });
  return threads;
}
std::map<std::string, std::string> Descriptors() { return Entries("/proc/self/fd", ""); }

// What `now` has beyond `before`.
std::string Beyond(const std::map<std::string, std::string>& before,
                   const std::map<std::string, std::string>& now) {
  std::string extra;
  for (const auto& [name, what] : now) {
    if (!before.contains(name)) extra += name + " " + what + "; ";
  }
  return extra;
}

struct TFiles {
  TFiles() { MakeClip(Clip, {.Seconds = 2, .AudioCodec = "aac", .SampleRate = 8000}); }
  TPulseServer Pulse;  // the default speaker and microphone from here on
  std::string Wav = Pulse.MakeWav("tone.wav", 8000, 16, 1, "synth 0.5 sine 500");
  std::string Clip = Pulse.Folder().File("clip.mkv");
  const TWebServer Web{{.Folder = Pulse.Folder().Path()}};
  const int ServerPort = FreePort();  // each reserved port keeps a descriptor
};

// Makes, plays and destroys a component of every family.
void UseEverything(const TFiles& files, int round) {
  const int serverPort = files.ServerPort;
  TZVMediaServer server;
  server.SetHTTPPort(static_cast<uint16_t>(serverPort));
  server.SetHTTPActive(true);

  TZVCamera camera;
  camera.SetDeviceType(zvdtUserData);
  camera.SetVideoResolution(zv320_240);
  std::atomic<int> painted = 0;
  camera.OnNewImage = [&](TObject*, TZVMBitmap& frame) {
    frame.FillData(static_cast<uint8_t>(painted++ * 16));
  };
  std::atomic<int> looked = 0;
  camera.OnGetRegions = [&](TObject*, TZVMBitmap&, TZVMotionDetector&) { ++looked; };

  TZVAudioPlayer player;
  player.SetActive(true);
  TZVMicrophone microphone;
  microphone.SetSourceType(zvsstWav);
  microphone.SetWavFileName(files.Wav);
  microphone.SetWavRepeat(true);
  microphone.SetAudioOutput(&player);

  TZVCamSender sender;
  sender.SetProtocol(zvpTCP);
  sender.SetReceiverHost("127.0.0.1");
  sender.SetReceiverPort(serverPort);
  sender.SetGUIDFrom("{AAAAAAAA-AAAA-AAAA-AAAA-AAAAAAAAAAAA}");
  sender.SetVideoSource(&camera);
  sender.SetAudioSource(&microphone);
  sender.SetActive(true);
  sender.SendCmd(TZVCmd("ZVS_ADD_SENDER_USER")
                     .AddString("GUIDUser", "{BBBBBBBB-BBBB-BBBB-BBBB-BBBBBBBBBBBB}"));
  sender.WaitForSendCmd();

  TZVCamReceiver receiver;
  receiver.SetGUIDMy("{BBBBBBBB-BBBB-BBBB-BBBB-BBBBBBBBBBBB}");
  receiver.SetTCPConnectionType(zvtcpReceiverToSender);
  receiver.SetReceiveMediaTypes({zvmtVideo, zvmtAudio});
  receiver.SetVideoLatency(100);
  TZVSenderItemEx& from = receiver.Senders().Add();
  from.SetSenderHost("127.0.0.1");
  from.SetSenderPort(serverPort);
  std::atomic<int> received = 0;
  receiver.OnGetImage = [&](TObject*, TZVMBitmap&, auto&&...) { ++received; };
  receiver.SetActive(true);

  TZVCamView view;
  view.SetVideoSource(&receiver);
  view.SetBounds(0, 0, 160, 120);
  view.Widget()->show();
  TZVCamRecorder recorder;
  recorder.SetVideoSource(&camera);
  recorder.SetAudioSource(&microphone);
  recorder.SetOutputFileName(files.Pulse.Folder().File("round" + std::to_string(round) + ".mp4"));
  recorder.SetActive(true);

  // A clip over HTTP through FFmpeg with its sound, the FFmpeg object alone, and a GStreamer
  // player.
  TZVCamera filePlayer;
  filePlayer.SetURL(files.Web.URL("/clip.mkv"));
  filePlayer.FFMpegProperty().SetUseFFMpeg(true);
  TZVCamSound camSound;
  camSound.SetCamera(&filePlayer);
  std::atomic<int> heard = 0;
  camSound.OnGetAudio = [&](auto&&...) { ++heard; };
  std::atomic<int> decoded = 0;
  {
    TZVMFFMPEG media(nullptr);
    media.OnNewImage = [&](TObject*, TZVMBitmap&) { return ++decoded < 5; };
    media.PlayVideo(files.Clip);
  }
  TZVMGstreamer gstreamer;
  std::atomic<int> streamed = 0;
  gstreamer.OnNewImage = [&](TObject*, TZVMBitmap&) { ++streamed; };
  StartThread(gstreamer);

  TZVCamera webCamera;
  webCamera.SetDeviceType(zvdtWebCamera);
  webCamera.UpdateVideoDeviceList();
  EXPECT_EQ(webCamera.GetVideoDeviceCount(), 0);  // this machine has none

  camera.PlayVideoStream();
  filePlayer.PlayVideoStream();
  gstreamer.PlayVideoStream();
  microphone.SetActive(true);
  EXPECT_TRUE(PumpUntil([&] {
    return received >= 5 && looked >= 5 && heard > 0 && streamed >= 2 && recorder.IsRecording();
  })) << received
      << " received, " << looked << " looked at, " << heard << " heard, " << streamed
      << " streamed";
  EXPECT_EQ(decoded, 5);
  camera.Abort();
  filePlayer.Abort();
  camera.WaitForVideoStream();
  filePlayer.WaitForVideoStream();
  camSound.SetCamera(nullptr);
}

TEST(Host, StartsUsesEveryComponentAndStopsTwiceLeavingNothing) {
  const TFiles files;
  {
    QWidget window;  // Qt makes what it keeps for windows before the count
    window.show();
    ASSERT_TRUE(WaitForExposed(window) && Repainted(window));
  }
  const auto threads = Threads();
  const auto descriptors = Descriptors();
  for (int round = 0; round < 2; ++round) {
    Initialize();
    UseEverything(files, round);
    Finalize();
    // GStreamer's tasks ran in GLib's thread pool, whose idle thread ends half a minute later.
    constexpr int kGLibIdleMs = 3 * kPatienceMs;
    EXPECT_TRUE(PumpUntil([&] { return Threads().size() == threads.size(); }, kGLibIdleMs))
        << "round " << round << " left threads: " << Beyond(threads, Threads());
    EXPECT_TRUE(PumpUntil([&] { return Descriptors().size() == descriptors.size(); }, kGLibIdleMs))
        << "round " << round << " left descriptors: " << Beyond(descriptors, Descriptors());
  }
}

// Whether glibc would give a block of that size pages of its own. It looks at its threshold only
// when the main heap's free top cannot serve the block, so that top is taken first.
bool IsMapped(size_t bytes) {
  constexpr size_t kHeader = 64;
  std::vector<void*> top;
  while (top.size() < 100 && mallinfo2().keepcost > kHeader) {
    top.push_back(std::malloc(mallinfo2().keepcost - kHeader));
  }
  const size_t before = mallinfo2().hblks;
  void* volatile block = std::malloc(bytes);
  const bool mapped = mallinfo2().hblks > before;
  std::free(block);
  for (void* taken : top) std::free(taken);
  return mapped;
}

// The allocator is the host's to tune: Initialize neither fixes glibc's mmap threshold nor stops
// it from following the blocks that the host frees.
TEST(Host, LeavesTheAllocatorsThresholdToTheHost) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers bring an allocator of their own";
#endif
  constexpr size_t kMB = 1 << 20;
  // Freeing a mapped block raises glibc's threshold to its size.
  void* volatile big = std::malloc(8 * kMB);
  std::free(big);
  ASSERT_FALSE(IsMapped(6 * kMB));
  Initialize();
  EXPECT_FALSE(IsMapped(6 * kMB)) << "the threshold that glibc had found is gone";
  Finalize();

  // A host that fixes its own.
  mallopt(M_MMAP_THRESHOLD, 1 * kMB);  // NOLINT(concurrency-mt-unsafe)
  Initialize();
  EXPECT_FALSE(IsMapped(kMB - 64 * 1024)) << "the host's threshold is gone";
  EXPECT_TRUE(IsMapped(2 * kMB));
  Finalize();
}

}  // namespace
}  // namespace vidpack::test

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
  vidpack::test::IsolateEnvironment();
  // As in the other window tests: Mesa's driver stays loaded for the leak check.
  dlopen("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", RTLD_NOW | RTLD_NODELETE);
  const vidpack::test::TVirtualDisplay display;
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
