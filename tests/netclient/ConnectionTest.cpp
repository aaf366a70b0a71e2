#include <gtest/gtest.h>
#include <vidpack/Package.h>
#include <vidpack/netclient/internal/InetHandle.h>

#include <future>

#include "tests/netclient/Peer.h"
#include "tests/support/Wait.h"

namespace vidpack::test {
namespace {

// A port whose queue is full, so that a connect to it is neither taken nor refused.
class TDeafPort {
 public:
  TDeafPort() {
    ZVMBind(FListener, Address);
    ZVMListen(FListener, 0);
    ZVMConnect(FFiller, Address);
  }
  ~TDeafPort() {
    ZVMCloseSocket(FFiller);
    ZVMCloseSocket(FListener);
  }

  const TSocketAddress Address = {ZVLookupName("127.0.0.1"), static_cast<uint16_t>(FreePort())};

 private:
  TZVSocket FListener = ZVOpenSocket();
  TZVSocket FFiller = ZVOpenSocket();
};

// `wait` must block until `interrupt` is set, and then fail.
void ExpectInterrupted(TInterrupt& interrupt, const std::function<bool()>& wait) {
  auto result = std::async(std::launch::async, wait);
  EXPECT_EQ(result.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
  interrupt.Set();
  EXPECT_EQ(result.wait_for(std::chrono::milliseconds(kPatienceMs / 2)), std::future_status::ready);
  EXPECT_FALSE(result.get());
  interrupt.Reset();
}

TEST(InetPool, OpensFourConnectionsAndReusesThemForTenSeconds) {
  const TPeer peer(Always(Reply(200, "", "a")));
  const TFrozenClock clock;
  const PInet first = InternetOpen();
  first->WaitRecv = kPatienceMs;
  ASSERT_EQ(InternetConnect(first, "127.0.0.1", peer.Port()), first);
  EXPECT_TRUE(Get(first).Ok);
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(InternetCloseHandle(first));  // twice too often

  AdvanceClock(9999);
  const TInetHandle second = ConnectTo(peer.Port());
  EXPECT_TRUE(Get(second).Ok);
  EXPECT_EQ(GetHostConnectCount(second), 4);
  EXPECT_EQ(GetAllowedNumberConnections(second), 7);
  EXPECT_TRUE(PumpUntil([&] { return peer.ConnectionCount() == 4; }));

  AdvanceClock(1);
  EXPECT_TRUE(Get(ConnectTo(peer.Port())).Ok);
  EXPECT_TRUE(PumpUntil([&] { return peer.ConnectionCount() == 8; }));
}

TEST(InetPool, ClosesIdleConnectionsButNotThoseInUse) {
  std::atomic<int> closed = 0;
  const TScriptedServer server([&](TConnection& connection) {
    connection.WaitForClose();
    ++closed;
  });
  const std::function<void(PInet)> kWays[] = {
      CloseAllFreeHostConnect,
      [](PInet) {
        AdvanceClock(10001);
        FreeTimeOutSocketList();
      },
      [](PInet) {
        Finalize();
        Initialize();
      },
  };
  for (const auto& closeIdle : kWays) {
    closed = 0;
    const PInet inet = InternetOpen();
    ASSERT_TRUE(InternetConnect(inet, "127.0.0.1", server.Port()));
    closeIdle(inet);
    EXPECT_TRUE(PumpUntil([&] { return closed == 3; }));
    EXPECT_NE(LocalAddress(inet->Socket).Port, 0);
    EXPECT_TRUE(ZVRemoveSocket(inet));
    ASSERT_TRUE(PumpUntil([&] { return closed == 4; }));
  }
}

TEST(InetPool, ARequestNeverGetsWhatIsLeftOfAnother) {
  const TScriptedServer server([](TConnection& connection) {
    for (std::string head, rest; !(head = connection.ReadHead()).empty();) {
      const bool half = PathOf(head) == "/half";
      connection.Send(rest + (half ? "HTTP/1.1 200 OK\r\nContent-Length: 99\r\n\r\nhalf"
                                   : Reply(200, "", PathOf(head))));
      rest = half ? Reply(200, "", "stale") : "";
    }
  });
  EXPECT_TRUE(Ask(ConnectTo(server.Port()), "/half").Ok);
  const TInetHandle inet = ConnectTo(server.Port());
  EXPECT_EQ(Get(inet, "/1").Body, "/1");
  EXPECT_TRUE(Ask(inet, "/half").Ok);
  EXPECT_EQ(Get(inet, "/2").Body, "/2");
  EXPECT_TRUE(HttpSendRequest(HttpOpenRequest(inet, "GET", "/unread")));
  EXPECT_EQ(Get(inet, "/3").Body, "/3");
}

TEST(InetPool, OutlivesARestartOfTheServer) {
  const auto answer = [](TConnection& connection) {
    while (!connection.ReadHead().empty()) connection.Send(Reply(200));
  };
  std::optional<TScriptedServer> server(answer);
  const int port = server->Port();
  const TInetHandle inet = ConnectTo(port);
  EXPECT_TRUE(Get(inet).Ok);
  server.emplace(answer, port);
  EXPECT_TRUE(Get(inet).Ok);
}

TEST(InetPool, KeepsToTheLimitOfTheHost) {
  const TPeer peer(Always("HTTP/1.1 503 Too many connections\r\n\r\n"));
  std::vector<TInetHandle> handles;
  for (int i = 0; i < 8; ++i) handles.push_back(ConnectTo(peer.Port()));
  EXPECT_FALSE(InternetConnect(PatientHandle(), "127.0.0.1", peer.Port()));
  ExpectInterrupted(handles[0]->Abort, [&] {
    CheckMaxConnect(handles[0]);
    return false;
  });

  handles.resize(1);
  for (const int limit : {2, 1, 1}) {
    EXPECT_EQ(Get(handles[0]), (TOutcome{false, 503}));
    EXPECT_EQ(GetHostMaxConnectCount(handles[0]), limit);
  }
}

TEST(InetPool, ServesManyThreadsAtOnce) {
  const TPeer peer([](const std::string& head) {
    return Has(head, "Authorization") ? Reply(200, "", PathOf(head))
                                      : Reply(401, "WWW-Authenticate: Digest nonce=\"n\"\r\n");
  });
  std::vector<std::jthread> threads;
  for (int thread = 0; thread < 4; ++thread) {
    threads.emplace_back([&, path = "/" + std::to_string(thread)] {
      for (int i = 0; i < 50; ++i)
        ASSERT_EQ(Get(ConnectTo(peer.Port(), "a", "b"), path).Body, path);
    });
  }
}

TEST(InetConnect, FailsWithoutAPeer) {
  const TPeer local(Always(Reply(200)));
  EXPECT_FALSE(InternetConnect(PatientHandle(), "no such name", local.Port()));
  EXPECT_EQ(local.ConnectionCount(), 0);
  EXPECT_FALSE(InternetConnect(PatientHandle(), "127.0.0.1", FreePort()));

  const TDeafPort deaf;
  const TInetHandle inet(InternetOpen());
  inet->ConnectTimeOut = 50;
  EXPECT_FALSE(InternetConnect(inet, "127.0.0.1", deaf.Address.Port));
}

TEST(InetConnect, EveryWaitEndsOnAbortAndOnTheCallersInterrupt) {
  const TDeafPort deaf;
  const TPeer peer(
      [](const auto& head) { return PathOf(head) == "/" ? "" : "HTTP/1.1 200 OK\n\n"; });
  TInterrupt interrupt, endOfTest;
  const TScriptedServer stalled([&](TConnection&) { endOfTest.WaitFor(kPatienceMs); });
  const TInetHandle inet = PatientHandle("", &interrupt);
  const auto connectToDeaf = [&](PInet handle) {
    return InternetConnect(handle, "127.0.0.1", deaf.Address.Port) != nullptr;
  };
  for (TInterrupt* const flag : {&inet->Abort, &interrupt}) {
    ExpectInterrupted(*flag, [&] { return connectToDeaf(inet); });

    const TInetHandle lockHolder = PatientHandle();
    auto holding = std::async(std::launch::async, connectToDeaf, PInet{lockHolder});
    holding.wait_for(std::chrono::milliseconds(50));
    ExpectInterrupted(*flag, [&] { return connectToDeaf(inet); });
    lockHolder->Abort.Set();

    EXPECT_TRUE(InternetConnect(inet, "127.0.0.1", stalled.Port()));
    ExpectInterrupted(*flag, [&] { return SendRequest(inet, std::string(20'000'000, 'x')); });

    EXPECT_TRUE(InternetConnect(inet, "127.0.0.1", peer.Port()));
    ExpectInterrupted(*flag, [&] { return Ask(inet, "/").Ok; });
    EXPECT_TRUE(Ask(inet, "/stream").Ok);
    ExpectInterrupted(*flag, [&] { return !ReadBody(inet).empty(); });
  }
  endOfTest.Set();
}

TEST(InetConnect, SendsAllOfALongText) {
  const std::string text(8'000'000, 'x');
  const TScriptedServer server([&](TConnection& connection) {
    if (connection.Read(text.size()) == text) connection.Send(Reply(200));
  });
  const TInetHandle inet = ConnectTo(server.Port());
  EXPECT_EQ(ZVSendSocket(inet, text), static_cast<int>(text.size()));
  int status = 0;
  EXPECT_TRUE(QueryInfo(inet, status) && IsReplyStatus(inet, 200));
}

TEST(InetConnect, ConnectsACallersSocket) {
  const TPeer peer(Always(""));
  const TDeafPort deaf;
  TInterrupt interrupt;
  const auto connect = [&](int port, uint32_t timeoutMs) {
    TZVSocket socket = ZVOpenSocket();
    const bool connected = ZVCreateSocket(socket, {deaf.Address.Host, static_cast<uint16_t>(port)},
                                          timeoutMs, &interrupt);
    return ZVOnlyCloseSocket(socket) && connected;
  };
  for (const uint32_t timeoutMs : {0, kPatienceMs}) {
    EXPECT_TRUE(connect(peer.Port(), timeoutMs));
    EXPECT_FALSE(connect(FreePort(), timeoutMs));
    ExpectInterrupted(interrupt, [&] { return connect(deaf.Address.Port, timeoutMs); });
  }
  EXPECT_FALSE(connect(deaf.Address.Port, 50));
}

}  // namespace
}  // namespace vidpack::test
