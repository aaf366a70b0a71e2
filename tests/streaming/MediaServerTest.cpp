// The relay media server between real senders and receivers, and against the Python peer.
#include <sys/stat.h>
#include <vidpack/platform/Hash.h>
#include <vidpack/platform/System.h>
#include <vidpack/streaming/MZVMediaServer.h>

#include "tests/streaming/Rig.h"

namespace vidpack::test {
namespace {

struct TServer {
  TServer() {
    Server.SetHTTPPort(static_cast<uint16_t>(Port));
    Server.SetUDPPort(static_cast<uint16_t>(UDPPort));
    Server.SetTempFolder(Temp.Path());
    Server.OnLimitBuffer = [this](TObject*, const TGUID&, uint16_t type, int size, int max,
                                  TZVKindLimit kind) {
      Note("limit " + std::to_string(type) + " " + std::to_string(max) +
           (kind == zvmklClearBuffer ? " clear" : " warn") + (size > max ? "" : " under?"));
    };
    Server.OnNotLimitBuffer = [this](TObject*, const TGUID&, uint16_t type, int size, int max,
                                     TZVKindLimit) {
      Note("room " + std::to_string(type) + " " + std::to_string(max) +
           (size <= max ? "" : " over?"));
    };
    Server.OnUserDisconnect = [this](TZVMediaServer*, const std::string& guid, TZVMediaType type) {
      Note("gone " + guid.substr(1, 1) + " " + ConvertMediaTypeToStr(type));
    };
    Server.SetHTTPActive(true);
    Server.SetUDPActive(true);
  }

  void Note(const std::string& line) {
    Lines.With([&](std::string& lines) { lines += line + "; "; });
  }
  [[nodiscard]] bool WaitFor(std::string_view part) const {
    if (PumpUntil([&] { return Lines.Get().find(part) != std::string::npos; })) return true;
    ADD_FAILURE() << "No '" << part << "' in: " << Lines.Get();
    return false;
  }

  TTempDir Temp;
  const int Port = FreePort();
  const int UDPPort = FreePort();
  TGuarded<std::string> Lines;
  TZVMediaServer Server;
};

// Pulls from the server as `guid`.
struct TRelayedReceiver : TLoggedReceiver {
  TRelayedReceiver(int port, const std::string& guid, TZVMediaTypes types) {
    Receiver.SetGUIDMy(guid);
    PullFrom(port, types);
    Receiver.SetActive(true);
    EXPECT_TRUE(WaitFor("link up"));
  }
};

std::string Sha256Of(std::string_view bytes) {
  const auto digest = Sha256(AsBytes(bytes));
  return {digest.begin(), digest.end()};
}

TEST(MediaServer, RelaysARealSendersVideoAndFilesToTwoRealReceivers) {
  TServer server;
  const TZVMediaTypes types = {zvmtVideo, zvmtFileData};
  TRelayedReceiver bob(server.Port, kBob, types);
  TRelayedReceiver carol(server.Port, kCarol, types);

  // The file relay's buffer is private, and named for its client.
  const std::string buffer = server.Temp.File(kBob + ".16");
  ASSERT_TRUE(PumpUntil([&] { return FileExists(buffer); }));
  struct stat status {};
  ASSERT_EQ(stat(buffer.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600);

  TTestSource source;
  TZVCamSender sender;
  sender.SetProtocol(zvpTCP);
  sender.SetReceiverHost("127.0.0.1");
  sender.SetReceiverPort(server.Port);
  sender.SetGUIDFrom(kAlice);
  sender.SetVideoSource(&source);
  sender.SetActive(true);
  for (const std::string& guid : {kBob, kCarol}) {
    sender.SendCmd(TZVCmd("ZVS_ADD_SENDER_USER").AddString("GUIDUser", guid));
  }
  sender.WaitForSendCmd();

  const TZVMBitmap frame = Scene(320, 240, 50);
  ASSERT_TRUE(PumpUntil([&] {
    source.Deliver(frame);
    return !bob.Frames().empty() && !carol.Frames().empty();
  }));
  EXPECT_LE(Distance(bob.Frames().back().Image, frame), 3);
  EXPECT_LE(Distance(carol.Frames().back().Image, frame), 3);

  const std::string content = TrickyBytes(50 << 20);
  const std::string path = server.Temp.File("big.bin");
  WriteFile(path, content);
  ASSERT_TRUE(sender.SendFile(path));
  EXPECT_TRUE(bob.WaitFor("file big.bin ends"));
  EXPECT_TRUE(carol.WaitFor("file big.bin ends"));
  EXPECT_EQ(Sha256Of(bob.File("big.bin")), Sha256Of(content));
  EXPECT_EQ(Sha256Of(carol.File("big.bin")), Sha256Of(content));

  server.Server.SetHTTPActive(false);
  EXPECT_FALSE(FileExists(buffer));
  EXPECT_TRUE(server.Server.Clients().empty());
}

}  // namespace
}  // namespace vidpack::test
