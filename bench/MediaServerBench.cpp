// What a relay costs when one sender's video goes to a group of polling clients on loopback.
#include <vidpack/foundation/MZVWire.h>
#include <vidpack/streaming/internal/MZVPullProtocol.h>
#include <vidpack/vidpack.h>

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

constexpr int kFrames = 150;
constexpr std::chrono::milliseconds kFrameInterval(40);
constexpr std::chrono::milliseconds kIdlePoll(100);  // as a receiver polls
const TGUID kGroup = StringToGUIDA("{12345678-1234-1234-1234-123456789ABC}");

double ResidentMegabytes() {
  const std::string status = test::ReadFile("/proc/self/status");
  return std::stod(status.substr(status.find("VmRSS:") + 6)) / 1000;
}

TBytes Packet(uint16_t type, TByteView payload, const TGUID& from, const TGUID& group,
              const TZVInfo& info = {}) {
  TBytes bytes(kLongestMediaHeader);
  bytes.resize(FillHeader(
      bytes,
      {.DataType = type, .Length = std::ssize(payload), .GUIDFrom = from, .GUIDGroup = group},
      info));
  bytes.insert(bytes.end(), payload.begin(), payload.end());
  return bytes;
}

TBytes Frame() {
  TZVMBitmap picture(640, 480);
  uint32_t seed = 1;
  int i = 0;
  for (uint32_t& pixel : picture.Data()) {
    const uint32_t grain = (seed = seed * 1664525 + 1013904223) >> 29;
    pixel = ((i % 640 / 3) << 16 | (i / 640 / 2) << 8) + grain * 0x010101;
    ++i;
  }
  TZVImageWrapper coder;
  TMemoryStream jpeg;
  coder.SaveToStream(jpeg, picture, 85);
  TZVInfo info;
  info.VideoInfo.Encoding = zvetJPEG;
  return Packet(kDataVideo, jpeg.Memory(), StringToGUIDA("{AAAAAAAA-AAAA-AAAA-AAAA-AAAAAAAAAAAA}"),
                kGroup, info);
}

std::string_view Text(TByteView bytes) { return AsText(bytes); }

// One member of the group, which polls for video until it is told to stop.
struct TPoller {
  TPoller(int port, int index) : Connection(test::TConnection::To(port)) {
    GUID = CreateGUID();
    TZVCmd join("ZVS_GROUP_JOIN");
    join.AddString("GUIDGroup", GUIDToStringA(kGroup));
    Connection.Send(Text(Packet(kDataCommand, MakeCmdPayload(join), GUID, {})));
    Poll = MakePoll({kDataVideo, false, GUID, static_cast<TZVSessionKey>(index)});
  }

  // False for an empty answer.
  bool Fetch() {
    Connection.Send(Text(Poll));
    const std::string head = Connection.Read(kSessionPackSize);
    if (head.size() < kSessionPackSize) throw std::runtime_error("the server went");
    TByteReader reader(AsBytes(head));
    const TZVSessionPack pack = ReadSessionPack(reader);
    if (pack.MARKER == MARKER_SESSION_NODATA) return false;
    const std::string body = Connection.Read(pack.DataLen + kSessionPackSize);
    Bytes += std::ssize(body);
    for (size_t at = 0; at + kHeaderPackSize <= static_cast<size_t>(pack.DataLen);) {
      TByteReader record(AsBytes(std::string_view(body).substr(at)));
      at += kHeaderPackSize + ReadHeaderPack(record).LenPack;
      ++Frames;
    }
    return true;
  }

  void Run(const std::atomic<bool>& stop) {
    while (!stop) {
      if (!Fetch()) std::this_thread::sleep_for(kIdlePoll);
    }
  }

  test::TConnection Connection;
  TGUID GUID;
  TBytes Poll;
  int Frames = 0;
  int64_t Bytes = 0;
};

struct TRun {
  double CpuPerMegabyte = 0;
  double WorstShare = 1;
  double MemoryGrowth = 0;
};

TRun Relay(int clients) {
  TZVMediaServer server;
  const int port = test::FreePort();
  server.SetHTTPPort(static_cast<uint16_t>(port));
  server.SetHTTPActive(true);
  test::WaitForPort(port);

  std::vector<std::unique_ptr<TPoller>> pollers;
  for (int i = 0; i < clients; ++i) pollers.push_back(std::make_unique<TPoller>(port, i));
  for (const auto& poller : pollers) poller->Fetch();
  std::atomic<bool> stop = false;
  std::vector<std::thread> threads;
  for (const auto& poller : pollers) threads.emplace_back([&, p = poller.get()] { p->Run(stop); });

  const TBytes frame = Frame();
  test::TConnection sender = test::TConnection::To(port);
  const double cpu = CpuSeconds();
  double memoryAtStart = 0;
  const TClock::time_point start = TClock::now();
  for (int i = 1; i <= kFrames; ++i) {
    sender.Send(Text(frame));
    if (i == kFrames / 4) memoryAtStart = ResidentMegabytes();
    std::this_thread::sleep_until(start + i * kFrameInterval);
  }
  std::this_thread::sleep_for(3 * kIdlePoll);
  const double memoryAtEnd = ResidentMegabytes();
  stop = true;
  for (std::thread& thread : threads) thread.join();
  const double used = CpuSeconds() - cpu;

  TRun run;
  int64_t bytes = 0;
  for (const auto& poller : pollers) {
    bytes += poller->Bytes;
    run.WorstShare = std::min(run.WorstShare, poller->Frames / double(kFrames));
  }
  run.CpuPerMegabyte = used * 1e6 / std::max<int64_t>(bytes, 1);
  run.MemoryGrowth = memoryAtEnd - memoryAtStart;
  return run;
}

VIDPACK_COMPARISON(RelayedVideo) {
  const TRun few = Relay(10);
  const TRun many = Relay(100);
  Report(state, {"640x480 JPEG to 100 pollers, worst share of frames against all", "share",
                 many.WorstShare, 1, AtLeast, 0.98});
  Report(state, {"CPU per relayed MB, 100 pollers against 10", "s/MB", many.CpuPerMegabyte,
                 few.CpuPerMegabyte, AtMost, 1.3});
  Report(state, {"Memory growth over the run with 100 pollers, against 5 MB", "MB",
                 std::max(many.MemoryGrowth, 0.0), 5});
}

}  // namespace
