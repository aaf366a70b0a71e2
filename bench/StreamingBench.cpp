// What the road from a sender to a receiver adds, over TCP and UDP on loopback.
#include <vidpack/vidpack.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <mutex>
#include <optional>
#include <thread>

#include "bench/Bench.h"
#include "tests/support/Files.h"
#include "tests/support/Network.h"
#include "tests/support/Wait.h"

namespace {

using namespace vidpack;
using namespace vidpack::bench;
using TClock = std::chrono::steady_clock;

constexpr int kFrames = 200;
constexpr std::chrono::milliseconds kFrameInterval(40);
constexpr int kQuality = 90;
constexpr int64_t kFileSize = 500'000'000;
constexpr int kWriteSize = 65536;

double MillisecondsSince(TClock::time_point start) {
  return std::chrono::duration<double, std::milli>(TClock::now() - start).count();
}

double Median(std::vector<double> values) {
  std::ranges::sort(values);
  return values.at(values.size() / 2);
}

double PeakMegabytes() {
  const std::string status = test::ReadFile("/proc/self/status");
  return std::stod(status.substr(status.find("VmHWM:") + 6)) / 1000;
}

// A gradient with some grain, which codes to about the size of a camera's picture.
TZVMBitmap Picture(int width = 1280, int height = 720) {
  TZVMBitmap frame(width, height);
  uint32_t seed = 1;
  int i = 0;
  for (uint32_t& pixel : frame.Data()) {
    const uint32_t grain = (seed = seed * 1664525 + 1013904223) >> 29;
    pixel = ((i % width * 1280 / width / 6) << 16 | (i / width * 720 / height / 3) << 8) +
            grain * 0x010101;
    ++i;
  }
  return frame;
}

// Calls `work` at 25 frames a second, and gives the processor's milliseconds for one call.
double Paced(const std::function<void()>& work) {
  const double cpu = CpuSeconds();
  const TClock::time_point start = TClock::now();
  for (int i = 1; i <= kFrames; ++i) {
    work();
    std::this_thread::sleep_until(start + i * kFrameInterval);
  }
  return (CpuSeconds() - cpu) * 1000 / kFrames;
}

void Join(TZVCamSender& sender, TZVCamReceiver& receiver, TZVProtocol protocol = zvpTCP) {
  receiver.SetProtocol(protocol);
  receiver.SetPort(test::FreePort());
  receiver.SetVideoLatency(0);
  receiver.SetActive(true);
  sender.SetProtocol(protocol);
  sender.SetReceiverHost("127.0.0.1");
  sender.SetReceiverPort(receiver.Port());
  sender.SetActive(true);
}

double PlainCopyMilliseconds(const std::string& fileName) {
  const uint16_t port = test::FreePort();
  TZVSocket listener = ZVMSocket(skTCP);
  ZVMBind(listener, {0, port});
  ZVMListen(listener, 1);
  const TClock::time_point start = TClock::now();
  const std::jthread writer([&] {
    TZVSocket socket = ZVMSocket(skTCP);
    ZVMConnect(socket, {LookupName("127.0.0.1"), port});
    TFileStream file(fileName, fmOpenRead);
    TBytes buffer(kWriteSize);
    while (const size_t count = file.Read(buffer)) ZVMSend(socket, TByteView(buffer).first(count));
    ZVMCloseSocket(socket);
  });
  TZVSocket socket = ZVMAccept(listener);
  for (TBytes buffer(10 * kWriteSize); ZVMRecv(socket, buffer) > 0;) continue;
  ZVMCloseSocket(socket);
  ZVMCloseSocket(listener);
  return MillisecondsSince(start);
}

}  // namespace

VIDPACK_COMPARISON(StreamedFile) {
  const test::TTempDir folder;
  const std::string fileName = folder.File("large");
  TFileStream(fileName, fmCreate).SetSize(kFileSize);
  PlainCopyMilliseconds(fileName);  // fills the page cache
  const double plain = PlainCopyMilliseconds(fileName);

  bool isReceived = false;
  TZVCamReceiver receiver;
  TZVCamSender sender;
  receiver.OnReceiveFileData = [](auto&&...) {};
  receiver.OnReceivedFile = [&](auto&&...) { isReceived = true; };
  Join(sender, receiver);
  sender.SetBufferSize(kWriteSize);
  const TClock::time_point start = TClock::now();
  sender.SendFile(fileName);
  Assert(test::PumpUntil([&] { return isReceived; }));
  Report(state,
         {"500 MB file, against a plain socket copy", "MB/s",
          kFileSize / 1000 / MillisecondsSince(start), kFileSize / 1000 / plain, AtLeast, 0.25});
  Report(state, {"500 MB file, peak memory against 150 MB", "MB", PeakMegabytes(), 150});
}

