// A long run of the whole library against peers that misbehave, to show that nothing grows, hangs
// or crashes over time. It is bounded, stays on loopback and ends by itself; CI does not run it.
//   Soak [seconds = 600] [seconds between reports = 60]
// Sixteen cameras (half MJPEG over HTTP from scripted servers, half RTSP from GStreamer's server)
// are shown in views; four are recorded, one is sent through the media server to two receivers.
// Meanwhile the peers are killed, restarted, stalled and made to send noise, hostile senders try to
// make a receiver hold memory, and cameras, views, recorders, receivers and the sender are
// destroyed and made anew.
// Each report gives the resident memory, the heap in use (what the allocator has handed out and
// not got back, with the pages of the pixel pool, which tells a leak from memory the allocator
// keeps for later), what glibc's heaps hold from the system, how much of it is free and how many
// heaps there are, and the threads and the descriptors of this process. With SOAK_MALLOC_INFO set
// to a folder, each report also writes glibc's account of each of its heaps there (malloc_info), as
// <report>.xml. With SOAK_NO_RECORDING set the recorders never start, which shows what the rest of
// the library leaves in the heaps without the encoder's blocks. It fixes glibc's mmap threshold at
// 128 KB in its main, as a host that runs for long should, unless SOAK_GLIBC_OWN or GLIBC_TUNABLES
// is set. At the end the run fails when a figure passes the first report's by more than its margin
// or ends above the median of the later ones (Judge), when the
// main thread stalls (a watchdog aborts it), when threads or sockets are left once the package has
// finalised, or when a finished recording does not pass ffprobe.
#include <vidpack/foundation/MZVPixelBuffer.h>
#include <vidpack/vidpack.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <set>
#include <thread>

#include <malloc.h>
#include <unistd.h>

#include "tests/support/Files.h"
#include "tests/support/MjpegCamera.h"
#include "tests/support/Network.h"
#include "tests/support/Process.h"
#include "tests/support/RtspServer.h"

namespace {

using namespace vidpack;
using namespace vidpack::test;
using TClock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kMjpegPeers = 4;
constexpr int kRtspPeers = 2;
constexpr int kCameras = 16;  // the first half MJPEG, the second RTSP
constexpr int kRecorders = 4;
constexpr int kReceivers = 2;
constexpr auto kStallLimit = 60s;  // of the main thread, before the watchdog aborts

const std::string kSenderGUID = "{AAAAAAAA-AAAA-AAAA-AAAA-AAAAAAAAAAAA}";

const std::string kReceiverGUIDs[kReceivers] = {"{BBBBBBBB-BBBB-BBBB-BBBB-BBBBBBBBBBBB}",
                                                "{CCCCCCCC-CCCC-CCCC-CCCC-CCCCCCCCCCCC}"};

bool IsRecordingLeftOut() { return std::getenv("SOAK_NO_RECORDING") != nullptr; }

struct TFigures {
  long RssKb = 0;
  long HeapKb = 0;  // what the allocator has handed out and not got back, and the pixel pages
  long Threads = 0;
  long Descriptors = 0;
  long ArenaKb = 0;      // what the allocator's heaps hold from the system, in use or free
  long ArenaFreeKb = 0;  // of that, free
  long Arenas = 0;       // the allocator's heaps: one for each thread, up to its limit
};

long CountArenas() {
  char* text = nullptr;
  size_t size = 0;
  FILE* stream = open_memstream(&text, &size);
  if (!stream) return 0;
  malloc_info(0, stream);
  std::fclose(stream);
  long count = 0;
  for (const char* at = text; (at = std::strstr(at, "<heap nr=")) != nullptr; ++at) ++count;
  std::free(text);  // open_memstream's buffer
  return count;
}

long CountEntries(const char* folder) {
  return std::distance(std::filesystem::directory_iterator(folder),
                       std::filesystem::directory_iterator());
}

// The descriptors that FreePort holds for the rest of the run, so that no other test takes the
// port.
long CountPortReservations() {
  std::set<std::string> reservations;
  const std::string sockets = ReadFile("/proc/net/unix");
  for (size_t at = 0; (at = sockets.find("@vidpack-test-port-", at)) != std::string::npos; ++at) {
    const size_t end = sockets.rfind(' ', at - 2);
    reservations.insert("socket:[" + sockets.substr(end + 1, at - 1 - end - 1) + "]");
  }
  long count = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    count += reservations.contains(std::filesystem::read_symlink(entry.path(), error).string());
  }
  return count;
}

