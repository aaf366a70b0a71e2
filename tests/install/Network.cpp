// The HTTP and RTSP client, through the installed headers, at a real web server and a real RTSP
// camera.
#include <gtest/gtest.h>
#include <vidpack/vidpack.h>

#include "tests/netclient/Peer.h"
#include "tests/support/RtspServer.h"
#include "tests/support/WebServer.h"

namespace vidpack::test {
namespace {

TEST(Network, TheHTTPClientLogsInAtAWebServer) {
  for (const auto login : {TWebServer::Basic, TWebServer::Digest}) {
    SCOPED_TRACE(login);
    const TWebServer server({.Login = login});
    server.Put("a", "picture");
    EXPECT_EQ(Get(ConnectTo(server.Port(), "admin", "wrong"), "/a"), (TOutcome{false, 401}));
    EXPECT_EQ(Get(ConnectTo(server.Port(), "admin", "secret"), "/a"),
              (TOutcome{true, 200, "picture"}));
  }
}

TEST(Network, TheRTSPProbeFindsACameraBehindItsLogin) {
  const TRtspServer camera({.UserName = "admin", .Password = "secret"});
  EXPECT_TRUE(CheckRTSP_URL("", camera.URL(), "admin", "secret", zvtMedium, 0));
  EXPECT_FALSE(CheckRTSP_URL("", camera.URL() + "-none", "", "", zvtMedium, 0));
}

}  // namespace
}  // namespace vidpack::test
