// The camera's own MJPEG reader beside the least that a program can do to show the same stream:
// read the socket and decode each picture with libjpeg-turbo at its default settings. Both take a
// 720p stream at 25 pictures a second from a server in this process, on loopback. The server's own
// processor time is left out of both.
#include <arpa/inet.h>
// clang-format off
#include <cstdio>
#include <jpeglib.h>
// clang-format on
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vidpack/camera/MZVCamera.h>
#include <vidpack/engines/Mzvffmpeg.h>
#include <vidpack/imaging/MZVImg.h>

#include <fstream>
#include <mutex>
#include <thread>

#include "bench/Bench.h"
#include "tests/support/Network.h"
#include "tests/support/Wait.h"

namespace vidpack::bench {
namespace {

using namespace std::chrono_literals;

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kVariants = 32;  // told apart by the grey of a block at the top left
constexpr int kBlock = 32;
constexpr int kWarmUpMs = 1500;
constexpr int kMeasureMs = 6000;
constexpr int kCameras = 16;

int64_t Nanoseconds(clockid_t clock) {
  timespec time{};
  clock_gettime(clock, &time);
  return time.tv_sec * 1'000'000'000LL + time.tv_nsec;
}

int64_t Now() { return Nanoseconds(CLOCK_MONOTONIC); }

int64_t ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  int64_t pages = 0;
  statm >> pages >> pages;
  return pages * sysconf(_SC_PAGESIZE);
}

int NumberOf(int grey) { return (grey + 4) / 8 % kVariants; }

// Textured, so that it codes to about the size of a real scene.
std::string MakePart(int number) {
  TZVMBitmap picture(kWidth, kHeight);
  uint32_t noise = 12345;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; uint32_t & pixel : picture.ScanLine(y)) {
      noise = noise * 1664525 + 1013904223;
      const uint32_t grey = (x / 4 + y / 3 + (noise >> 27)) & 0xFF;
      pixel = 0xFF000000 | grey << 16 | ((grey + x / 8) & 0xFF) << 8 | ((grey + y / 8) & 0xFF);
      if (x++ < kBlock && y < kBlock) pixel = 0xFF000000 | 0x010101U * (number * 8);
    }
  }
  TMemoryStream jpeg;
  TZVImageWrapper().SaveToStream(jpeg, picture, 75);
  const std::string bytes(AsText(jpeg.Memory()));
  return "--frame\r\nContent-Type: image/jpeg\r\nContent-Length: " + std::to_string(bytes.size()) +
         "\r\n\r\n" + bytes + "\r\n";
}

const std::vector<std::string>& Parts() {
  static const std::vector<std::string> parts = [] {
    std::vector<std::string> made;
    for (int number = 0; number < kVariants; ++number) made.push_back(MakePart(number));
    return made;
  }();
  return parts;
}

// Sends the pictures at 25 a second to every client, and notes when each picture of the first
// stream had gone to the socket.
class TStreamServer {
 public:
  TStreamServer() : FServer([this](test::TConnection& client) { Serve(client); }) {}

  int Port() const { return FServer.Port(); }
  std::string URL() const { return FServer.URL("/video"); }
  int64_t CpuNs() const { return FCpuNs; }
  std::vector<int64_t> SentAt() {
    const std::lock_guard lock(FMutex);
    return FSentAt;
  }

 private:
  void Serve(test::TConnection& client) {
    if (client.ReadHead().empty()) return;
    const bool isFirst = FStreams++ == 0;
    int64_t cpu = Nanoseconds(CLOCK_THREAD_CPUTIME_ID);
    client.Send(
        "HTTP/1.1 200 OK\r\nContent-Type: multipart/x-mixed-replace; boundary=frame\r\n\r\n");
    auto due = std::chrono::steady_clock::now();
    for (size_t sent = 0; client.Send(Parts()[sent % kVariants]); ++sent) {
      const int64_t at = Now();
      if (isFirst) {
        const std::lock_guard lock(FMutex);
        FSentAt.push_back(at);
      }
      const int64_t cpuNow = Nanoseconds(CLOCK_THREAD_CPUTIME_ID);
      FCpuNs += cpuNow - std::exchange(cpu, cpuNow);
      std::this_thread::sleep_until(due += 40ms);
    }
  }

  std::atomic<int64_t> FCpuNs = 0;
  std::atomic<int> FStreams = 0;
  std::mutex FMutex;
  std::vector<int64_t> FSentAt;
  test::TScriptedServer FServer;  // last, so that it stops first
};

// The frames that a receiver has handed out, with the time and the number of each.
struct TArrivals {
  void Add(int grey) {
    const int64_t at = Now();
    const std::lock_guard lock(Mutex);
    Times.emplace_back(at, NumberOf(grey));
  }
  size_t Count() {
    const std::lock_guard lock(Mutex);
    return Times.size();
  }