// Qt's own pool keeps idle workers for half a minute.
long CountQtPoolThreads() {
  long count = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
    count += ReadFile(entry.path() / "comm").starts_with("Thread (pooled)");
  }
  return count;
}

TFigures Measure() {
  const std::string status = ReadFile("/proc/self/status");
  const struct mallinfo2 heap = mallinfo2();
  return {std::stol(status.substr(status.find("VmRSS:") + 6)),
          static_cast<long>((heap.uordblks + heap.hblkhd + MappedPixelBytes()) / 1024),
          CountEntries("/proc/self/task") - CountQtPoolThreads(),
          CountEntries("/proc/self/fd") - CountPortReservations(),
          static_cast<long>(heap.arena / 1024),
          static_cast<long>(heap.fordblks / 1024),
          CountArenas()};
}

// Once the package has finalised, what the run left behind.
int CountLeftovers(const TFigures& atStart) {
  int failures = 0;
  const auto fail = [&](const std::string& what) {
    std::printf("FAIL: %s\n", what.c_str());
    ++failures;
  };
  const TFigures end = Measure();
  std::printf(
      "after finalising: threads %ld (before initialising %ld), descriptors %ld (%ld), "
      "memory %.1f MB (%.1f MB)\n",
      end.Threads, atStart.Threads, end.Descriptors, atStart.Descriptors, end.RssKb / 1024.0,
      atStart.RssKb / 1024.0);
  if (end.Threads > atStart.Threads) fail("threads are left behind");
  if (end.Threads > atStart.Threads || end.Descriptors > atStart.Descriptors) {
    const std::string self = "/proc/" + std::to_string(getpid());
    std::printf("%s", RunShell("cat " + self + "/task/*/comm | sort | uniq -c; ls -l " + self +
                               "/fd | sed 's/.*[0-9] //' | sort | uniq -c")
                          .c_str());
  }
  // The libraries that the package loads keep a few pipes and event descriptors of their own.
  const std::string kinds = RunShell("ls -l /proc/" + std::to_string(getpid()) + "/fd");
  if (end.Descriptors > atStart.Descriptors && kinds.find("socket:") != std::string::npos &&
      std::ranges::count(std::string_view(kinds), '\n') > 0) {
    long sockets = 0;
    for (size_t at = 0; (at = kinds.find("socket:", at)) != std::string::npos; ++at) ++sockets;
    if (sockets > CountPortReservations()) fail("sockets are left behind");
  }
  return failures;
}

enum TPeerMode : int { pmServe, pmStall, pmNoise };

std::string Noise(std::mt19937& random, size_t size) {
  std::string bytes(size, '\0');
  for (char& byte : bytes) byte = static_cast<char>(random());
  // Markers that a parser looks for, among the noise.
  for (const char* marker : {"\r\n\r\n", "--myboundary\r\n", "Content-Length: 99999999\r\n",
                             "\xff\xd8\xff\xe0", "RTSP/1.0 200 OK\r\n", "$\x00\xff\xff"}) {
    bytes.insert(random() % bytes.size(), marker);
  }
  return bytes;
}

// Sends noise for a few seconds, or until the client goes.
void SendNoise(TConnection& client, unsigned seed) {
  std::mt19937 random(seed);
  for (int i = 0; i < 40; ++i) {
    if (!client.Send(Noise(random, 1 + random() % 8192))) return;
    std::this_thread::sleep_for(50ms);
  }
}

// An MJPEG camera that serves, stalls or babbles, as it is told, and that can be killed.
class TMjpegPeer {
 public:
  TMjpegPeer() { Start(); }

  void Start() {
    if (!FServer)
      FServer = std::make_unique<TScriptedServer>([this](TConnection& c) { Serve(c); }, FPort);
  }
  void Kill() { FServer.reset(); }
  std::string URL() const { return "http://127.0.0.1:" + std::to_string(FPort) + "/video.mjpg"; }

