// What the relay costs when one sender's video goes to a group of polling clients on loopback,
// against a plain fan-out: one thread that writes each frame to every client's socket. The
// clients run in a process of their own, so that this process's processor time is the server's.
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vidpack/foundation/MZVWire.h>
#include <vidpack/streaming/internal/MZVPullProtocol.h>
#include <vidpack/vidpack.h>

#include <chrono>
#include <functional>
#include <thread>

#include "bench/Bench.h"
#include "tests/support/Files.h"
#include "tests/support/Network.h"

namespace {

using namespace vidpack;
using namespace vidpack::bench;
using TClock = std::chrono::steady_clock;

// At 40 ms a frame, 150 frames take 6 s.
constexpr int kFrames = 150;
constexpr std::chrono::milliseconds kFrameInterval(40);
constexpr int64_t kIdlePollMs = 100;  // as a receiver polls
const TGUID kGroup = StringToGUIDA("{12345678-1234-1234-1234-123456789ABC}");

double ResidentMegabytes() {
  const std::string status = test::ReadFile("/proc/self/status");
  // The kernel gives the figure in kB after the six characters of "VmRSS:", and stod skips the
  // blanks: 51200 kB gives 51.2.
  return std::stod(status.substr(status.find("VmRSS:") + 6)) / 1000;
}

int64_t NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(TClock::now().time_since_epoch()).count();
}

TBytes Packet(uint16_t type, TByteView payload, const TGUID& from, const TGUID& group,
              const TZVInfo& info = {}) {
  // The header's length is known only once FillHeader has written it, so the buffer starts at the
  // longest one and is cut to the returned length before the payload follows.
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
    // The top three bits of a generator with a fixed seed give a grain of 0 to 7, the same in each
    // run, so every run sends the same picture.
    const uint32_t grain = (seed = seed * 1664525 + 1013904223) >> 29;
    // Multiplying by 0x010101 adds the grain to all three channels. The gradients reach 213 and
    // 239, so the largest sum is 246 and no channel carries into the next.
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

// Each client costs a descriptor on both sides. The limit is raised before the first fork, so the
// clients' process inherits it.
void RaiseDescriptorLimit() {
  rlimit limit{};
  getrlimit(RLIMIT_NOFILE, &limit);
  limit.rlim_cur = limit.rlim_max;
  setrlimit(RLIMIT_NOFILE, &limit);
}

// Works for blocking and non-blocking sockets. A full socket is waited for and tried again without
// limit, while any other failure throws. MSG_NOSIGNAL turns a closed peer into an error instead of
// a signal that would end the process.
void SendAll(int socket, TByteView bytes) {
  while (!bytes.empty()) {
    const ssize_t sent = send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent < 0 && errno == EAGAIN) {
      pollfd wait{.fd = socket, .events = POLLOUT};
      poll(&wait, 1, 1000);
      continue;
    }
    if (sent <= 0) throw std::runtime_error("a client could not send");
    bytes = bytes.subspan(static_cast<size_t>(sent));
  }
}

// What the clients got.
struct TTaken {
  int64_t Bytes = 0;
  int64_t LeastFrames = 0;
};

// One client of the group, as a receiver polls: again at once after data, 100 ms after none.
// Plain clients only read.
struct TClient {
  // The parts of an answer in order: a session pack, then records of a header pack and its
  // payload, then a closing session pack. An answer without data is the first pack alone.
  enum TStage : uint8_t { Answer, Record, End };

  int Socket = -1;
  TBytes Opening;  // the join and the first poll
  TBytes Poll;
  int64_t NextPoll = 0;  // 0: an answer is awaited
  int64_t Frames = 0;
  int64_t Bytes = 0;
  bool HasAnswered = false;
  TStage Stage = Answer;
  TBytes Head;  // of the pack that is being read
  // Left counts the bytes of records still to come, Skip the payload bytes still to be dropped,
  // and DataLen keeps the full length for the tally at the end.
  int64_t Left = 0;
  int64_t Skip = 0;
  int64_t DataLen = 0;

