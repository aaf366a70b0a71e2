// A hostile peer opens more silent connections than a listener serves, on the receiver's port and
// on a pulling sender's: the listener refuses the surplus at once, closes the silent ones after
// their time-out, and serves a client that behaves all the while.
#include "tests/streaming/Rig.h"

namespace vidpack::test {
namespace {

// The connections that a listener serves at once, as its page says.
constexpr int kServed = 1024;

const std::string kFlood = "listener_peers.flood";

struct TListenerCase {
  const char* Name;
  const char* Kind;  // how the client that behaves talks to it
};

class ListenerLimit : public testing::TestWithParam<TListenerCase> {};

TEST_P(ListenerLimit, RefusesTheSurplusAndClosesSilentConnectionsWhileServingOthers) {
  if (RaiseDescriptorLimit() < 2 * kServed + 200) GTEST_SKIP() << "too few descriptors";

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