  std::mutex Mutex;
  std::vector<std::pair<int64_t, int>> Times;
};

// Median milliseconds from the moment the last byte of a picture had gone to its hand-out.
double MedianDelayMs(const std::vector<int64_t>& sentAt, TArrivals& arrivals) {
  std::vector<int64_t> delays;
  const std::lock_guard lock(arrivals.Mutex);
  for (const auto& [at, number] : arrivals.Times) {
    const auto after = std::ranges::upper_bound(sentAt, at);
    for (auto sent = after; sent != sentAt.begin() && after - sent < kVariants;) {
      if ((--sent - sentAt.begin()) % kVariants != number) continue;
      delays.push_back(at - *sent);
      break;
    }
  }
  if (delays.empty()) return 0;
  std::ranges::nth_element(delays, delays.begin() + delays.size() / 2);
  return delays[delays.size() / 2] / 1e6;
}

struct TWindow {
  double Frames = 0;
  double CpuNs = 0;
  int64_t Resident = 0;
};

// Frames handed out and processor time taken while the streams run steadily.
TWindow Measure(const std::vector<std::unique_ptr<TStreamServer>>& servers,
                const std::function<size_t()>& frames, const std::function<void(int)>& wait) {
  const auto cpu = [&] {
    int64_t total = Nanoseconds(CLOCK_PROCESS_CPUTIME_ID);
    for (const auto& server : servers) total -= server->CpuNs();
    return total;
  };
  wait(kWarmUpMs);
  const size_t first = frames();
  const int64_t start = cpu();
  wait(kMeasureMs);
  return {static_cast<double>(frames() - first), static_cast<double>(cpu() - start),
          ResidentBytes()};
}

std::vector<std::unique_ptr<TStreamServer>> MakeServers(int count) {
  std::vector<std::unique_ptr<TStreamServer>> servers;
  while (std::ssize(servers) < count) servers.push_back(std::make_unique<TStreamServer>());
  return servers;
}