  std::atomic<int> Mode = pmServe;

 private:
  void Serve(TConnection& client) {
    if (Mode == pmNoise) {
      client.ReadHead();
      SendNoise(client, ++FSeed);
      return;
    }
    BeginMjpegReply(client);
    for (int number = 0;; ++number) {
      if (Mode == pmStall) return client.WaitForClose();
      if (Mode == pmNoise) return SendNoise(client, ++FSeed);
      if (!SendMjpegPart(client, Jpegs()[number % Jpegs().size()])) return;
      std::this_thread::sleep_for(40ms);
    }
  }

  static const std::vector<std::string>& Jpegs() {
    static const std::vector<std::string> jpegs = [] {
      std::vector<std::string> made;
      for (int i = 0; i < 25; ++i) made.push_back(NumberedJpeg(i * 10, 320, 240));
      return made;
    }();
    return jpegs;
  }

  const int FPort = FreePort();
  std::atomic<unsigned> FSeed = 0;
  std::unique_ptr<TScriptedServer> FServer;
};

// An RTSP camera that can be killed, stalled and restarted on the same port.
class TRtspPeer {
 public:
  TRtspPeer() { Start(); }
  void Start() {
    if (!FServer) FServer = std::make_unique<TRtspServer>(FOptions);
  }
  void Kill() {
    FServer.reset();
    FStalled = false;
  }
  void Stall(bool stall) {
    if (!FServer) return;
    stall ? FServer->Stall() : FServer->Resume();
    FStalled = stall;
  }
  bool IsStalled() const { return FStalled; }
  std::string URL() const {
    return "rtsp://127.0.0.1:" + std::to_string(FOptions.Port) + "/stream";
  }

 private:
  TRtspOptions FOptions{.Width = 320, .Height = 240, .FramesPerSec = 15, .Pattern = "ball"};
  std::unique_ptr<TRtspServer> FServer;
  bool FStalled = false;
};

// A camera and the view that shows it.
struct TShownCamera {
  explicit TShownCamera(const std::string& url, bool isRtsp) {
    Camera.SetURL(url);
    Camera.FFMpegProperty().SetUseFFMpeg(isRtsp);
    Camera.SetLoginPrompt(false);
    Camera.OnGetImage = [this](TObject*, TZVMBitmap&) { ++Frames; };
    View.SetBounds(0, 0, 160, 120);
    View.SetVideoSource(&Camera);
    View.Widget()->show();
    Camera.PlayVideoStream();
  }
  ~TShownCamera() {
    View.SetVideoSource(nullptr);
    Camera.Abort();
    Camera.WaitForVideoStream();
  }

  std::atomic<long> Frames = 0;
  long Reported = 0;
  TZVCamera Camera;
  TZVCamView View;  // goes first
};

// What hostile senders play against a receiver that listens for them (bench/soak_peers.py, with
// the Python peer of the streaming tests): frames stamped ever further back, unfinished frames from
// many senders, changes of encoding, files without a plain name, and sound from many sources.
const char* const kHostileScenarios[] = {
    "frames_ever_further_back", "unfinished_frames_from_many_senders", "changes_of_encoding",
    "files_without_a_plain_name", "sound_from_many_sources"};

struct THostileTarget {
  THostileTarget() {
    Receiver.SetProtocol(zvpTCP);
    Receiver.SetPort(Port);
    Receiver.OnGetImage = [this](auto&&...) { ++Frames; };
    Receiver.SetActive(true);
  }
  std::unique_ptr<TProcess> Attack(const char* scenario) const {
    return std::make_unique<TProcess>(std::vector<std::string>{
        kPython, "-B", SourceFile("bench/soak_peers.py"), scenario, std::to_string(Port)});
  }
  const uint16_t Port = static_cast<uint16_t>(FreePort());
  std::atomic<long> Frames = 0;
  TZVCamReceiver Receiver;
};

