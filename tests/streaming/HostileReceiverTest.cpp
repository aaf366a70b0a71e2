// A receiver under peers that try to make it hold memory: what they cost stays bounded, goes once
// they are gone, and a well-behaved sender beside them is still shown.
#include <vidpack/foundation/MZVPixelBuffer.h>

#include "tests/streaming/Rig.h"
#include "tests/support/ProcessUse.h"

namespace vidpack::test {
namespace {

constexpr int64_t kMegabyte = 1 << 20;

// What the receiver holds: the pool of pixel buffers keeps up to 128 MiB for reuse by anyone.
int64_t HeldBytes() {
  ReleasePixelPool();
  return ResidentBytes();
}

// Counts what it shows, and keeps no frame.
struct THostileRig {
  explicit THostileRig(TZVProtocol protocol = zvpTCP) {
    Receiver.SetProtocol(protocol);
    Receiver.SetPort(Port);
    Receiver.OnGetImage = [this](TObject*, TZVMBitmap&, int, const TGUID& from, auto&&...) {
      ++(from == StringToGUIDA(kAlice)   ? FromAlice
         : from == StringToGUIDA(kCarol) ? FromCarol
                                         : FromOthers);
    };
    Receiver.OnDecodeVideo = [this](TObject*, TMemoryStream&, uint8_t& type) {
      DecodedTypes.With([&](std::string& types) { types += std::to_string(type); });
    };
    Receiver.SetActive(true);
  }

  // Runs the peer to its end, and waits until the receiver has shown the last frame that it sends,
  // Carol's: all that came before has been dealt with.
  void Play(const std::string& scenario) {
    const int before = FromCarol;
    ASSERT_EQ(TPeer(Port, "hostile_peers." + scenario).Wait(), 0);
    ASSERT_TRUE(PumpUntil([&] { return FromCarol > before; }));
  }

  // A well-behaved sender's frames, stamped on.
  void ShowAlice() {
    const int shown = FromAlice;
    const bool isUDP = Receiver.Protocol() == zvpUDP;
    ASSERT_EQ(TPeer(Port, isUDP ? "hostile_peers.alice_datagrams" : "hostile_peers.alice").Wait(),
              0);
    EXPECT_TRUE(PumpUntil([&] { return FromAlice > shown; }));
  }

  const int Port = FreePort();
  std::atomic<int> FromAlice = 0;
  std::atomic<int> FromCarol = 0;
  std::atomic<int> FromOthers = 0;
  TGuarded<std::string> DecodedTypes;
  TZVCamReceiver Receiver;
};

bool FallsBackTo(int64_t start) {
  if (PumpUntil([&] { return HeldBytes() < start + 16 * kMegabyte; })) return true;
  ADD_FAILURE() << "Still " << (HeldBytes() - start) / kMegabyte << " MiB more";
  return false;
}

TEST(HostileReceiver, FramesStampedFurtherAndFurtherBackAreNotKeptForTheFuture) {
  THostileRig rig;
  const int64_t start = HeldBytes();
  // Each frame is 16 MiB decoded, and each sets its sender's clock back by 1000 s, so that every
  // frame before it would be due in the far future.
  rig.Play("stamped_back");
  // Those that were to wait for the future went coded, and only those shown were decoded.
  EXPECT_EQ(std::ranges::count(rig.DecodedTypes.Get(), '4'), rig.FromOthers);
  EXPECT_LT(HeldBytes() - start, 64 * kMegabyte);
  rig.ShowAlice();
  EXPECT_TRUE(FallsBackTo(start));
}

TEST(HostileReceiver, UnfinishedFramesOfManySendersAreBoundedInTotalAndGoInTime) {
  THostileRig rig;
  const int64_t start = HeldBytes();
  // Each sender announces a frame of 9 MB and sends 1 MB of it.
  rig.Play("unfinished_frames");
  EXPECT_LT(HeldBytes() - start, 64 * kMegabyte);
  rig.ShowAlice();
  EXPECT_TRUE(FallsBackTo(start));
}

// Datagrams that finish no frame do not wake the thread that gathers them; they must go in time all
// the same.
TEST(HostileReceiver, UnfinishedFramesInDatagramsAreBoundedInTotalAndGoInTime) {
  THostileRig rig(zvpUDP);
  const int64_t start = HeldBytes();
  rig.Play("unfinished_datagrams");
  EXPECT_LT(HeldBytes() - start, 64 * kMegabyte);
  rig.ShowAlice();
  EXPECT_TRUE(FallsBackTo(start));
}

TEST(HostileReceiver, AChangeOfEncodingKeepsTheFramesThatCameBeforeIt) {
  THostileRig rig;
  // Far enough apart that each is shown in its turn.
  rig.Play("encodings");
  ASSERT_TRUE(PumpUntil([&] { return rig.FromOthers == 6; }));
  std::string types = rig.DecodedTypes.Get();
  std::ranges::sort(types);
  EXPECT_EQ(types, "1111444");  // Carol's last frame too
}

// Each packet from a new sender once walked the list of all streams on the thread that decodes
// them all.
TEST(HostileReceiver, SendersMadeUpByTheThousandCostTheOthersNothing) {
  for (const TZVProtocol protocol : {zvpTCP, zvpUDP}) {
    SCOPED_TRACE(protocol == zvpTCP ? "TCP" : "UDP");
    THostileRig rig(protocol);
    TTestSource source;
    TZVCamSender sender;
    StartAlice(sender, source, rig.Port, protocol);
    ASSERT_TRUE(PumpUntil([&] {
      source.Deliver(Scene(160, 120, 0));
      PumpFor(100);
      return rig.FromAlice > 0;
    }));
    const TUsage before = Usage();
    TPeer peer(rig.Port, "hostile_peers.new_senders", protocol == zvpTCP ? "tcp" : "udp");
    EXPECT_EQ(PumpForLine(peer, kPatienceMs), "flooding");
    const int shown = rig.FromAlice;
    int sent = 0;
    std::string line;
    while (line.empty() && sent < 300) {
      source.Deliver(Scene(160, 120, ++sent % 100));
      PumpFor(100);
      try {
        line = peer.ReadLine(1);
      } catch (const std::exception&) {
      }
    }
    EXPECT_EQ(line, "done");
    (void)PumpUntil([&] { return rig.FromAlice >= shown + sent; }, 3000);
    // Under the sanitizers each flooding packet costs many times more: Alice's frames must only
    // keep coming.
    if (kSanitized) {
      EXPECT_GT(rig.FromAlice, shown) << rig.FromAlice - shown << " of " << sent;
    } else {
      EXPECT_GE((rig.FromAlice - shown) * 4, sent * 3) << rig.FromAlice - shown << " of " << sent;
    }
    EXPECT_LE(Usage().Threads, before.Threads + 2);
    if (!kSanitized) {
      EXPECT_LT(Usage().Resident - before.Resident, 64 * kMegabyte);
    }
    EXPECT_EQ(peer.Wait(), 0);
  }
}

}  // namespace
}  // namespace vidpack::test