  // True when an answer has ended.
  bool Take(TByteView& bytes, int64_t now) {
    // Takes the stream in whatever pieces recv gives. It returns at the end of one answer, perhaps
    // with bytes left over, so the caller repeats it until it returns false.
    while (!bytes.empty()) {
      if (Skip > 0) {
        const size_t skipped = std::min<size_t>(Skip, bytes.size());
        Skip -= static_cast<int64_t>(skipped);
        bytes = bytes.subspan(skipped);
        continue;
      }
      // The opening and the closing pack have the same size, so only a record needs the other one.
      const size_t need = Stage == Record ? kHeaderPackSize : kSessionPackSize;
      const size_t taken = std::min(need - Head.size(), bytes.size());
      Head.insert(Head.end(), bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(taken));
      bytes = bytes.subspan(taken);
      // A pack cut off by the end of the buffer stays in Head and is completed by the next call.
      if (Head.size() < need) return false;
      TByteReader reader(Head);
      const TStage stage = Stage;
      Head.clear();
      if (stage == Answer) {
        const TZVSessionPack pack = ReadSessionPack(reader);
        if (pack.MARKER == MARKER_SESSION_NODATA) {
          NextPoll = now + kIdlePollMs;
          return true;
        }
        Left = DataLen = pack.DataLen;
        Stage = Left > 0 ? Record : End;
      } else if (stage == Record) {
        Skip = ReadHeaderPack(reader).LenPack;
        // Left reaches 0 as soon as the last header is read, while its payload is still to come.
        // Skip is worked off first, so the closing pack is not looked for inside the payload.
        Left -= static_cast<int64_t>(kHeaderPackSize) + Skip;
        ++Frames;
        Stage = Left > 0 ? Record : End;
      } else {
        // Counts the two session packs as well as the records between them.
        Bytes += DataLen + 2 * static_cast<int64_t>(kSessionPackSize);
        Stage = Answer;
        NextPoll = now;
        return true;
      }
    }
    return false;
  }
};

constexpr int kClientThreads = 4;

// One thread of the clients' process, until `control` closes.
void ServeClients(std::span<TClient> clients, const std::function<int()>& connectTo, int control,
                  std::atomic<size_t>& answered, size_t all, int report) {
  // All the clients of a run are of one kind, so the first one tells which. The span must not be
  // empty.
  const bool polls = !clients.front().Poll.empty();
  const int events = epoll_create1(0);
  // epoll reports a hang-up even with no events asked for. So the closing of `control` wakes each
  // thread, but the byte that starts the sending does not. The index after the last client marks
  // it.
  epoll_event watch{.events = 0, .data = {.u64 = clients.size()}};  // its end only
  epoll_ctl(events, EPOLL_CTL_ADD, control, &watch);
  for (size_t i = 0; i < clients.size(); ++i) {
    clients[i].Socket = connectTo();
    // Sent while the socket still blocks, then switched to non-blocking for the loop. A plain
    // client's Opening is empty and sends nothing.
    SendAll(clients[i].Socket, clients[i].Opening);
    watch = {.events = EPOLLIN, .data = {.u64 = i}};
    fcntl(clients[i].Socket, F_SETFL, O_NONBLOCK);
    epoll_ctl(events, EPOLL_CTL_ADD, clients[i].Socket, &watch);
  }
  std::vector<uint8_t> buffer(1 << 20);
  epoll_event ready[256];
  for (bool isRunning = true; isRunning;) {
    // With polls, waking at least every 5 ms lets idle clients' polls go out soon after they fall
    // due. Plain clients have nothing to send and wait without a limit.
    const int count = epoll_wait(events, ready, 256, polls ? 5 : -1);
    const int64_t now = NowMs();
    for (const epoll_event& event : std::span(ready, std::max(count, 0))) {
      if (event.data.u64 == clients.size()) {
        isRunning = false;
        continue;
      }
      TClient& client = clients[event.data.u64];
      // One read for each event is enough: epoll is level-triggered here and reports the socket
      // again if data is left.
      const ssize_t got = recv(client.Socket, buffer.data(), buffer.size(), 0);
      if (got <= 0) continue;
      if (!polls) {
        client.Bytes += got;
        continue;
      }
      TByteView bytes(buffer.data(), static_cast<size_t>(got));
      while (client.Take(bytes, now)) {
        // Each client counts once, and the shared counter reaches `all` in just one thread, so a
        // single "r" is written.
        if (!std::exchange(client.HasAnswered, true) && ++answered == all) {
          [[maybe_unused]] auto told = write(report, "r", 1);
        }
      }
    }
    if (!polls) continue;
    for (TClient& client : clients) {
      if (client.NextPoll == 0 || client.NextPoll > now) continue;
      // Zero marks the poll as outstanding, so no second one goes out before the answer has ended.
      client.NextPoll = 0;
      SendAll(client.Socket, client.Poll);
    }
  }
  close(events);
}