void Pump(int milliseconds) { test::PumpFor(milliseconds); }
void Sleep(int milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

struct TCameraProbe {
  explicit TCameraProbe(const std::string& url, bool ffmpeg = false) {
    Camera.SetURL(url);
    Camera.FFMpegProperty().SetUseFFMpeg(ffmpeg);
    Camera.OnGetImage = [this](TObject*, TZVMBitmap& frame) {
      Arrivals.Add(static_cast<int>(std::as_const(frame).ScanLine(kBlock / 2)[kBlock / 2] & 0xFF));
    };
    Camera.PlayVideoStream();
  }

  TArrivals Arrivals;
  TZVCamera Camera;  // last, so that it stops first
};

// Reads the socket, finds each picture by its markers and decodes it as libjpeg-turbo does by
// default.
class TBareReceiver {
 public:
  explicit TBareReceiver(int port) : FSocket(socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{.sin_family = AF_INET, .sin_port = htons(port)};
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    Assert(connect(FSocket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0);
    const std::string request = "GET /video HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    Assert(send(FSocket, request.data(), request.size(), 0) == std::ssize(request));
    FThread = std::thread([this] { Run(); });
  }
  ~TBareReceiver() {
    shutdown(FSocket, SHUT_RDWR);
    FThread.join();
    close(FSocket);
  }

  TArrivals Arrivals;

 private:
  void Run() {
    std::vector<uint8_t> block(1 << 20);
    std::vector<uint8_t> stream;
    std::vector<uint8_t> pixels(size_t{kWidth} * kHeight * 3);
    size_t scanned = 0;
    size_t start = SIZE_MAX;
    for (ssize_t count; (count = recv(FSocket, block.data(), block.size(), 0)) > 0;) {
      stream.insert(stream.end(), block.begin(), block.begin() + count);
      while (scanned + 1 < stream.size()) {
        const auto* found = static_cast<const uint8_t*>(
            memchr(stream.data() + scanned, 0xFF, stream.size() - 1 - scanned));
        if (!found) {
          scanned = stream.size() - 1;
          break;
        }
        scanned = found - stream.data();
        const uint8_t code = stream[++scanned];
        if (code == 0xD8) start = scanned - 1;
        if (code != 0xD9 || start == SIZE_MAX) continue;
        Decode({stream.data() + start, scanned + 1 - start}, pixels);
        Arrivals.Add(pixels[(kBlock / 2 * kWidth + kBlock / 2) * 3]);
        stream.erase(stream.begin(), stream.begin() + static_cast<ptrdiff_t>(scanned + 1));
        scanned = 0;
        start = SIZE_MAX;
      }
    }
  }

  static void Decode(std::span<const uint8_t> jpeg, std::vector<uint8_t>& pixels) {
    jpeg_decompress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, jpeg.data(), jpeg.size());
    jpeg_read_header(&info, TRUE);
    jpeg_start_decompress(&info);
    while (info.output_scanline < info.output_height) {
      JSAMPROW row = &pixels[size_t{info.output_scanline} * info.output_width * 3];
      jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
  }

  int FSocket;
  std::thread FThread;
};

VIDPACK_COMPARISON(CameraMjpeg720p) {
  Parts();
  TWindow bare;
  double bareDelay = 0;
  {
    const auto servers = MakeServers(1);
    TBareReceiver receiver(servers[0]->Port());
    bare = Measure(
        servers, [&] { return receiver.Arrivals.Count(); }, Sleep);
    bareDelay = MedianDelayMs(servers[0]->SentAt(), receiver.Arrivals);
  }
  // One camera on its own reader, and on the FFmpeg road, which an http:// camera takes first.
  const auto playOne = [](bool ffmpeg, double& delay) {
    const auto servers = MakeServers(1);
    const int64_t before = ResidentBytes();
    TCameraProbe probe(servers[0]->URL(), ffmpeg);
    TWindow window = Measure(
        servers, [&] { return probe.Arrivals.Count(); }, Pump);
    window.Resident -= before;
    delay = MedianDelayMs(servers[0]->SentAt(), probe.Arrivals);
    return window;
  };
  // FFmpeg's libraries are loaded once for the process, not for each camera.
  static_cast<void>(IsSupportedFFmpeg());
  double delay = 0;
  const TWindow one = playOne(false, delay);
  double ffmpegDelay = 0;
  const TWindow viaFFmpeg = playOne(true, ffmpegDelay);
  // Each from a host of its own, since one host serves only a few streams at once.
  TWindow many;
  int64_t residentBefore = 0;
  {
    const auto servers = MakeServers(kCameras);
    residentBefore = ResidentBytes();
    std::vector<std::unique_ptr<TCameraProbe>> probes;
    for (const auto& server : servers)
      probes.push_back(std::make_unique<TCameraProbe>(server->URL()));
    many = Measure(
        servers,
        [&] {
          size_t frames = 0;
          for (const auto& probe : probes) frames += probe->Arrivals.Count();
          return frames;
        },
        Pump);
  }

  const double seconds = kMeasureMs / 1000.0;
  const auto msPerFrame = [](const TWindow& window) { return window.CpuNs / window.Frames / 1e6; };
  Report(state, {"720p MJPEG at 25/s: frames handed out each second, against those sent", "fps",
                 one.Frames / seconds, 25, AtLeast, 24.5 / 25});
  Report(state, {"Processor time per frame, against socket reads and libjpeg-turbo", "ms",
                 msPerFrame(one), msPerFrame(bare), AtMost, 1.2});
  Report(state, {"Median delay from last byte to OnGetImage, against that loop's + 3 ms", "ms",
                 delay, bareDelay + 3, AtMost, 1});
  Report(state, {"FFmpeg road: frames handed out each second, against those sent", "fps",
                 viaFFmpeg.Frames / seconds, 25, AtLeast, 24.5 / 25});
  Report(state, {"FFmpeg road: processor time per frame, against socket reads and libjpeg-turbo",
                 "ms", msPerFrame(viaFFmpeg), msPerFrame(bare), AtMost, 1.2});
  Report(state, {"FFmpeg road: processor time per frame, against the own reader", "ms",
                 msPerFrame(viaFFmpeg), msPerFrame(one), AtMost, 1.05});
  Report(state, {"FFmpeg road: median delay, against the own reader's + 1 ms", "ms", ffmpegDelay,
                 delay + 1, AtMost, 1});
  Report(state, {"FFmpeg road: memory of one camera, against the own reader's + 2 MB", "MB",
                 static_cast<double>(viaFFmpeg.Resident) / 1e6,
                 static_cast<double>(one.Resident) / 1e6 + 2, AtMost, 1});
  Report(state, {"Processor time per frame with 16 cameras, against one", "ms", msPerFrame(many),
                 msPerFrame(one), AtMost, 1.1});
  Report(state,
         {"Memory of each of 16 playing cameras, against 25 MB", "MB",
          static_cast<double>(many.Resident - residentBefore) / kCameras / 1e6, 25, AtMost, 1});
  Report(state, {"Frames each second of each of 16 cameras, against those sent", "fps",
                 many.Frames / kCameras / seconds, 25, AtLeast, 24.5 / 25});
}

}  // namespace
}  // namespace vidpack::bench
