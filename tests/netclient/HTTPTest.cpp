#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <vidpack/netclient/internal/InetInternal.h>
#include <vidpack/platform/Application.h>

#include "tests/netclient/Peer.h"
#include "tests/support/WebServer.h"

namespace vidpack::test {
namespace {

TEST(InetHTTP, SendsExactlyThisRequest) {
  const TPeer peer(Always(Reply(200, "Connection: Keep-Alive\r\n", "hi")));
  const TInetHandle inet = PatientHandle();
  ASSERT_TRUE(InternetConnect(inet, "LocalHost", peer.Port()));
  EXPECT_EQ(Get(inet, ""), (TOutcome{true, 200, "hi"}));
  EXPECT_EQ(inet->ContentLength, 2u);
  Get(inet, "/");

  const std::string start = "GET / HTTP/1.1\r\nHost: localhost:" + std::to_string(peer.Port()) +
                            "\r\nUser-Agent: TALMIXO\r\nAccept: */*;q=0.1\r\n"
                            "Accept-Encoding: identity\r\n"
                            "Accept-Language: ru-RU,ru;q=0.9,en;q=0.8\r\n"
                            "Accept-Charset: windows-1251,utf-8;q=0.7,*;q=0.7\r\n";
  const std::string end =
      "Pragma: no-cache\r\nCache-Control: no-cache\r\nContent-Length: 0\r\n"
      "Content-Type: application/x-www-form-urlencoded\r\n\r\n";
  EXPECT_EQ(peer.Requests(), (TStrings{start + end, start + "Connection: Keep-Alive\r\n" + end}));
}

TEST(InetHTTP, RefusesValuesThatWouldStartALine) {
  const TPeer peer(Always(Reply(200)));
  const TInetHandle inet = ConnectTo(peer.Port());
  for (const char bad : {'\r', '\n', '\0'}) EXPECT_FALSE(Get(inet, std::string("/a") + bad).Ok);
  inet->Agent = "x\r\nEvil: 1";
  EXPECT_FALSE(Get(inet).Ok);
  EXPECT_TRUE(peer.Requests().empty());
}

TEST(InetHTTP, ReadsAReplyThatComesByteByByte) {
  const TScriptedServer server([](TConnection& connection) {
    connection.ReadHead();
    for (const char c : std::string("HTTP/1.1 200 OK\r\ntransfer-encoding: Chunked\r\n\r\n"
                                    "5;a=b\r\nhello\r\n1\r\n!\r\n0\r\n\r\n")) {
      connection.Send({&c, 1});
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    connection.WaitForClose();
  });
  const TInetHandle inet = ConnectTo(server.Port());
  ASSERT_EQ(Ask(inet, "/"), (TOutcome{true, 200}));
  EXPECT_EQ(ReadBody(inet), "hello!");
  uint8_t block[16];
  size_t count = 1;
  EXPECT_TRUE(InternetReadFile(inet, block, count));
  EXPECT_EQ(count, 0u);
}

TEST(InetHTTP, JudgesOddAndBrokenReplies) {
  const std::tuple<std::string, TOutcome, bool> kCases[] = {
      {"", {false, 0}, false},
      {"HTTP/1.1 200 OK\r\nHalf: a hea", {false, 0}, false},
      {"HTTP/1.1 200 OK\r\nX: " + std::string(9000, 'x') + "\r\n\r\n", {false, 0}, false},
      {"HTTP/1.0 200 OK\n\nuntil the end", {true, 200, "until the end"}, false},
      {"HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nshort", {true, 200, "short"}, true},
      {Reply(404, "X: HTTP/1.1 200\r\n"), {true, 404}, false},
      {Reply(206, "", "unusual"), {true, 0, "unusual"}, false},
      {Reply(200, "Location: http://evil/\r\nX-Content-Length: 1\r\n", "ab"),
       {true, 200, "ab"},
       false},
      {Reply(302, "Content-Location: /a\r\n"), {true, 302}, false},
      {Reply(302, "Location: https://127.0.0.1/\r\n"), {true, 302}, false},
      {Reply(302, "Location: /\r\n"), {true, 302}, false},
      {Reply(503), {false, 503}, false},
  };
  for (const auto& [reply, expected, isCutShort] : kCases) {
    const TScriptedServer server([&reply = reply](TConnection& connection) {
      if (!connection.ReadHead().empty()) connection.Send(reply);
    });
    const TInetHandle inet = ConnectTo(server.Port());
    EXPECT_EQ(Get(inet), expected) << reply;
    EXPECT_EQ(inet->IsBodyCutShort(), isCutShort) << reply;
    EXPECT_EQ(inet->ReceiverHost, "127.0.0.1");
  }
}

TEST(InetHTTP, SilenceTimesOut) {
  const TPeer peer([](const auto& head) { return PathOf(head) == "/" ? "" : Reply(200, "", "a"); });
  const TInetHandle inet(InternetOpen());
  SetInetTimeOut(inet, zvtHuge);
  ASSERT_TRUE(InternetConnect(inet, "127.0.0.1", peer.Port()));
  const int64_t start = TickCount();
  EXPECT_EQ(Get(inet), (TOutcome{false, 504}));
  EXPECT_GE(TickCount() - start, 1490);
  EXPECT_EQ(inet->WaitRecv, 1500);

  // A read goes on past Content-Length, and then meets the same limit.
  const TInetHandle reader = ConnectTo(peer.Port());
  ASSERT_TRUE(Ask(reader, "/a").Ok);
  EXPECT_EQ(ReadBody(reader), "a");
  reader->WaitRecv = 50;
  uint8_t block[16];
  size_t count = 0;
  EXPECT_FALSE(InternetReadFile(reader, block, count));
}

TEST(InetHTTP, FollowsFourRedirectsButNotFive) {
  const TPeer other([](const std::string& head) {
    const std::string path = PathOf(head);
    if (path == "/d/3") return Reply(303, "Location: 2#top\r\n");
    if (path == "/d/2") return Reply(307, "Location: ?1\r\n");
    return path == "/d/2?1" ? Reply(301, "Location: /end\r\n") : Reply(200, "", path);
  });
  const TPeer origin([&](const std::string& head) {
    return Reply(302, "location: " + (PathOf(head) == "/5" ? "/4" : other.URL("/d/3")) + "\r\n");
  });
  EXPECT_EQ(Get(ConnectTo(origin.Port()), "/4"), (TOutcome{true, 200, "/end"}));
  EXPECT_EQ(origin.Requests().size(), 1u);
  EXPECT_EQ(Get(ConnectTo(origin.Port()), "/5"), (TOutcome{false, 301}));
  EXPECT_EQ(other.Requests().size(), 7u);
}

// The nth of 1728 ways to write 127.0.0.1.
std::string Loopback(int n) {
  static const char* const kFirst[] = {"127",  "0177",  "00177", "0x7f",
                                       "0x7F", "0x07f", "0X7f",  "000177"};
  static const char* const kZero[] = {"0", "00", "000", "0000", "0x0", "0x00"};
  static const char* const kOne[] = {"1", "01", "001", "0001", "0x1", "0x01"};
  return std::string(kFirst[n % 8]) + "." + kZero[n / 8 % 6] + "." + kZero[n / 48 % 6] + "." +
         kOne[n / 288 % 6];
}

TEST(InetHTTP, ANewNameInEveryRedirectKeepsNoMoreThanItsShareOfNames) {
  const TFrozenClock clock;
  std::atomic<int> count = 0;
  const TPeer peer([&](const std::string& head) {
    if (PathOf(head) == "/end") return Reply(200, "Connection: close\r\n", "end");
    return Reply(302, "Connection: close\r\nLocation: http://" + Loopback(count++) + ":" +
                          std::to_string(peer.Port()) + "/end\r\n");
  });
  for (int request = 0; request < 600; ++request) {
    ASSERT_EQ(Get(ConnectTo(peer.Port()), "/"), (TOutcome{true, 200, "end"})) << request;
  }
  EXPECT_LE(inet::CachedNameCount(), 256u);
  AdvanceClock(600'000);
  EXPECT_EQ(Get(ConnectTo(peer.Port()), "/"), (TOutcome{true, 200, "end"}));
  EXPECT_LE(inet::CachedNameCount(), 2u);
}

TEST(InetHTTP, RepeatsTheRequestWhenItsSocketWasClosedUnderIt) {
  std::atomic<int> requests = 0;
  const TPeer peer([&](const auto&) {
    return ++requests == 1 ? "HTTP/1.1 200 OK\r\n\r\n" : Reply(200, "", "again");
  });
  const TInetHandle inet = ConnectTo(peer.Port());
  ASSERT_TRUE(Ask(inet, "/").Ok);
  // The socket goes, but its number is taken by something that is no socket at once: a free
  // number would go to the next socket that any thread makes, such as the peer's next connection,
  // and the client would then talk to that.
  const int nothing = open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(dup3(nothing, inet->Socket, O_CLOEXEC), 0);
  close(nothing);
  EXPECT_EQ(ReadBody(inet), "again");
}

TEST(InetHTTP, DownloadsALargeFileFromARealServer) {
  std::string content(10'000'000, 0);
  uint32_t state = 1;
  for (char& c : content) c = static_cast<char>((state = state * 1664525 + 1013904223) >> 24);
  const TWebServer server;
  server.Put("big", content);
  const TInetHandle inet = ConnectTo(server.Port());
  EXPECT_TRUE(Get(inet, "/big").Body == content);
  EXPECT_EQ(Get(inet, "/none").Status, 404);

  // Passed on by a second server, a body of unknown length comes in that one's chunks.
  const TScriptedServer source([&](TConnection& connection) {
    if (!connection.ReadHead().empty()) connection.Send("HTTP/1.0 200 OK\r\n\r\n" + content);
  });
  const TWebServer front({.ForwardToPort = source.Port()});
  const TInetHandle chunked = ConnectTo(front.Port());
  EXPECT_TRUE(Get(chunked).Body == content);
  EXPECT_TRUE(chunked->Chunked());
}

TEST(InetHTTP, ProbesTellWhetherAServerAnswers) {
  const TWebServer server({.Login = TWebServer::Basic});
  const TScriptedServer mute([](TConnection& connection) { connection.ReadHead(); });
  EXPECT_TRUE(CheckHTTP_URL("", server.URL("/none"), "admin", "secret", zvtShort, 0));
  EXPECT_TRUE(CheckHTTP_URL("", "127.0.0.1", "", "", zvtShort, server.Port()));
  EXPECT_FALSE(CheckHTTP_URL("", mute.URL(), "", "", zvtShort, 0));
  EXPECT_FALSE(CheckHTTP_URL("", "", "", "", zvtShort, server.Port()));
  EXPECT_TRUE(CheckConnect("", "127.0.0.1", "", "", zvtShort, server.Port()));
  EXPECT_FALSE(CheckConnect("", "127.0.0.1", "", "", zvtShort, FreePort()));
  Application().SetTerminated(true);
  EXPECT_FALSE(CheckConnect("", "127.0.0.1", "", "", zvtShort, server.Port()));
  Application().SetTerminated(false);
}

}  // namespace
}  // namespace vidpack::test
