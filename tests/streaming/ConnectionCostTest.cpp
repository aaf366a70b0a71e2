// Hostile peers that send little and try to make a receiver or the relay media server hold much for
// it, beside a well-behaved sender whose frames are counted as they are shown: what they cost stays
// within the bounds that the docs state, goes when they go, and the good frames keep coming.
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>
#include <vidpack/foundation/MZVPixelBuffer.h>
#include <vidpack/foundation/Mzvsocket.h>
#include <vidpack/platform/System.h>
#include <vidpack/streaming/MZVMediaServer.h>
#include <vidpack/streaming/internal/MZVInputRoom.h>
#include <vidpack/streaming/internal/MZVMediaServerCore.h>
#include <csignal>
#include <filesystem>

#include "tests/streaming/Rig.h"
#include "tests/support/ProcessUse.h"

namespace vidpack::test {
namespace {

constexpr int64_t kMegabyte = 1 << 20;

// What the library holds, as a host sees it that keeps glibc from raising its mmap threshold (see
// docs/architecture.md): else each freed block of 10 MB would raise it, and the tops of the
// per-thread heaps would keep what the allocator, not the library, chooses to keep. The pool of
// pixel buffers keeps up to 128 MiB for reuse by anyone.
int64_t HeldBytes() {
  // A sanitizer has an allocator of its own, and ResidentBytes counts what it has handed out.
  static const bool isFixed = kSanitized || mallopt(M_MMAP_THRESHOLD, 128 << 10) == 1;
  EXPECT_TRUE(isFixed);
  ReleasePixelPool();
  return ResidentBytes();
}

// Sets a bound for the test and puts it back after.
template <class TValue>
struct TLowered {
  TLowered(std::atomic<TValue>& bound, TValue value)
      : Bound(bound), Before(bound.exchange(value)) {}
  ~TLowered() { Bound = Before; }
  std::atomic<TValue>& Bound;
  const TValue Before;
};

// Whom the hostile peer attacks: a receiver that senders push to, a sender that receivers pull
// from, or the relay between them.
enum TTarget : uint8_t { kReceiver, kPullingSender, kRelay };

std::string TargetName(const testing::TestParamInfo<TTarget>& info) {
  return std::array{"Receiver", "PullingSender", "Relay"}[info.param];
}

// A sender whose small frames reach a receiver, straight or through a relay, counted as they are
// shown. Hostile peers attack Port: the receiver's, the sender's or the relay's.
class TGoodPair {
 public:
  explicit TGoodPair(TTarget target) {
    const bool viaRelay = target == kRelay;
    Receiver.SetGUIDMy(kBob);
    Receiver.SetVideoLatency(0);
    Receiver.SetReceiveMediaTypes({zvmtVideo});
    Receiver.OnGetImage = [this](TObject*, TZVMBitmap&, int, const TGUID& from, auto&&...) {
      if (from == StringToGUIDA(kAlice)) ++Shown;
    };
    Sender.SetProtocol(zvpTCP);
    Sender.SetReceiverHost("127.0.0.1");
    Sender.SetReceiverPort(static_cast<uint16_t>(Port));
    Sender.SetGUIDFrom(kAlice);
    Sender.SetVideoSource(&FSource);
    if (viaRelay) {
      Server.SetHTTPPort(static_cast<uint16_t>(Port));
      Server.SetUDPPort(static_cast<uint16_t>(FreePort()));
      Server.SetTempFolder(FTemp.Path());
      Server.SetHTTPActive(true);
      Receiver.SetTCPConnectionType(zvtcpReceiverToSender);
      TZVSenderItemEx& entry = Receiver.Senders().Add();
      entry.SetSenderHost("127.0.0.1");
      entry.SetSenderPort(static_cast<uint16_t>(Port));
    } else if (target == kPullingSender) {
      Sender.SetSenderPort(static_cast<uint16_t>(Port));
      Sender.SetTCPConnectionType(zvtcpReceiverToSender);
      Receiver.SetTCPConnectionType(zvtcpReceiverToSender);
      TZVSenderItemEx& entry = Receiver.Senders().Add();
      entry.SetSenderHost("127.0.0.1");
      entry.SetSenderPort(static_cast<uint16_t>(Port));
    } else {
      Receiver.SetProtocol(zvpTCP);
      Receiver.SetPort(static_cast<uint16_t>(Port));
    }
    Receiver.SetActive(true);
    Sender.SetActive(true);
    if (viaRelay) {
      Sender.SendCmd(TZVCmd("ZVS_ADD_SENDER_USER").AddString("GUIDUser", kBob));
      Sender.WaitForSendCmd();
    }
    EXPECT_TRUE(ShowsMore());
  }

