// A receiver that pulls a real sender's frames from the relay media server, which hands it several
// at a poll: it decodes only those that it shows.
#include <vidpack/streaming/MZVMediaServer.h>

#include "tests/streaming/Rig.h"

namespace vidpack::test {
namespace {

struct TRelay {
  explicit TRelay(int latency) {
    Server.SetHTTPPort(static_cast<uint16_t>(Port));
    Server.SetUDPPort(static_cast<uint16_t>(FreePort()));
    Server.SetTempFolder(Temp.Path());
    Server.SetHTTPActive(true);

    TZVCamReceiver& receiver = Log.Receiver;
    receiver.SetVideoLatency(static_cast<uint16_t>(latency));
    receiver.OnDecodeVideo = [this](auto&&...) { ++Decoded; };
    receiver.OnGetImage = [this](TObject*, TZVMBitmap& image, auto&&...) {
      // Decoded and not yet shown, this one included.
      MostHeld = std::max(MostHeld.load(), Decoded - Shown);
      ++Shown;
      LastShown.Set(image);
    };
    receiver.SetGUIDMy(kBob);
    Log.PullFrom(Port, {zvmtVideo});
    receiver.SetActive(true);
    EXPECT_TRUE(Log.WaitFor("link up"));

    Sender.SetProtocol(zvpTCP);
    Sender.SetReceiverHost("127.0.0.1");
    Sender.SetReceiverPort(Port);
    Sender.SetGUIDFrom(kAlice);
    Sender.SetVideoSource(&Source);
    Sender.SetActive(true);
    Sender.SendCmd(TZVCmd("ZVS_ADD_SENDER_USER").AddString("GUIDUser", kBob));
    Sender.WaitForSendCmd();
  }

  // As a camera does: a frame every 40 ms.
  void Play(int frames) {
    for (int i = 0; i < frames; ++i) {
      Source.Deliver(Scene(640, 480, i % 200));
      PumpFor(40);
    }
  }

  // What the receiver's handlers write comes first, so that it outlives the receiver's threads.
  std::atomic<int> Decoded = 0;
  std::atomic<int> Shown = 0;
  std::atomic<int> MostHeld = 0;
  TGuarded<TZVMBitmap> LastShown;
  TTempDir Temp;
  const int Port = FreePort();
  TZVMediaServer Server;
  TLoggedReceiver Log;
  TTestSource Source;
  TZVCamSender Sender;
};

TEST(RelayedReceiver, DecodesOnlyTheFramesThatItShows) {
  for (const int latency : {0, 1000}) {
    SCOPED_TRACE(latency);
    TRelay relay(latency);
    relay.Play(75);
    // Until the last frame is shown, and the receiver has nothing left that waits.
    ASSERT_TRUE(PumpUntil([&] {
      return relay.Shown > 0 && Distance(relay.LastShown.Get(), Scene(640, 480, 74)) <= 3;
    }));
    EXPECT_EQ(relay.Decoded, relay.Shown);
    // A whole frame waits coded: none is decoded before it is due.
    EXPECT_LE(relay.MostHeld, 1);
    // Of the frames that piled up, the newest is shown.
    EXPECT_GT(relay.Shown, 20);
  }
}

}  // namespace
}  // namespace vidpack::test