struct TReceiverSlot {
  explicit TReceiverSlot(int index, uint16_t serverPort) {
    Receiver.SetGUIDMy(kReceiverGUIDs[index]);
    Receiver.SetTCPConnectionType(zvtcpReceiverToSender);
    Receiver.SetReceiveMediaTypes({zvmtVideo});
    TZVSenderItemEx& sender = Receiver.Senders().Add();
    sender.SetSenderHost("127.0.0.1");
    sender.SetSenderPort(serverPort);
    Receiver.OnGetImage = [this](auto&&...) { ++Frames; };
    Receiver.SetActive(true);
  }
  std::atomic<long> Frames = 0;
  TZVCamReceiver Receiver;
};

class TSoak {
 public:
  TSoak(int seconds, int reportSeconds)
      : FEnd(TClock::now() + std::chrono::seconds(seconds)),
        FReportEvery(std::chrono::seconds(reportSeconds)) {}

  int Run(QApplication& app);

 private:
  void Setup();
  void Tick();
  void Chaos();
  void Churn();
  void CycleRecorder(int index);
  void Report();
  std::string PeerUrl(int camera) const;
  void MakeSender();
  void AddReceivers();
  int Judge();
  void Teardown();

  std::mt19937 FRandom{20261229};
  const TClock::time_point FStart = TClock::now();
  const TClock::time_point FEnd;
  const std::chrono::seconds FReportEvery;
  TClock::time_point FNextReport = FStart + FReportEvery;
  TClock::time_point FNextChaos = FStart + 3s;
  TClock::time_point FNextChurn = FStart + 7s;
  TClock::time_point FNextRecorderCycle = FStart + 20s;
  int FNextRecorder = 0;
  std::atomic<int64_t> FHeartbeat = 0;
  std::atomic<const char*> FPhase = "setup";

  TTempDir FFolder;
  std::vector<TFigures> FReports;
  struct TRecording {
    std::string File;
    bool HasFrames;  // OnFirstFrame came
  };
  std::vector<TRecording> FRecordings;
  std::unique_ptr<std::atomic<bool>[]> FGotFrame =
      std::make_unique<std::atomic<bool>[]>(kRecorders);
  int FActions = 0;
  int FCreated = 0;
  long FLastFrames = 0, FLastReceived = 0;

  // Restarts that are due, of killed peers and stalled ones.
  std::vector<std::pair<TClock::time_point, std::function<void()>>> FLater;

  std::vector<std::unique_ptr<TMjpegPeer>> FMjpeg;
  std::vector<std::unique_ptr<TRtspPeer>> FRtsp;
  std::unique_ptr<TScriptedServer> FNoiseServer;
  std::unique_ptr<TZVMediaServer> FServer;
  uint16_t FServerPort = 0;
  std::vector<std::unique_ptr<TShownCamera>> FCameras;
  std::vector<std::unique_ptr<TZVCamRecorder>> FRecorders;
  std::vector<int> FRecorded;  // the camera of each recorder
  std::unique_ptr<TZVCamSender> FSender;
  std::vector<std::unique_ptr<TReceiverSlot>> FReceivers;
  std::unique_ptr<THostileTarget> FTarget;
  std::vector<std::unique_ptr<TProcess>> FHostile;
  long FDeadFrames = 0, FDeadReceived = 0;  // of the components that went
};

std::string TSoak::PeerUrl(int camera) const {
  return camera < kCameras / 2 ? FMjpeg[camera % kMjpegPeers]->URL()
                               : FRtsp[camera % kRtspPeers]->URL();
}

void TSoak::MakeSender() {
  FSender = std::make_unique<TZVCamSender>();
  FSender->SetProtocol(zvpTCP);
  FSender->SetReceiverHost("127.0.0.1");
  FSender->SetReceiverPort(FServerPort);
  FSender->SetGUIDFrom(kSenderGUID);
  FSender->SetVideoSource(&FCameras[0]->Camera);
  FSender->SetActive(true);
  AddReceivers();
}

// The media server learns from the sender whom to relay to, and forgets it when it restarts.
void TSoak::AddReceivers() {
  for (const std::string& guid : kReceiverGUIDs) {
    FSender->SendCmd(TZVCmd("ZVS_ADD_SENDER_USER").AddString("GUIDUser", guid));
  }
}