  // Feeds frames until some more have been shown.
  [[nodiscard]] bool ShowsMore(int count = 5, int limitMs = kPatienceMs) {
    const int target = Shown + count;
    if (PumpUntil([&] { return Feed(), Shown >= target; }, limitMs)) return true;
    ADD_FAILURE() << "Only " << Shown << " frames shown of " << target;
    return false;
  }
  void Feed() { FSource.Deliver(FFrame); }
  // Where the relay keeps its file buffers.
  std::string Folder() const { return FTemp.Path(); }

  const int Port = FreePort();
  std::atomic<int> Shown = 0;
  TZVMediaServer Server;
  TZVCamReceiver Receiver;
  TZVCamSender Sender;

 private:
  TTempDir FTemp;
  TTestSource FSource;
  const TZVMBitmap FFrame = Scene(64, 48, 10);
};

// Runs a peer of cost_peers.py against the pair, and lets it go when told.
class THostilePeer {
 public:
  THostilePeer(TGoodPair& pair, const std::string& scenario, const std::string& asked = "")
      : FPair(pair), FPeer(pair.Port, "cost_peers." + scenario, FGo + ";" + asked) {}
  ~THostilePeer() { Release(); }

  // Its next line, while the good pair goes on.
  std::string Line(int limitMs = 60000) {
    return PumpForLine(FPeer, limitMs, [&] { FPair.Feed(); });
  }
  void Signal(int signal) const { FPeer.Signal(signal); }
  TProcess& Process() { return FPeer; }
  void Release() {
    if (FIsReleased) return;
    FIsReleased = true;
    WriteFile(FGo, "");
    EXPECT_EQ(Line(), "gone");
    EXPECT_EQ(FPeer.Wait(), 0);
  }

