// What the road from a sender to a receiver adds, over TCP and UDP on loopback.
#include <vidpack/vidpack.h>

#include <algorithm>
#include <chrono>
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

// Coding and decoding one frame alone, paced as a camera, in processor milliseconds a frame.
double CodingCpu(const TZVMBitmap& frame, std::vector<double>& codingTimes) {
  TZVImageWrapper coder;
  return Paced([&] {
    const TClock::time_point start = TClock::now();
    TMemoryStream jpeg;
    coder.SaveToStream(jpeg, frame, kQuality);
    coder.LoadFromMemory(jpeg.Memory());
    codingTimes.push_back(MillisecondsSince(start));
  });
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

// At UDP's default pacing few frames get through: what the others cost.
VIDPACK_COMPARISON(StreamedVideoOverUDP) {
  const TZVMBitmap frame = Picture();
  std::vector<double> codingTimes;
  const double codingCpu = CodingCpu(frame, codingTimes);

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
  receiver.SetActive(false);
  Report(state, {"720p JPEG over UDP, frames received against 200 sent", "frames",
                 static_cast<double>(received), kFrames});
  Report(state, {"720p JPEG over UDP, frames coded against frames received", "frames",
                 static_cast<double>(coded), static_cast<double>(received), AtMost, 1.1});
  Report(state, {"720p JPEG over UDP, CPU a delivered frame against coding alone", "ms",
                 cpu * kFrames / std::max(received.load(), 1), codingCpu, AtMost, 1.3});
  Report(state, {"720p JPEG over UDP, the same less the idle pair's, against coding alone", "ms",
                 (cpu - idleCpu) * kFrames / std::max(received.load(), 1), codingCpu, AtMost, 1.3});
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