void TSoak::Setup() {
  for (int i = 0; i < kMjpegPeers; ++i) FMjpeg.push_back(std::make_unique<TMjpegPeer>());
  for (int i = 0; i < kRtspPeers; ++i) FRtsp.push_back(std::make_unique<TRtspPeer>());
  FNoiseServer = std::make_unique<TScriptedServer>(
      [seed = std::make_shared<std::atomic<unsigned>>(0)](TConnection& client) {
        client.ReadHead();
        SendNoise(client, 1000 + ++*seed);
      });
  FServer = std::make_unique<TZVMediaServer>();
  FServerPort = static_cast<uint16_t>(FreePort());
  FServer->SetHTTPPort(FServerPort);
  FServer->SetUDPPort(static_cast<uint16_t>(FreePort()));
  FServer->SetTempFolder(FFolder.Path());
  FServer->SetHTTPActive(true);
  std::printf("ports: MJPEG");
  for (const auto& peer : FMjpeg) std::printf(" %s", peer->URL().c_str());
  std::printf(", RTSP");
  for (const auto& peer : FRtsp) std::printf(" %s", peer->URL().c_str());
  std::printf(", noise %d, media server %d\n", FNoiseServer->Port(), FServerPort);
  for (int i = 0; i < kCameras; ++i) {
    FCameras.push_back(std::make_unique<TShownCamera>(PeerUrl(i), i >= kCameras / 2));
  }
  for (int i = 0; i < kRecorders; ++i) {
    FRecorders.push_back(std::make_unique<TZVCamRecorder>());
    FRecorders.back()->OnFirstFrame = [this, i](TObject*) { FGotFrame[i] = true; };
    FRecorded.push_back(i % 2 ? kCameras / 2 + i : i + 1);
    CycleRecorder(i);
  }
  for (int i = 0; i < kReceivers; ++i) {
    FReceivers.push_back(std::make_unique<TReceiverSlot>(i, FServerPort));
  }
  FTarget = std::make_unique<THostileTarget>();
  MakeSender();
}

// Ends the recorder's file, if any, and starts the next.
void TSoak::CycleRecorder(int index) {
  if (IsRecordingLeftOut()) return;
  TZVCamRecorder& recorder = *FRecorders[index];
  if (recorder.Active()) {
    recorder.SetActive(false);
    FRecordings.push_back({recorder.OutputFileName(), FGotFrame[index].exchange(false)});
  }
  FGotFrame[index] = false;
  static int made = 0;
  recorder.SetVideoSource(&FCameras[FRecorded[index]]->Camera);
  recorder.SetOutputFileName(FFolder.File("rec" + std::to_string(++made) + ".mp4"));
  try {
    recorder.SetActive(true);
  } catch (const std::exception& error) {
    std::printf("recorder %d did not start: %s\n", index, error.what());
  }
}

// One fault among the peers, undone a few seconds later.
void TSoak::Chaos() {
  ++FActions;
  const TClock::time_point now = TClock::now();
  const auto later = [&](int seconds, std::function<void()> undo) {
    FLater.emplace_back(now + std::chrono::seconds(seconds), std::move(undo));
  };
  // The peer goes, as in a power cut, and comes back on the same port.
  const auto powerCut = [&](auto& peer) {
    peer.Kill();
    later(2 + FRandom() % 8, [&peer] { peer.Start(); });
  };
  switch (FRandom() % 8) {
    case 0:
      powerCut(*FMjpeg[FRandom() % kMjpegPeers]);
      break;
    case 1: {
      TMjpegPeer& peer = *FMjpeg[FRandom() % kMjpegPeers];
      peer.Mode = FRandom() % 2 ? pmStall : pmNoise;
      later(5 + FRandom() % 10, [&peer] { peer.Mode = pmServe; });
      break;
    }
    case 2:
      powerCut(*FRtsp[FRandom() % kRtspPeers]);
      break;
    case 3: {
      TRtspPeer& peer = *FRtsp[FRandom() % kRtspPeers];
      if (peer.IsStalled()) break;
      peer.Stall(true);
      later(5 + FRandom() % 10, [&peer] { peer.Stall(false); });
      break;
    }
    case 4: {  // a camera is sent to a server that only babbles, MJPEG or RTSP
      const int index = static_cast<int>(FRandom() % kCameras);
      TZVCamera& camera = FCameras[index]->Camera;
      camera.Abort();
      camera.WaitForVideoStream();
      camera.ResetAbort();
      camera.SetURL((index < kCameras / 2 ? "http" : "rtsp") + FNoiseServer->URL().substr(4));
      camera.PlayVideoStream();
      later(5 + FRandom() % 10, [this, index] {
        TZVCamera& camera = FCameras[index]->Camera;
        camera.Abort();
        camera.WaitForVideoStream();
        camera.ResetAbort();
        camera.SetURL(PeerUrl(index));
        camera.PlayVideoStream();
      });
      break;
    }
    case 6: {  // a hostile client of the media server, whose cost has gone by the next report
      if (FNextReport - now < 45s) break;
      std::printf("a hostile client of the media server\n");
      auto peer = std::make_shared<TProcess>(
          std::vector<std::string>{kPython, "-B", SourceFile("bench/soak_peers.py"),
                                   "media_server_client", std::to_string(FServerPort)});
      later(3 + FRandom() % 5, [peer]() mutable { peer.reset(); });
      break;
    }
    case 5: {  // the media server goes and comes back
      FServer->SetHTTPActive(false);
      later(1 + FRandom() % 5, [this] {
        FServer->SetHTTPActive(true);
        AddReceivers();
      });
      break;
    }
    case 7: {  // a hostile sender; it ends by itself
      FHostile.push_back(
          FTarget->Attack(kHostileScenarios[FRandom() % std::size(kHostileScenarios)]));
      TProcess* attack = FHostile.back().get();
      later(15, [this, attack] {
        std::erase_if(FHostile, [&](const auto& process) { return process.get() == attack; });
      });
      break;
    }
  }
}

