#include <gtest/gtest.h>

#include <vidpack/netclient/internal/InetHandle.h>

#include "tests/netclient/Peer.h"
#include "tests/support/WebServer.h"

namespace vidpack::test {
namespace {

// Python's own parser and MD5 judge a Digest line.
bool IsRightDigest(const std::string& line, const std::string& method,
                   const std::string& password) {
  return RunPythonFile("tests/support/digest_judge.py", {line, method, password}) == "True\n";
}

TPeer::TAnswer Challenge(const std::string& fields) {
  return [fields](const std::string& head) {
    return Has(head, "\nAuthorization:") ? Reply(200) : Reply(401, fields + "\r\n", "denied");
  };
}

TEST(InetLogin, WorksAtARealServer) {
  for (const auto login : {TWebServer::Basic, TWebServer::Digest}) {
    const TWebServer server({.Login = login, .Realm = "door, left"});
    server.Put("a", "picture");
    const TInetHandle inet = ConnectTo(server.Port(), "admin", "wrong");
    EXPECT_EQ(Get(inet, "/a"), (TOutcome{false, 401}));
    EXPECT_EQ(inet->AuthInfo.realm, "door, left");

    EXPECT_TRUE(InternetSetOption(inet, kOptionPassword, "secret and more", 6));
    for (int i = 0; i < 10; ++i) ASSERT_EQ(Get(inet, "/a?x=1"), (TOutcome{true, 200, "picture"}));
    // What one handle has learned does not let another in.
    EXPECT_EQ(Get(ConnectTo(server.Port()), "/a"), (TOutcome{false, 401}));
  }
}

TEST(InetLogin, AnswersEveryKindOfDigest) {
  const std::pair<std::string, std::string> kCases[] = {
      {R"(Digest realm="a, \"b\"", nonce="n")", "\", nc=00000001, cnonce=\""},
      {R"(Digest realm="qop=x",nonce="n",qop="auth-int,auth",opaque="o")", "\"o\", qop=auth, "},
      {R"(Digest qop="auth-int", realm="r", nonce="n")", "qop=auth-int"},
      {R"(digest algorithm="MD5-sess", qop=auth, realm="r", nonce="n")", "algorithm=MD5-sess"},
      {"Basic realm=\"b\", Digest realm=\"r\", nonce=\"n\"\r\nX: qop=auth", "realm=\"r\""},
      {"Digest algorithm=SHA-256, nonce=\"s\"\r\nWWW-Authenticate: Digest realm=\"r\", nonce=\"n\"",
       "nonce=\"n\", uri=\"/a\", algorithm=MD5, "},
  };
  for (const auto& [challenge, expected] : kCases) {
    const TPeer peer(Challenge("WWW-Authenticate: " + challenge));
    ASSERT_TRUE(Get(ConnectTo(peer.Port(), "b\"ö\\b", "pä"), "/a").Ok) << challenge;
    const std::string line = GetHeaderValue(peer.Requests().back(), "Authorization");
    EXPECT_TRUE(Has(line, expected)) << line;
    EXPECT_TRUE(IsRightDigest(line, "GET", "pä")) << line;
  }
}

TEST(InetLogin, ThePasswordFollowsARedirectOnlyOnItsOwnHost) {
  const TPeer target(Challenge("WWW-Authenticate: Basic realm=\"r\""));
  const TPeer origin([&](const std::string& head) {
    if (!Has(head, "Authorization")) return Reply(401, "WWW-Authenticate: Basic realm=\"r\"\r\n");
    return Reply(302, "Location: /" + PathOf(head) + ":" + std::to_string(target.Port()) + "\r\n");
  });
  EXPECT_EQ(Get(ConnectTo(origin.Port(), "admin", "secret"), "/localhost"), (TOutcome{false, 401}));
  for (const std::string& head : target.Requests()) EXPECT_FALSE(Has(head, "Authorization"));

  EXPECT_TRUE(Get(ConnectTo(origin.Port(), "admin", "secret"), "/127.0.0.1").Ok);
  EXPECT_EQ(GetHeaderValue(target.Requests().back(), "Authorization"), "Basic YWRtaW46c2VjcmV0");
}

TEST(InetLogin, TheRetryDoesNotReadTheRestOfTheRefusal) {
  const TScriptedServer server([](TConnection& connection) {
    for (std::string head, rest; !(head = connection.ReadHead()).empty(); rest = "late") {
      connection.Send(rest + (Has(head, "Authorization")
                                  ? Reply(200, "", "in")
                                  : "HTTP/1.1 401 No\r\nWWW-Authenticate: Basic\r\n"
                                    "Content-Length: 4\r\n\r\n"));
    }
  });
  EXPECT_EQ(Get(ConnectTo(server.Port(), "a", "b")), (TOutcome{true, 200, "in"}));
}

TEST(InetProxy, TunnelsThroughARealProxyToAProtectedServer) {
  const TPeer camera(Always(Reply(200, "", "picture")));
  const TWebServer server({.Login = TWebServer::Digest, .ForwardToPort = camera.Port()});
  const TProxyServer proxy("gate", "keeper");
  const TInetHandle inet = ConnectTo(server.Port(), "admin", "secret", proxy.Address());
  EXPECT_EQ(Get(inet), (TOutcome{false, 407}));
  EXPECT_EQ(inet->ProxyInfo.realm, "Tinyproxy");
  InternetSetOption(inet, kOptionProxyUserName, "gate");
  InternetSetOption(inet, kOptionProxyPassword, "wrong");
  EXPECT_EQ(Get(inet), (TOutcome{false, 407}));
  InternetSetOption(inet, kOptionProxyPassword, "keeper");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Get(inet), (TOutcome{true, 200, "picture"}));
  EXPECT_EQ(proxy.TunnelCount(), 1);

  const TProxyServer open;
  EXPECT_EQ(Get(ConnectTo(FreePort(), "", "", open.Address())), (TOutcome{false, 0}));
}

TEST(InetProxy, ItsLoginStaysInTheConnectRequest) {
  const std::string challenge = "Proxy-Authenticate: Digest realm=\"p\", nonce=\"n\"\r\n";
  // Inside the tunnel it plays a server that fishes for the proxy's password.
  const TPeer proxy([&](const std::string& head) {
    const bool isLogin = head.starts_with("CONNECT") && Has(head, "Proxy-Authorization");
    return isLogin ? "HTTP/1.0 200 Established\r\n\r\n" : Reply(407, challenge);
  });
  const TInetHandle inet = PatientHandle("127.0.0.1: " + std::to_string(proxy.Port()));
  ASSERT_TRUE(InternetConnect(inet, "cam.invalid", 0));
  InternetSetOption(inet, kOptionProxyUserName, "gate");
  InternetSetOption(inet, kOptionProxyPassword, "keeper");
  EXPECT_EQ(Get(inet), (TOutcome{false, 407}));

  const TStrings requests = proxy.Requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0], "CONNECT cam.invalid:80 HTTP/1.1\r\nHost: cam.invalid:80\r\n\r\n");
  const std::string line = GetHeaderValue(requests[1], "Proxy-Authorization");
  EXPECT_TRUE(Has(line, "uri=\"cam.invalid:80\"") && !Has(line, "qop")) << line;
  EXPECT_TRUE(IsRightDigest(line, "CONNECT", "keeper"));
  EXPECT_TRUE(requests[2].starts_with("GET / HTTP/1.1") && !Has(requests[2], "Authorization"));
}

}  // namespace
}  // namespace vidpack::test