// The clients' process. With polls it tells `report` once every client has its first answer,
// waits for a byte on `control`, pushes the frames to the group, says so, and tells what the
// clients got once `control` closes. Plain clients count frames of `frameSize` bytes.
[[noreturn]] void RunClients(int port, std::vector<TClient> clients, const TBytes& frame,
                             int control, int report) {
  const bool polls = !clients.front().Poll.empty();
  sockaddr_in address{.sin_family = AF_INET,
                      .sin_port = htons(static_cast<uint16_t>(port)),
                      .sin_addr = {htonl(INADDR_LOOPBACK)}};
  const std::function<int()> connectTo = [&] {
    for (;;) {
      const int link = socket(AF_INET, SOCK_STREAM, 0);
      // Tries again with a new socket every 10 ms until the server accepts, and never gives up.
      if (connect(link, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return link;
      close(link);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  };
  // Each thread connects its clients and serves each from its first answer on, so that no relay
  // ends while the others join.
  std::atomic<size_t> answered = 0;
  // Plain clients have no first answer to wait for, so they report ready at once.
  if (!polls) [[maybe_unused]]
    auto told = write(report, "r", 1);
  std::vector<std::thread> threads;
  // Rounded up: 10 clients on 4 threads make shares of 3, 3, 3 and 1.
  const size_t share = (clients.size() + kClientThreads - 1) / kClientThreads;
  for (size_t from = 0; from < clients.size(); from += share) {
    const std::span<TClient> some =
        std::span(clients).subspan(from, std::min(share, clients.size() - from));
    // `some` is copied because it ends with this turn of the loop. The rest is captured by
    // reference and outlives the threads, which are joined below.
    threads.emplace_back(
        [&, some] { ServeClients(some, connectTo, control, answered, clients.size(), report); });
  }
  if (polls) {
    char go = 0;
    [[maybe_unused]] auto got = read(control, &go, 1);
    const int sender = connectTo();
    const TClock::time_point start = TClock::now();
    for (int i = 1; i <= kFrames; ++i) {
      SendAll(sender, frame);
      // Sleeps until a time counted from the start, so that slow sends do not add up to a drift.
      std::this_thread::sleep_until(start + i * kFrameInterval);
    }
    // Three idle polling intervals, 300 ms, for the clients to fetch the last frames.
    std::this_thread::sleep_for(std::chrono::milliseconds(3 * kIdlePollMs));
    [[maybe_unused]] auto told = write(report, "s", 1);
  }
  for (std::thread& thread : threads) thread.join();
  TTaken taken{0, INT64_MAX};
  for (const TClient& client : clients) {
    taken.Bytes += client.Bytes;
    // Polling clients have counted their records. For plain ones the division drops a frame that
    // came only in part.
    taken.LeastFrames =
        std::min(taken.LeastFrames, polls ? client.Frames : client.Bytes / std::ssize(frame));
  }
  // The struct goes through the pipe as raw bytes, so it has to stay free of pointers and owning
  // members.
  [[maybe_unused]] auto told = write(report, &taken, sizeof taken);
  // Leaves without running destructors or exit handlers for what fork copied from the parent,
  // whose other threads do not exist here.
  _exit(0);
}

// The clients, in a process of their own.
class TClients {
 public:
  // With polls, each client first joins the group and then polls for video.
  TClients(int port, int count, bool polls, const TBytes& frame) {
    // The packets are built before the fork and before the caller starts to measure, so they are
    // not part of the server's cost.
    std::vector<TClient> clients(count);
    for (int i = 0; i < count && polls; ++i) {
      const TGUID guid = CreateGUID();
      TZVCmd join("ZVS_GROUP_JOIN");
      join.AddString("GUIDGroup", GUIDToStringA(kGroup));
      clients[i].Poll = MakePoll({kDataVideo, false, guid, static_cast<TZVSessionKey>(i)});
      TBytes& opening = clients[i].Opening;
      // Joining and the first poll go out as one block, so each client's first answer shows that
      // the server has handled it.
      opening = Packet(kDataCommand, MakeCmdPayload(join), guid, {});
      opening.insert(opening.end(), clients[i].Poll.begin(), clients[i].Poll.end());
    }
    int control[2];
    int report[2];
    if (pipe(control) != 0 || pipe(report) != 0) throw std::runtime_error("no pipe");
    FChild = fork();
    if (FChild == 0) {
      // The child must drop its copy of the writing end, or the parent's close would never show up
      // as a hang-up on `control`.
      close(control[1]);
      close(report[0]);
      RunClients(port, std::move(clients), frame, control[0], report[1]);
    }
    close(control[0]);
    // With this end closed, a read on the report pipe ends if the child dies, and the waits below
    // throw instead of hanging.
    close(report[1]);
    FControl = control[1];
    FReport = report[0];
  }
  ~TClients() {
    // Closing `control` is what ends the child's threads, so it has to come before waitpid. After
    // Stop both members are -1 and the two steps are skipped.
    if (FControl >= 0) close(FControl);
    close(FReport);
    if (FChild > 0) waitpid(FChild, nullptr, 0);
  }

  // Until every client is served, and then until the frames have been sent.
  void Wait() const {
    char ready = 0;
    if (read(FReport, &ready, 1) != 1) throw std::runtime_error("the clients went");
  }
  void Go() const {
    if (write(FControl, "g", 1) != 1) throw std::runtime_error("the clients went");
  }
  TTaken Stop() {
    // The child writes its totals only after `control` closes. The exchange keeps the destructor
    // from closing the descriptor again.
    close(std::exchange(FControl, -1));
    TTaken taken;
    if (read(FReport, &taken, sizeof taken) != sizeof taken) {
      throw std::runtime_error("the clients went");
    }
    waitpid(std::exchange(FChild, -1), nullptr, 0);
    return taken;
  }

 private:
  pid_t FChild = -1;
  int FControl = -1;
  int FReport = -1;
};

struct TRun {
  double CpuPerMegabyte = 0;
  double WorstShare = 1;
  // Set by Relay only; it stays 0 for the fan-out.
  double MemoryGrowth = 0;
};

TRun Result(const TTaken& taken, double cpu) {
  TRun run;
  // Seconds over bytes become ms per MB: 0.3 s for 600 MB gives 0.5. The lower limit of one byte
  // avoids a division by zero.
  run.CpuPerMegabyte = cpu * 1e3 / (static_cast<double>(std::max<int64_t>(taken.Bytes, 1)) / 1e6);
  run.WorstShare = static_cast<double>(taken.LeastFrames) / kFrames;
  return run;
}

TRun Relay(int count, const TBytes& frame) {
  TZVMediaServer server;
  const int port = test::FreePort();
  server.SetHTTPPort(static_cast<uint16_t>(port));
  server.SetHTTPActive(true);
  test::WaitForPort(port);
  TClients clients(port, count, true, frame);
  // The first wait ends when every client has had an answer, the second when the frames have been
  // sent. Connecting and joining are thus left out of the measurement.
  clients.Wait();

  const double cpu = CpuSeconds();
  const double memoryAtStart = ResidentMegabytes();
  clients.Go();
  clients.Wait();
  // Memory and processor time are read before Stop, while the clients are still connected.
  const double memoryAtEnd = ResidentMegabytes();
  const double used = CpuSeconds() - cpu;
  TRun run = Result(clients.Stop(), used);
  run.MemoryGrowth = memoryAtEnd - memoryAtStart;
  return run;
}

// The plain fan-out: one thread, one epoll, each frame written to every socket as it can take it.
TRun FanOut(int count, const TBytes& frame) {
  const int listening = socket(AF_INET, SOCK_STREAM, 0);
  // No port is given, so the system picks a free one, which getsockname reads back for the
  // clients.
  sockaddr_in address{.sin_family = AF_INET, .sin_addr = {htonl(INADDR_LOOPBACK)}};
  socklen_t length = sizeof address;
  bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address);
  listen(listening, 1024);
  getsockname(listening, reinterpret_cast<sockaddr*>(&address), &length);
  TClients clients(ntohs(address.sin_port), count, false, frame);
  struct TSink {
    int Socket = -1;
    // Every frame is the same bytes, so a count and an offset stand in for a queue of buffers.
    int Waiting = 0;  // frames not yet written whole
    size_t At = 0;    // into the first of them
  };
  std::vector<TSink> sinks;
  const int events = epoll_create1(0);
  while (std::ssize(sinks) < count) {
    const int socket = accept(listening, nullptr, nullptr);
    fcntl(socket, F_SETFL, O_NONBLOCK);
    // No events are asked for at first. A socket with room is always writable, and asking for
    // EPOLLOUT would wake the loop without end.
    epoll_event watch{.events = 0, .data = {.u64 = sinks.size()}};
    epoll_ctl(events, EPOLL_CTL_ADD, socket, &watch);
    sinks.push_back({socket});
  }
  clients.Wait();
  const auto write = [&](size_t index) {
    TSink& sink = sinks[index];
    const bool wasBlocked = sink.At > 0 || sink.Waiting > 1;
    while (sink.Waiting > 0) {
      const ssize_t sent = send(sink.Socket, frame.data() + sink.At, frame.size() - sink.At,
                                MSG_NOSIGNAL | MSG_DONTWAIT);
      // A full socket stops the loop, and At keeps the place inside the frame for the next call.
      if (sent <= 0) break;
      sink.At += static_cast<size_t>(sent);
      if (sink.At == frame.size()) sink.At = 0, --sink.Waiting;
    }
    const bool isBlocked = sink.Waiting > 0;
    // epoll is told only when the state has changed, which saves a system call for each frame and
    // client.
    if (isBlocked != wasBlocked) {
      epoll_event watch{.events = isBlocked ? uint32_t{EPOLLOUT} : 0, .data = {.u64 = index}};
      epoll_ctl(events, EPOLL_CTL_MOD, sink.Socket, &watch);
    }
  };
  const double cpu = CpuSeconds();
  const TClock::time_point start = TClock::now();
  epoll_event ready[256];
  // The 300 ms of waiting add 300 / 40 = 7 rounds, so there are 157. The last 7 queue no frames
  // and only drain what is left.
  for (int i = 1; i <= kFrames + 3 * kIdlePollMs / kFrameInterval.count(); ++i) {
    for (size_t index = 0; index < sinks.size() && i <= kFrames; ++index) {
      ++sinks[index].Waiting;
      write(index);
    }
    for (;;) {
      using namespace std::chrono;
      // Uses up the rest of the interval serving sockets that have room again. Less than 1 ms left
      // rounds down to 0 and ends the round.
      const auto left = duration_cast<milliseconds>(start + i * kFrameInterval - TClock::now());
      if (left.count() <= 0) break;
      const int count = epoll_wait(events, ready, 256, static_cast<int>(left.count()));
      for (const epoll_event& event : std::span(ready, std::max(count, 0))) write(event.data.u64);
    }
  }
  const double used = CpuSeconds() - cpu;
  const TRun run = Result(clients.Stop(), used);
  for (const TSink& sink : sinks) close(sink.Socket);
  close(events);
  close(listening);
  return run;
}

VIDPACK_COMPARISON(RelayedVideo) {
  RaiseDescriptorLimit();
  const TBytes frame = Frame();
  struct TSize {
    int Clients;
    TRun Ours;
    TRun Plain;
  };
  // Only Clients is given; the two runs are filled in below. The reports at the end pick 10 and
  // 1000 by position, so the order matters.
  std::vector<TSize> sizes = {{10}, {100}, {1000}, {2000}};
  for (TSize& size : sizes) {
    size.Plain = FanOut(size.Clients, frame);
    size.Ours = Relay(size.Clients, frame);
  }
  for (const TSize& size : sizes) {
    const std::string clients = std::to_string(size.Clients);
    Report(state,
           {"Relay CPU per MB to " + clients + " pollers, against a one-thread epoll fan-out",
            "ms/MB", size.Ours.CpuPerMegabyte, size.Plain.CpuPerMegabyte, AtMost, 1.5});
    Report(state, {"640x480 JPEG to " + clients + " pollers, worst share of frames against all",
                   "share", size.Ours.WorstShare, 1, AtLeast, 0.98});
  }
  Report(state, {"Relay CPU per MB, 1000 pollers against 10", "ms/MB", sizes[2].Ours.CpuPerMegabyte,
                 sizes[0].Ours.CpuPerMegabyte, AtMost, 1.3});
  Report(state, {"Memory growth over the run with 1000 pollers, against 5 MB", "MB",
                 std::max(sizes[2].Ours.MemoryGrowth, 0.0), 5});
}

}  // namespace