// One component destroyed and made anew.
void TSoak::Churn() {
  ++FCreated;
  switch (FRandom() % 4) {
    case 0:
    case 1: {  // a camera with its view; its recorder and sender let go of it first
      const int index = static_cast<int>(FRandom() % kCameras);
      // Not one that a fault has sent elsewhere for a while.
      if (FCameras[index]->Camera.URL() != PeerUrl(index)) break;
      FDeadFrames += FCameras[index]->Frames;
      FCameras[index] = std::make_unique<TShownCamera>(PeerUrl(index), index >= kCameras / 2);
      for (int i = 0; i < kRecorders; ++i) {
        if (FRecorded[i] == index) CycleRecorder(i);
      }
      if (index == 0) FSender->SetVideoSource(&FCameras[0]->Camera);
      break;
    }
    case 2: {
      const int index = static_cast<int>(FRandom() % kReceivers);
      FDeadReceived += FReceivers[index]->Frames;
      FReceivers[index].reset();
      FReceivers[index] = std::make_unique<TReceiverSlot>(index, FServerPort);
      break;
    }
    case 3:
      FSender.reset();
      MakeSender();
      break;
  }
}

void TSoak::Report() {
  const TFigures figures = Measure();
  if (const char* folder = std::getenv("SOAK_MALLOC_INFO")) {
    const std::string name =
        std::string(folder) + "/" + std::to_string(FReports.size() + 1) + ".xml";
    if (FILE* file = std::fopen(name.c_str(), "w")) {
      malloc_info(0, file);
      std::fclose(file);
    }
  }
  FReports.push_back(figures);
  long frames = FDeadFrames, received = FDeadReceived;
  int live = 0;
  for (const auto& camera : FCameras) {
    frames += camera->Frames;
    live += std::exchange(camera->Reported, camera->Frames) != camera->Frames;
  }
  for (const auto& receiver : FReceivers) received += receiver->Frames;
  std::printf(
      "| %2zu | %7.1f | %7.1f | %7.1f | %7.1f | %3ld | %4ld | %4ld | %6ld | %5ld | %2d | %3d | %3d "
      "| %2zu |\n",
      FReports.size(), figures.RssKb / 1024.0, figures.HeapKb / 1024.0, figures.ArenaKb / 1024.0,
      figures.ArenaFreeKb / 1024.0, figures.Arenas, figures.Threads, figures.Descriptors,
      frames - FLastFrames, received - FLastReceived, live, FActions, FCreated, FRecordings.size());
  std::fflush(stdout);
  FLastFrames = frames;
  FLastReceived = received;
}

