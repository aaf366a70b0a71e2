// A hostile peer opens more silent connections than a listener serves, on the receiver's port and
// on a pulling sender's: the listener refuses the surplus at once, closes the silent ones after
// their time-out, and serves a client that behaves all the while.
#include <sys/resource.h>

#include "tests/streaming/Rig.h"

namespace vidpack::test {
namespace {

// The connections that a listener serves at once, as its page says.
constexpr int kServed = 1024;

const std::string kFlood = R"(
import resource, select
resource.setrlimit(resource.RLIMIT_NOFILE, (resource.getrlimit(resource.RLIMIT_NOFILE)[1],) * 2)
pushes = sys.argv[2] == "push"
good = connect()
got = []
def behave():
    if pushes:
        good.send(KEEP_ALIVE)
    elif (answer := good.poll(b"UDGET")):
        got.append(answer[2].payload)
behave()
good.send(packet(USER, b"before", sender=ALICE)) if pushes else None
flood = []
for count in range(1100):
    flood.append(socket.create_connection(("127.0.0.1", port())))
    if count % 50 == 0:
        behave()  # a slow build may take longer than a time-out over the flood
say("open")
open_ = {link.fileno(): link for link in flood}
poller = select.poll()
for link in flood:
    poller.register(link, select.POLLIN)
def closed(patience):
    for fd, _ in poller.poll(patience * 1000):
        poller.unregister(fd)
        del open_[fd]
deadline = time.time() + 20
while len(open_) > 1024 - 1 and time.time() < deadline:
    closed(0.2)
    behave()
say("refused", 1100 - len(open_))
deadline = time.time() + 60
while open_ and time.time() < deadline:
    closed(0.2)
    behave()
say("silent ones closed", len(open_))
if pushes:
    good.send(packet(USER, b"after", sender=ALICE))
else:
    deadline = time.time() + 20
    while b"after" not in got and time.time() < deadline:
        behave()
        time.sleep(0.05)
    assert b"after" in got, got
say("done")
)";

struct TListenerCase {
  const char* Name;
  const char* Kind;  // how the client that behaves talks to it
};

class ListenerLimit : public testing::TestWithParam<TListenerCase> {};

TEST_P(ListenerLimit, RefusesTheSurplusAndClosesSilentConnectionsWhileServingOthers) {
  rlimit limit{};
  getrlimit(RLIMIT_NOFILE, &limit);
  limit.rlim_cur = limit.rlim_max;
  setrlimit(RLIMIT_NOFILE, &limit);
  if (limit.rlim_cur < 2 * kServed + 200) GTEST_SKIP() << "too few descriptors";

  const bool pushes = std::string_view(GetParam().Kind) == "push";
  TLoggedReceiver log;
  TZVCamSender sender;
  const int port = pushes ? log.Port : FreePort();
  if (pushes) {
    log.Receiver.SetActive(true);
  } else {
    sender.SetGUIDFrom(kAlice);
    sender.SetSenderPort(static_cast<uint16_t>(port));
    sender.SetTCPConnectionType(zvtcpReceiverToSender);
    sender.SetActive(true);
  }
  const TUsage before = Usage();
  TPeer peer(port, kFlood, GetParam().Kind);
  EXPECT_EQ(peer.ReadLine(), "open");

  TUsage most;
  const auto watch = [&](int patienceMs) {
    return PumpForLine(peer, patienceMs, [&] {
      const TUsage now = Usage();
      most.Threads = std::max(most.Threads, now.Threads);
      most.Descriptors = std::max(most.Descriptors, now.Descriptors);
    });
  };
  const std::string refused = watch(30000);
  EXPECT_TRUE(refused.starts_with("refused ")) << refused;
  if (!pushes) sender.SendUserData(StreamOf("after"));
  EXPECT_EQ(watch(70000), "silent ones closed 0");
  EXPECT_EQ(peer.ReadLine(30000), "done");
  EXPECT_EQ(peer.Wait(), 0);

  // For each connection served a thread, its socket and the thread's wake-up, and no more.
  EXPECT_LE(most.Threads, before.Threads + kServed + 8);
  EXPECT_LE(most.Descriptors, before.Descriptors + 2 * kServed + 8);
  EXPECT_TRUE(PumpUntil([&] { return Usage().Threads <= before.Threads + 2; }))
      << Usage().Threads << " threads, " << before.Threads << " before";
  if (pushes) {
    EXPECT_TRUE(log.WaitFor("data A>00 after"));
    EXPECT_EQ(log.Lines("data"), "data A>00 before; data A>00 after");
  }
}

INSTANTIATE_TEST_SUITE_P(Listeners, ListenerLimit,
                         testing::Values(TListenerCase{"Receiver", "push"},
                                         TListenerCase{"PullingSender", "poll"}),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace vidpack::test
