// A sender and a receiver of the README's first kind, meeting through a relay that another
// process serves on 127.0.0.1:PORT: the painted camera's frames go to the relay, and the
// receiver polls them from it. Ends 0 after ten frames, 1 when none came within half a minute.
// scripts/check-install runs it against examples/relay.
#include <vidpack/vidpack.h>

#include <QApplication>
#include <QTimer>
#include <atomic>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("Usage: relay-peers PORT\n", stderr);
    return 2;
  }
  const auto port = static_cast<uint16_t>(std::atoi(argv[1]));
  QApplication app(argc, argv);
  vidpack::TPackage package;
  const std::string alice = "{AAAAAAAA-AAAA-AAAA-AAAA-AAAAAAAAAAAA}";
  const std::string bob = "{BBBBBBBB-BBBB-BBBB-BBBB-BBBBBBBBBBBB}";

  vidpack::TZVCamera camera;
  camera.SetDeviceType(vidpack::zvdtUserData);
  camera.SetVideoResolution(vidpack::zv320_240);
  camera.SetFramePerSec(25);
  std::atomic<int> painted = 0;
  camera.OnNewImage = [&](vidpack::TObject*, vidpack::TZVMBitmap& frame) {
    frame.FillData(static_cast<uint8_t>(painted++ * 20));
  };

  vidpack::TZVCamReceiver receiver;
  receiver.SetGUIDMy(bob);
  receiver.SetTCPConnectionType(vidpack::zvtcpReceiverToSender);
  receiver.SetReceiveMediaTypes({vidpack::zvmtVideo});
  auto& relay = receiver.Senders().Add();
  relay.SetSenderHost("127.0.0.1");
  relay.SetSenderPort(port);
  std::atomic<int> received = 0;
  receiver.OnGetImage = [&](vidpack::TObject*, vidpack::TZVMBitmap& frame, auto&&...) {
    if (++received == 10) {
      std::printf("relay-peers: ten frames of %dx%d came through the relay\n", frame.Width(),
                  frame.Height());
      vidpack::ZVMessages().PostCall(&app, [&] { app.exit(0); });
    }
  };

  vidpack::TZVCamSender sender;
  sender.SetProtocol(vidpack::zvpTCP);
  sender.SetReceiverHost("127.0.0.1");
  sender.SetReceiverPort(port);
  sender.SetGUIDFrom(alice);
  sender.SetVideoSource(&camera);

  receiver.SetActive(true);
  sender.SetActive(true);
  sender.SendCmd(vidpack::TZVCmd("ZVS_ADD_SENDER_USER").AddString("GUIDUser", bob));
  camera.PlayVideoStream();
  QTimer::singleShot(30'000, [&] {
    std::fprintf(stderr, "relay-peers: %d frames came through the relay\n", received.load());
    app.exit(1);
  });
  const int status = app.exec();
  camera.Abort();
  sender.SetActive(false);
  receiver.SetActive(false);
  return status;
}