void TSoak::Tick() {
  FHeartbeat =
      std::chrono::duration_cast<std::chrono::milliseconds>(TClock::now().time_since_epoch())
          .count();
  const TClock::time_point now = TClock::now();
  FPhase = "undoing faults";
  std::erase_if(FLater, [&](auto& item) {
    if (item.first > now) return false;
    item.second();
    return true;
  });
  FPhase = "replaying";
  for (const auto& shown : FCameras) {
    if (!shown->Camera.IsVideoPlaying()) shown->Camera.PlayVideoStream();
  }
  if (now >= FNextChaos) {
    FPhase = "chaos";
    Chaos();
    FNextChaos = now + std::chrono::milliseconds(1500 + FRandom() % 3000);
  }
  if (now >= FNextChurn) {
    FPhase = "churn";
    Churn();
    FNextChurn = now + std::chrono::milliseconds(2000 + FRandom() % 4000);
  }
  if (now >= FNextRecorderCycle) {
    FPhase = "recorders";
    CycleRecorder(FNextRecorder);
    FNextRecorder = (FNextRecorder + 1) % kRecorders;
    FNextRecorderCycle = now + 10s;
  }
  if (now >= FNextReport) {
    FPhase = "report";
    Report();
    FNextReport += FReportEvery;
  }
  FPhase = "idle";
  if (now >= FEnd) QApplication::exit(0);
}

void TSoak::Teardown() {
  FPhase = "teardown";
  for (auto& item : FLater) item.second();  // so that every peer is up and serving again
  FLater.clear();
  for (int i = 0; i < kRecorders; ++i) {
    if (FRecorders[i]->Active()) {
      FRecorders[i]->SetActive(false);
      FRecordings.push_back({FRecorders[i]->OutputFileName(), FGotFrame[i].load()});
    }
  }
  FRecorders.clear();
  FSender.reset();
  FReceivers.clear();
  FHostile.clear();
  FTarget.reset();
  FCameras.clear();
  FServer.reset();
  FNoiseServer.reset();
  FRtsp.clear();
  FMjpeg.clear();
}

// A file passes when ffprobe reads it to its end without a word on its standard error, and finds
// pictures in it when the recorder was given some.
bool Passes(const std::string& file, bool hasFrames, std::string& why) {
  try {
    const std::string errors = RunShell(
        "ffprobe -v error -count_frames -show_entries "
        "stream=codec_type,nb_read_frames -of compact '" +
        file + "' 2>&1 >/dev/null");
    const std::string frames = RunShell(
        "ffprobe -v quiet -count_frames -select_streams v:0 "
        "-show_entries stream=nb_read_frames -of csv=p=0 '" +
        file + "'");
    if (!errors.empty()) {
      why = errors.substr(0, 300);
      return false;
    }
    if (hasFrames && (frames.empty() || std::stol(frames) == 0)) {
      why = "no pictures";
      return false;
    }
    return true;
  } catch (const std::exception& error) {
    why = error.what();
    return false;
  }
}