double ThreadCpuMilliseconds() {
  timespec time{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
  return static_cast<double>(time.tv_sec) * 1000 + static_cast<double>(time.tv_nsec) / 1e6;
}

// Coding and decoding one frame alone at every `every`th tick of a camera's pace, in processor
// milliseconds a coded frame. Each coding's time, and its processor time alone, go to the lists.
double CodingCpu(const TZVMBitmap& frame, std::vector<double>& codingTimes, int every = 1,
                 std::vector<double>* codingCpus = nullptr) {
  TZVImageWrapper coder;
  int tick = 0;
  const double cpu = Paced([&] {
    if (tick++ % every != 0) return;
    const TClock::time_point start = TClock::now();
    const double startCpu = ThreadCpuMilliseconds();
    TMemoryStream jpeg;
    coder.SaveToStream(jpeg, frame, kQuality);
    coder.LoadFromMemory(jpeg.Memory());
    if (codingCpus) codingCpus->push_back(ThreadCpuMilliseconds() - startCpu);
    codingTimes.push_back(MillisecondsSince(start));
  });
  return every * cpu;
}

VIDPACK_COMPARISON(StreamedVideo) {
  const TZVMBitmap frame = Picture();
  std::vector<double> codingTimes;
  const double codingCpu = CodingCpu(frame, codingTimes);

  std::atomic<TClock::time_point> sent;
  std::vector<double> delays;
  TZVCamReceiver receiver;
  TZVCamSender sender;
  receiver.OnGetImage = [&](auto&&...) { delays.push_back(MillisecondsSince(sent)); };
  Join(sender, receiver);
  const TClock::time_point start = TClock::now();
  const double cpu = Paced([&] {
    sent = TClock::now();
    TZVMBitmap handed = frame;  // shares the pixels
    sender.SenderGetImage(nullptr, handed, {}, 0);
  });
  const double seconds = MillisecondsSince(start) / 1000;
  receiver.SetActive(false);
  Report(state, {"720p JPEG, frames received against 25 a second", "fps", delays.size() / seconds,
                 25, AtLeast, 0.98});
  Report(state, {"720p JPEG, CPU against coding alone", "ms", cpu, codingCpu, AtMost, 1.3});
  Report(state, {"720p JPEG, CPU a delivered frame against coding alone", "ms",
                 cpu * kFrames / std::max<size_t>(delays.size(), 1), codingCpu, AtMost, 1.3});
  Report(state, {"720p JPEG, median delay against coding plus 5 ms", "ms", Median(delays),
                 Median(codingTimes) + 5});
}

// The same road as plain as it goes: the main thread leaves each frame for a sending thread,
// which codes the newest when it is free and sends it in datagrams of the sender's size, the
// sender's pause after each; a receiving thread gathers them and decodes each whole frame. Gives
// the processor's milliseconds a delivered frame, and the count of frames delivered.
std::pair<double, int> PlainPacedUdpCpu(const TZVMBitmap& frame) {
  constexpr size_t kDatagram = 8192;
  constexpr size_t kChunkHeader = 8;  // the offset of the chunk, and the frame's size
  constexpr std::chrono::milliseconds kPause(40);
  const uint32_t loopback = LookupName("127.0.0.1");
  TZVSocket in = ZVMSocket(skUDP);
  TZVSocket out = ZVMSocket(skUDP);
  ZVMBind(in, {loopback, 0});
  const TSocketAddress to = LocalAddress(in);

  std::atomic<int> received = 0;
  std::jthread receiving([&] {
    TZVImageWrapper decoder;
    TBytes datagram(kDatagram);
    TBytes jpeg;
    for (;;) {
      const int count = ZVMRecv(in, datagram);
      if (count < static_cast<int>(kChunkHeader)) return;  // shut down
      TByteReader header(TByteView(datagram).first(kChunkHeader));
      const size_t offset = header.Read<uint32_t>();
      jpeg.resize(header.Read<uint32_t>());
      // Every datagram has the full size, as the sender's do.
      const size_t chunk = std::min(count - kChunkHeader, jpeg.size() - offset);
      std::ranges::copy(TByteView(datagram).subspan(kChunkHeader, chunk), jpeg.begin() + offset);
      if (offset + chunk < jpeg.size()) continue;
      decoder.LoadFromMemory(jpeg);
      ++received;
    }
  });

  std::mutex mutex;
  std::condition_variable handed;
  std::optional<TZVMBitmap> newest;
  bool isDone = false;
  std::jthread sending([&] {
    TZVImageWrapper coder;
    TBytes datagram(kDatagram);
    for (;;) {
      std::unique_lock lock(mutex);
      handed.wait(lock, [&] { return newest || isDone; });
      if (isDone) return;
      const TZVMBitmap picture = *std::exchange(newest, std::nullopt);
      lock.unlock();
      TMemoryStream jpeg;
      coder.SaveToStream(jpeg, picture, kQuality);
      const TByteView bytes = jpeg.Memory();
      for (size_t offset = 0; offset < bytes.size(); offset += kDatagram - kChunkHeader) {
        const size_t count = std::min(kDatagram - kChunkHeader, bytes.size() - offset);
        TByteWriter(datagram, 0)
            .Write<uint32_t>(static_cast<uint32_t>(offset))
            .Write<uint32_t>(static_cast<uint32_t>(bytes.size()))
            .WriteBytes(bytes.subspan(offset, count));
        ZVMSendTo(out, datagram, sfNone, to);
        std::this_thread::sleep_for(kPause);
      }
    }
  });

  const double cpu = Paced([&] {
    const std::scoped_lock lock(mutex);
    newest = frame;  // shares the pixels
    handed.notify_one();
  });
  {
    const std::scoped_lock lock(mutex);
    isDone = true;
    handed.notify_one();
  }
  sending.join();
  ZVMShutdownSocket(in);
  receiving.join();
  ZVMCloseSocket(in);
  ZVMCloseSocket(out);
  return {cpu * kFrames / std::max(received.load(), 1), received};
}

// At UDP's default pacing few frames get through: what the others cost, against the coding alone
// and against the same paced road built plainly.
VIDPACK_COMPARISON(StreamedVideoOverUDP) {
  const TZVMBitmap frame = Picture();
  std::vector<double> codingTimes;
  std::vector<double> codingCpus;
  const double codingCpu = CodingCpu(frame, codingTimes, 1, &codingCpus);

  std::atomic<int> received = 0;
  std::atomic<int> coded = 0;
  TZVCamReceiver receiver;
  TZVCamSender sender;
  receiver.OnGetImage = [&](auto&&...) { ++received; };
  sender.OnEncodeVideo = [&](auto&&...) { ++coded; };
  Join(sender, receiver, zvpUDP);
  const double idleCpu = Paced([] {});  // what the joined pair costs without frames
  const double cpu = Paced([&] {
    TZVMBitmap handed = frame;  // shares the pixels
    sender.SenderGetImage(nullptr, handed, {}, 0);
  });
  // Neither goes on working while the references below are measured.
  sender.SetActive(false);
  receiver.SetActive(false);
  const int delivered = std::max(received.load(), 1);
  Report(state, {"720p JPEG over UDP, frames received against 200 sent", "frames",
                 static_cast<double>(received), kFrames});
  Report(state, {"720p JPEG over UDP, frames coded against frames received", "frames",
                 static_cast<double>(coded), static_cast<double>(received), AtMost, 1.1});
  Report(state, {"720p JPEG over UDP, CPU a delivered frame against coding alone", "ms",
                 cpu * kFrames / delivered, codingCpu, AtMost, 1.3});
  Report(state, {"720p JPEG over UDP, the same less the idle pair's, against coding alone", "ms",
                 (cpu - idleCpu) * kFrames / delivered, codingCpu, AtMost, 1.3});

  // Coded as seldom as frames get through, on a thread that has slept meanwhile: the median
  // processor time of one coding, which leaves out the pacing loop's own.
  std::vector<double> seldomTimes;
  std::vector<double> seldomCpus;
  CodingCpu(frame, seldomTimes, kFrames / delivered, &seldomCpus);
  Report(state, {"720p JPEG, one coding at the pace that UDP delivers, against at 25 a second",
                 "ms", Median(seldomCpus), Median(codingCpus), AtMost, 1.1});

  const auto [plainCpu, plainReceived] = PlainPacedUdpCpu(frame);
  Report(state, {"720p JPEG over UDP, a plain paced road's CPU a delivered frame against coding",
                 "ms", plainCpu, codingCpu, AtMost, 1.3});
  Report(state, {"720p JPEG over UDP, frames received against the plain road's", "frames",
                 static_cast<double>(received), static_cast<double>(plainReceived), AtLeast, 0.9});
  Report(state, {"720p JPEG over UDP, CPU a delivered frame against the plain road's", "ms",
                 cpu * kFrames / delivered, plainCpu, AtMost, 1.3});
}

// A receiver that pulls a 640x480 sender from the relay media server, which hands it several
// frames at a poll. The references: one decode for each frame shown; a second of decoded frames,
// which is what a schedule of decoded frames holds at the default latency; and the latency itself.
void StreamedThroughRelay(benchmark::State& state, int latency) {
  // Each frame carries its number, modulo 50, as the grey of a square that JPEG keeps.
  constexpr int kMarks = 50;
  const auto markOf = [](const TZVMBitmap& image) {
    return static_cast<int>(image.ScanLine(8)[8] & 0xFF) / 5;
  };
  const TZVMBitmap picture = Picture(640, 480);
  const std::string label =
      "640x480 JPEG through the relay, VideoLatency " + std::to_string(latency) + " ms, ";
  const test::TTempDir folder;
  TZVMediaServer server;
  server.SetHTTPPort(test::FreePort());
  server.SetUDPPort(test::FreePort());
  server.SetTempFolder(folder.Path());
  server.SetHTTPActive(true);

  std::vector<TClock::time_point> sent(kFrames);
  std::atomic<int> sentCount = 0;
  std::atomic<int> decoded = 0;
  int mostHeld = 0;
  std::vector<double> delays;
  TZVCamReceiver receiver;
  receiver.SetGUIDMy("{BBBBBBBB-BBBB-BBBB-BBBB-BBBBBBBBBBBB}");
  receiver.SetVideoLatency(static_cast<uint16_t>(latency));
  receiver.SetTCPConnectionType(zvtcpReceiverToSender);
  receiver.SetReceiveMediaTypes({zvmtVideo});
  TZVSenderItemEx& entry = receiver.Senders().Add();
  entry.SetSenderHost("127.0.0.1");
  entry.SetSenderPort(server.HTTPPort());
  receiver.OnDecodeVideo = [&](auto&&...) { ++decoded; };
  receiver.OnGetImage = [&](TObject*, TZVMBitmap& image, auto&&...) {
    mostHeld = std::max<int>(mostHeld, decoded - static_cast<int>(delays.size()));
    // The newest frame sent with that mark: a frame is never 50 frames late here.
    int number = sentCount - 1;
    while (number >= 0 && number % kMarks != markOf(image)) --number;
    if (number >= 0) delays.push_back(MillisecondsSince(sent[number]));
  };
  receiver.SetActive(true);
  Assert(test::PumpUntil([&] { return receiver.GetOpenChannelCount() == 1; }));

  TZVCamSender sender;
  sender.SetProtocol(zvpTCP);
  sender.SetReceiverHost("127.0.0.1");
  sender.SetReceiverPort(server.HTTPPort());
  sender.SetGUIDFrom("{AAAAAAAA-AAAA-AAAA-AAAA-AAAAAAAAAAAA}");
  sender.SetActive(true);
  sender.SendCmd(TZVCmd("ZVS_ADD_SENDER_USER").AddString("GUIDUser", receiver.GUIDMy()));
  sender.WaitForSendCmd();
  for (int i = 0; i < kFrames; ++i) {
    TZVMBitmap frame = picture;
    frame.FillRect(Bounds(0, 0, 16, 16), static_cast<TColor>((i % kMarks * 5 + 2) * 0x010101));
    sent[i] = TClock::now();
    ++sentCount;
    sender.SenderGetImage(nullptr, frame, {}, 0);
    test::PumpFor(static_cast<int>(kFrameInterval.count()));
  }
  test::PumpFor(latency + 500);
  receiver.SetActive(false);
  const double shown = std::max<double>(static_cast<double>(delays.size()), 1);
  const double frameMegabytes = picture.GetSize() / 1e6;
  Report(state, {label + "frames shown against 200 sent", "frames", shown, kFrames});
  Report(state,
         {label + "decodes a shown frame against one", "decodes", decoded / shown, 1, AtMost, 1.0});
  Report(state, {label + "decoded frames held at most, against a second of them", "MB",
                 mostHeld * frameMegabytes, 25 * frameMegabytes, AtMost, 0.1});
  Report(state, {label + "median delay against the latency plus 50 ms", "ms", Median(delays),
                 latency + 50.0, AtMost, 1.0});
}

VIDPACK_COMPARISON(StreamedThroughRelay) {
  StreamedThroughRelay(state, 0);
  StreamedThroughRelay(state, 1000);
}
