#include <gtest/gtest.h>

#include <vidpack/netclient/internal/InetHandle.h>

#include "tests/netclient/Peer.h"
#include "tests/support/RtspServer.h"

namespace vidpack::test {
namespace {

std::string Answer(const std::string& head) {
  const std::string sdp =
      "v=0\r\ns=cam=1\r\na=control:*\r\nm=video 0 RTP/AVP 96\r\na=fmtp:96 m=1\r\na=control:v\r\n"
      "m=audio 0 RTP/AVP 0\r\na=control:rtsp://cam/a";
  if (!head.starts_with("DESCRIBE")) {
    return "RTSP/1.0 200 OK\r\nSession: 7;timeout=60\r\n"
           "Transport: RTP/AVP;unicast;client_port=5000-5001;server_port=6970-6971\r\n\r\n";
  }
  // Longer than one read of the header can bring along.
  const std::string body = "i=" + std::string(9000, 'x') + "\r\n" + sdp;
  return "RTSP/1.0 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

TEST(InetRTSP, HoldsExactlyThisConversation) {
  const TPeer peer(Answer);
  const TInetHandle inet = PatientHandle();
  ASSERT_TRUE(RtspInternetConnect(inet, "127.0.0.1", peer.Port(), "/s", "a b", "p@\r\n"));
  ASSERT_TRUE(SendRTSPCmd(inet, "OPTIONS") && SendRTSPCmd(inet, "DESCRIBE"));
  ASSERT_EQ(inet->ChannelCount(), 2);
  EXPECT_FALSE(SendRTSPCmd(inet, "SETUP"));
  inet->CurChannel = 0;
  TZVMChannelRTSP& video = inet->ChannelRTSP[0];
  video.ClientPort = 4000;
  ASSERT_TRUE(SendRTSPCmd(inet, "SETUP") && SendRTSPCmd(inet, "PLAY"));
  EXPECT_EQ(std::tie(video.TypeMedia, video.Transport, video.ClientPort, video.ServerPort),
            std::make_tuple("video", "RTP/AVP", 5000, 6970));

  const std::string url = "rtsp://a%20b:p%40%0D%0A@127.0.0.1:" + std::to_string(peer.Port()) + "/s";
  const auto request = [&](std::string method, std::string tail, std::string lines) {
    return method + " " + url + tail + " RTSP/1.0\r\nCSeq: " + lines +
           "User-Agent: TALMIXO\r\n\r\n";
  };
  EXPECT_EQ(peer.Requests(),
            (TStrings{
                request("OPTIONS", "", "1\r\n"),
                request("DESCRIBE", "", "2\r\nAccept: application/sdp\r\n"),
                request("SETUP", "/v", "3\r\nTransport: RTP/AVP;unicast;client_port=4000-4001\r\n"),
                request("PLAY", "", "4\r\nSession: 7;timeout=60\r\nRange: npt=0.000-\r\n"),
            }));

  ASSERT_TRUE(SendRTSPCmd(inet, "DESCRIBE"));
  ASSERT_EQ(inet->ChannelCount(), 2);
  inet->CurChannel = 1;
  EXPECT_TRUE(SendRTSPCmd(inet, "SETUP"));
  EXPECT_EQ(PathOf(peer.Requests().back()), "rtsp://cam/a");
}

TEST(InetRTSP, MakesARealServerSendVideo) {
  const TRtspServer server({.Sound = true});
  std::string host, path;
  uint16_t port = 0;
  ParseURL2(server.URL(), host, path, port, 0);
  const TInetHandle inet = PatientHandle();
  ASSERT_TRUE(RtspInternetConnect(inet, host, port, path));
  ASSERT_TRUE(SendRTSPCmd(inet, "OPTIONS") && SendRTSPCmd(inet, "DESCRIBE"));
  ASSERT_EQ(inet->ChannelCount(), 2);
  EXPECT_EQ(inet->ChannelRTSP[1].TypeMedia, "audio");

  TZVSocket media = ZVOpenSocket(skUDP);
  ASSERT_EQ(ZVMBind(media, {0, static_cast<uint16_t>(FreePort())}), 0);
  inet->CurChannel = 0;
  inet->ChannelRTSP[0].ClientPort = LocalAddress(media).Port;
  EXPECT_TRUE(SendRTSPCmd(inet, "SETUP") && SendRTSPCmd(inet, "PLAY"));
  EXPECT_NE(inet->ChannelRTSP[0].ServerPort, 0);
  EXPECT_TRUE(WaitForSocket(media, swRead, kPatienceMs));
  EXPECT_TRUE(SendRTSPCmd(inet, "TEARDOWN"));
  ZVMCloseSocket(media);
}

TEST(InetRTSP, TheProbeTakesALoginRequestForAnAnswer) {
  const TRtspServer locked({.UserName = "admin", .Password = "secret"});
  EXPECT_TRUE(CheckRTSP_URL("", locked.URL(), "admin", "secret", zvtMedium, 0));
  EXPECT_FALSE(CheckRTSP_URL("", locked.URL() + "-none", "", "", zvtMedium, 0));

  for (const std::string reply :
       {"HTTP/1.1 200 OK\r\n\r\n", "RTSP/1.0 200 OK\r\nContent-Length: 9999999999\r\n\r\nv=0"}) {
    const TScriptedServer server([&](TConnection& connection) {
      if (!connection.ReadHead().empty()) connection.Send(reply);
    });
    EXPECT_FALSE(CheckRTSP_URL("", "127.0.0.1", "", "", zvtMedium, server.Port()));
  }
}

}  // namespace
}  // namespace vidpack::test