int TSoak::Judge() {
  int failures = 0;
  const auto fail = [&](const std::string& what) {
    std::printf("FAIL: %s\n", what.c_str());
    ++failures;
  };
  if (FReports.size() < 2) fail("too few reports to judge");
  // Flat: no report after the first passes the first by more than the peak margin, and the last is
  // not above the median of those after the first by more than half the margin (a climb that is
  // still going at the end). The resident memory has the wider peak margin: beside what is in use
  // it holds what glibc keeps free for reuse, which even with its mmap threshold fixed settles some
  // 15 to 25 % above the first minute. The heap in use, the figure that tells a leak, moves by some
  // 10 % from minute to minute with what the hostile peers make the library hold for a while.
  struct TMeasure {
    const char* Name;
    long TFigures::*Field;
    double Margin;      // of the first report's figure, but at least Floor
    double PeakMargin;  // likewise
    long Floor;
  };
  const TMeasure measures[] = {{"resident memory (kB)", &TFigures::RssKb, 0.10, 0.30, 16384},
                               {"heap in use (kB)", &TFigures::HeapKb, 0.10, 0.15, 16384},
                               {"threads", &TFigures::Threads, 0.05, 0.05, 8},
                               {"descriptors", &TFigures::Descriptors, 0.05, 0.05, 16}};
  for (const TMeasure& measure : measures) {
    if (FReports.size() < 2) break;
    const long first = FReports[0].*measure.Field;
    const auto marginOf = [&](double share) {
      return std::max(measure.Floor, static_cast<long>(first * share));
    };
    const long margin = marginOf(measure.Margin);
    const long peakMargin = marginOf(measure.PeakMargin);
    std::vector<long> later;
    for (size_t i = 1; i < FReports.size(); ++i) later.push_back(FReports[i].*measure.Field);
    const long highest = *std::ranges::max_element(later);
    std::vector<long> sorted = later;
    std::ranges::sort(sorted);
    const long median = sorted[sorted.size() / 2];
    std::printf(
        "%s: first %ld, highest after %ld, median after %ld, last %ld, margin %ld, peak margin "
        "%ld\n",
        measure.Name, first, highest, median, later.back(), margin, peakMargin);
    if (highest > first + peakMargin)
      fail(std::string(measure.Name) + " climbed after the first report");
    if (later.size() >= 4 && later.back() > median + margin / 2) {
      fail(std::string(measure.Name) + " ends above its median");
    }
  }

  int passed = 0, empty = 0;
  for (const auto& [file, hasFrames] : FRecordings) {
    --FHeartbeat;  // a long run judges hundreds of files: each is progress, not a hang
    std::string why;
    empty += !hasFrames;  // its camera was down, stalled or babbling the whole time
    if (!FileExists(file)) {
      fail(file + " is missing");
    } else if (Passes(file, hasFrames, why)) {
      passed += hasFrames;
    } else {
      fail(file + " fails ffprobe: " + why);
    }
  }
  std::printf(
      "recordings: %zu finished, %d with pictures pass ffprobe, %d got no picture and are "
      "read without error\n",
      FRecordings.size(), passed, empty);
  if (passed == 0 && !IsRecordingLeftOut()) fail("no recording to judge");
  return failures;
}

int TSoak::Run(QApplication& app) {
  // The watchdog: a main thread that stops ticking is a hang, and ends the run with its phase.
  std::atomic<bool> done = false;
  std::jthread watchdog([&] {
    int64_t last = FHeartbeat;
    TClock::time_point seen = TClock::now();
    while (!done) {
      std::this_thread::sleep_for(1s);
      if (FHeartbeat != last || FHeartbeat == 0) {
        last = FHeartbeat;
        seen = TClock::now();
      } else if (TClock::now() - seen > kStallLimit) {
        std::printf("FAIL: the main thread hangs, in %s\n", FPhase.load());
        std::fflush(stdout);
        std::abort();
      }
    }
  });
  std::printf(
      "| minute | RSS MB | heap MB | arenas MB | free in arenas MB | arenas | threads | fds "
      "| camera frames | received | cameras with frames | faults | remade | recordings |\n"
      "|---|---|---|---|---|---|---|---|---|---|---|---|---|---|\n");
  Setup();
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [this] { Tick(); });
  timer.start(250);
  app.exec();
  timer.stop();
  // Teardown is watched too, with its own heartbeat.
  FHeartbeat = -1;
  Teardown();
  FPhase = "judging";
  const int failures = Judge();
  done = true;
  return failures;
}

}  // namespace

int main(int argc, char** argv) {
  // As the docs tell every host that runs for long; SOAK_GLIBC_OWN leaves glibc's own rules, and
  // GLIBC_TUNABLES, when set, is left to choose.
  if (!std::getenv("SOAK_GLIBC_OWN") && !std::getenv("GLIBC_TUNABLES"))
    mallopt(M_MMAP_THRESHOLD, 128 << 10);
  IsolateEnvironment();
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const int seconds = argc > 1 ? std::stoi(argv[1]) : 600;
  const int reportSeconds = argc > 2 ? std::stoi(argv[2]) : 60;
  const TFigures atStart = Measure();
  int failures = 0;
  {
    const TPackage package;
    failures = TSoak(seconds, reportSeconds).Run(app);
  }
  failures += CountLeftovers(atStart);
  std::printf(failures ? "soak FAILED\n" : "soak passed\n");
  return failures ? 1 : 0;
}