 private:
  TGoodPair& FPair;
  TTempDir FTemp;
  const std::string FGo = FTemp.File("go");
  TPeer FPeer;
  bool FIsReleased = false;
};

class ConnectionCost : public testing::TestWithParam<TTarget> {};

TEST_P(ConnectionCost, BombsAndUnfinishedPacketsHoldNoMoreThanTheInputBudget) {
  constexpr int64_t kBudget = 32 * kMegabyte;
  const TLowered<int64_t> budget(MostInputBytes(), kBudget);
  TGoodPair pair(GetParam());
  // Unfinished packets are held for as long as the test looks, not for a read's time-out.
  pair.Receiver.ConnectionProperties().SetVideoTimeout(120000);
  pair.Server.SenderConnectionProperties().SetVideoTimeout(120000);
  const int64_t before = HeldBytes();
  THostilePeer peer(pair, "bombs");
  // Of 30 unfinished packets of 4 MB, those that would pass the budget are refused.
  const std::string held = peer.Line();
  ASSERT_TRUE(held.starts_with("held; refused ")) << held;
  EXPECT_GE(std::stoi(held.substr(14)), 20) << held;
  EXPECT_LE(InputBytes(), kBudget);
  EXPECT_TRUE(pair.ShowsMore());
  // The bombs have given their room back; what the unfinished packets hold is counted, and the
  // receiver's decode thread keeps at most one payload of a stream that made no frame.
  if (!kSanitized) {
    EXPECT_LT(HeldBytes() - before, kBudget + 24 * kMegabyte)
        << (HeldBytes() - before) / kMegabyte << " MiB more";
  }
  peer.Release();
  EXPECT_TRUE(PumpUntil([&] { return InputBytes() == 0; })) << InputBytes();
  EXPECT_TRUE(pair.ShowsMore());
}

INSTANTIATE_TEST_SUITE_P(Targets, ConnectionCost, testing::Values(kReceiver, kRelay), TargetName);

class SilentSlots : public testing::TestWithParam<TTarget> {};

// One address may hold only some of the slots, a connection that is silent between packets goes
// after the time that a first packet has, whatever its type, and bytes that trickle in make no
// first packet last longer.
TEST_P(SilentSlots, OneAddressHoldsOnlyItsShareAndSilenceEndsEveryConnection) {
  const size_t share = GetParam() == kRelay ? 1024 : 256;
  if (RaiseDescriptorLimit() < 2 * share + 200) GTEST_SKIP() << "too few descriptors";
  TGoodPair pair(GetParam());
  const TUsage before = Usage();
  const std::string kind = GetParam() == kPullingSender ? "poll" : "push";
  THostilePeer peer(pair, "silent_slots", kind + ";" + std::to_string(share + 50));
  const std::string refused = peer.Line();
  // Three of its connections trickle.
  EXPECT_EQ(refused, "open; refused 53");
  EXPECT_TRUE(pair.ShowsMore());
  const std::string closed = peer.Line(60000);
  const std::string all = std::to_string(share + 50);
  EXPECT_TRUE(closed.starts_with("closed " + all + " of " + all + " and 3 of 3 within ")) << closed;
  EXPECT_TRUE(pair.ShowsMore());
  peer.Release();
  EXPECT_TRUE(PumpUntil([&] { return Usage().Threads <= before.Threads + 2; }))
      << Usage().Threads << " threads, " << before.Threads << " before";
}

// Members that join groups and never poll go with their records, after the time of every record
// that a command made.
TEST(GroupMembers, ThatNeverPollGoWithTheirRecords) {
  constexpr int kJoins = kSanitized ? 4000 : 40000;
  TGoodPair pair(kRelay);
  pair.Server.SetCmdOptions({zvcpUseSystemCmd, zvcpCmdAllGroups});
  const auto members = [&] {
    bool isNew = false;
    size_t count = 0;
    for (int group = 0; group < 100; ++group) {
      char text[64];
      std::snprintf(text, sizeof text, "{%08X-0000-0000-0000-000000000000}", group);
      if (const auto item = pair.Server.GetGroupGUID(StringToGUIDA(text), isNew)) {
        count += item->GUIDs.Count();
      }
    }
    return count;
  };
  const int64_t before = HeldBytes();
  THostilePeer peer(pair, "group_members", std::to_string(kJoins));
  EXPECT_EQ(peer.Line(), "joined");
  ASSERT_TRUE(PumpUntil([&] { return pair.Feed(), members() > 0; }));
  const int64_t joined = HeldBytes() - before;
  EXPECT_TRUE(pair.ShowsMore());
  // Time jumps past the records' time-out, and past the good pair's too, which stops it.
  AdvanceClock(kCommandRecordMs + 1000);
  EXPECT_TRUE(PumpUntil([&] { return members() == 0; })) << members() << " members";
  if (!kSanitized) {
    EXPECT_LT(HeldBytes() - before, 8 * kMegabyte)
        << joined / kMegabyte << " MiB after the joins, " << (HeldBytes() - before) / kMegabyte
        << " MiB now";
  }
}

// A client that polls for files once and never again, and a sender that pushes it a file of 3 GB:
// the relay's file buffer stays within its bound, the sender is slowed, and the good pair goes on.
TEST(FileBuffers, StayWithinTheirDiskBound) {
  constexpr int64_t kBound = 32 * kMegabyte;  // an eighth of it for one relay
  const TLowered<int64_t> bound(MostFileBufferBytes(), kBound);
  TGoodPair pair(kRelay);
  int64_t most = 0;
  const auto measure = [&] {
    pair.Feed();
    int64_t all = 0;
    for (const auto& entry : std::filesystem::directory_iterator(pair.Folder())) {
      if (entry.is_regular_file()) all += static_cast<int64_t>(entry.file_size());
    }
    most = std::max(most, all);
  };
  THostilePeer peer(pair, "file_flood", "200");
  EXPECT_EQ(PumpForLine(peer.Process(), 90000, measure), "pushed");
  measure();
  EXPECT_GT(most, 0);
  EXPECT_LE(most, kBound / 8 + 2 * kMegabyte) << most / kMegabyte << " MiB on disk";
  EXPECT_TRUE(pair.ShowsMore());
}

// A file announced larger than the receiver takes is refused as one with a bad name is: the host
// hears of it with an empty name and gets none of its bytes.
TEST(ReceivedFiles, LargerThanTheReceiverTakesAreRefused) {
  TGoodPair pair(kReceiver);
  TGuarded<std::vector<std::string>> heard;
  const auto note = [&](const std::string& line) {
    heard.With([&](std::vector<std::string>& lines) { lines.push_back(line); });
  };
  const auto sorted = [&] {
    std::vector<std::string> lines = heard.Get();
    std::ranges::sort(lines);
    std::string joined;
    for (const std::string& line : lines) joined += line + "; ";
    return joined;
  };
  pair.Receiver.OnReceivingFile = [&](TObject*, int, const std::string& name, auto&&...) {
    note("begins '" + name + "'");
  };
  pair.Receiver.OnReceiveFileData = [&](TObject*, int, const std::string& name, int64_t offset,
                                        int64_t, TStream& data, auto&&...) {
    note("data " + name + " " + std::to_string(offset) + "+" + std::to_string(data.Size()));
  };
  pair.Receiver.OnReceivedFile = [&](TObject*, int, const std::string& name, auto&&...) {
    note("ends " + name);
  };
  pair.Receiver.SetReceiveMediaTypes({zvmtVideo, zvmtFileData});
  EXPECT_EQ(pair.Receiver.MaxReceiveFileSize(), int64_t{16} << 30);
  THostilePeer peer(pair, "huge_file");
  EXPECT_EQ(peer.Line(), "sent");
  EXPECT_TRUE(PumpUntil([&] { return sorted().find("ends small.bin") != std::string::npos; }))
      << sorted();
  // The bytes come on another thread than the notices, and may come first.
  EXPECT_EQ(sorted(), "begins ''; begins 'small.bin'; data small.bin 0+1000; ends small.bin; ");
  EXPECT_TRUE(pair.ShowsMore());
}

// The processor time that this process has used, in ms.
int64_t ProcessorMs() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000 +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000;
}

// A process that holds a relay and a receiver: out of descriptors, their listeners close newcomers
// and do not spin; at its limit of 1024, one address takes no more than its share of the
// descriptors that connections may hold, and the relay still takes a newcomer.
TEST(DescriptorBudget, ListenersShedNewcomersWhenOutOfDescriptorsAndOneAddressTakesItsShare) {
  constexpr rlim_t kLimit = 1024;
  rlimit limit{};
  getrlimit(RLIMIT_NOFILE, &limit);
  if (limit.rlim_max < kLimit) GTEST_SKIP() << "too few descriptors";
  const rlim_t before = limit.rlim_cur;
  limit.rlim_cur = kLimit;
  setrlimit(RLIMIT_NOFILE, &limit);
  struct TRestore {
    rlimit Limit;
    ~TRestore() { setrlimit(RLIMIT_NOFILE, &Limit); }
  } restore{{before, limit.rlim_max}};

  TGoodPair pair(kRelay);
  TZVCamReceiver target;
  const int port = FreePort();
  target.SetProtocol(zvpTCP);
  target.SetPort(static_cast<uint16_t>(port));
  target.SetActive(true);
  THostilePeer peer(pair, "descriptors", std::to_string(pair.Port) + ";" + std::to_string(port));
  EXPECT_EQ(peer.Line(), "ready");

  std::vector<TOwnedSocket> taken;
  for (int spare; (spare = dup(2)) >= 0;) taken.emplace_back(spare);
  const int64_t start = ProcessorMs();
  peer.Signal(SIGUSR1);
  EXPECT_EQ(peer.Line(), "shed 3 3");
  const int64_t spent = ProcessorMs() - start;
  taken.clear();
  EXPECT_LT(spent, 1000) << "ms of processor time while the descriptors were out";
  EXPECT_TRUE(pair.ShowsMore());

  peer.Signal(SIGUSR1);
  // Of the 896 descriptors that connections may hold, an address may hold 224: 112 connections
  // of a receiver.
  EXPECT_EQ(peer.Line(), "refused 188");
  EXPECT_EQ(peer.Line(), "probe served");
  EXPECT_TRUE(pair.ShowsMore());
}

INSTANTIATE_TEST_SUITE_P(Targets, SilentSlots, testing::Values(kReceiver, kPullingSender, kRelay),
                         TargetName);

}  // namespace
}  // namespace vidpack::test
