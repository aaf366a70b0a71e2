// A receiver with no output plays what it receives on the default speaker.
#include <gtest/gtest.h>
#include <vidpack/foundation/MZVUtils.h>

#include "tests/devices/Pcm.h"
#include "tests/streaming/Rig.h"
#include "tests/support/PulseServer.h"

namespace vidpack::test {
namespace {

TEST(ReceiverSound, PlaysEachSendersSoundAtItsTime) {
  const TPulseServer server;
  TPulseListener speakers(server, 8000, 16, 1);
  TLoggedReceiver logged;
  logged.Receiver.OnDecodeAudio = nullptr;
  logged.Receiver.SetAudioLatency(300);
  TTestSource source;
  TZVCamSender sender;
  sender.SetProtocol(zvpTCP);
  sender.SetReceiverHost("127.0.0.1");
  sender.SetReceiverPort(logged.Port);
  sender.SetGUIDFrom(kAlice);
  sender.SetVideoSource(&source);
  sender.SetActive(true);
  logged.Receiver.SetActive(true);

  const int64_t start = ZVMGetTickCount();
  for (int block = 0; block < 5; ++block) {
    sender.SenderGetAudio(nullptr, {.Data = Samples16(std::vector<int>(800, 2500)),
                                    .Format = {8000, zvbps16, 1},
                                    .StartTime = 100 * block,
                                    .Duration = 100});
  }
  EXPECT_TRUE(
      PumpUntil([&] { return std::ranges::count(Values16(speakers.Heard()), 2500) == 4000; }));
  EXPECT_GE(ZVMGetTickCount() - start, 300);
}

}  // namespace
}  // namespace vidpack::test
