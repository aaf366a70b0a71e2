// The handle of the HTTP and RTSP client, and what it is made of. MZVInet.h has the calls.
#pragma once

#include <vidpack/netclient/ReplyBody.h>
#include <vidpack/platform/Export.h>
#include <vidpack/platform/Sockets.h>

#include <memory>
#include <string>
#include <vector>

namespace vidpack {

// The connections that one origin may have in use at once; read when it is first contacted.
VIDPACK_EXPORT inline int glZVInetMaxConnect = 8;
// The most logins that a reader tries for one stream.
VIDPACK_EXPORT inline int glLoginAttemptCount = 5;

enum TZVConnectProtocol : uint8_t { zvcpHTTP, zvcpRTSP };
enum TZVRTSPTypeMedia : uint8_t { zvrtspVideo, zvrtspAudio };
enum TZVTimeOut : uint8_t { zvtShort, zvtMedium, zvtLong, zvtHuge };
enum TZVMTypeAuth : uint8_t { zvmttaUnknow, zvmtaBasic, zvmtaDigest };

// The login at a server or at a proxy.
struct VIDPACK_EXPORT TZVMHeaderInfo {
  std::string UserName;
  std::string Password;
  std::string realm;
  std::string algorithm;
  std::string qop;
  std::string nonce;
  std::string cnonce;
  int nc = 0;
  TZVMTypeAuth TypeAuth = zvmttaUnknow;
  int TryCount = 0;  // refusals in a row; set it to 0 with new credentials
};

// One media section of an RTSP stream. Set ClientPort before SETUP; Index and IsPlay are yours.
struct VIDPACK_EXPORT TZVMChannelRTSP {
  std::string TypeMedia;  // "video", "audio"
  std::string Control;
  std::string Transport;
  int ClientPort = 0;
  int ServerPort = 0;
  int Index = -1;
  bool IsPlay = false;
};

// What InternetCloseHandle lowers step by step.
enum TInetStage : uint8_t { stageFreed, stageOpened, stageConnected, stageRequest, stageReply };

namespace inet {
struct TConnection;
}

// Session, connection and request in one. One thread uses it at a time; only Abort may be set from
// another.
struct VIDPACK_EXPORT TInet {
  // Either of them ends every wait of the handle at once, and the call fails.
  TInterrupt Abort;
  const TInterrupt* Interrupt = nullptr;  // the caller's; it must outlive the handle
  bool IsAborted() const { return Abort.IsSet() || (Interrupt && Interrupt->IsSet()); }

  // Whom it talks to. The origin is the host that InternetConnect was given; the receiver is the
  // one that gets the requests, which a redirect changes.
  TZVConnectProtocol Protocol = zvcpHTTP;
  std::string Agent;
  std::string ProxyHost;  // empty for none
  uint16_t ProxyPort = 0;
  std::string OriginHost;
  uint16_t OriginPort = 0;
  std::string OriginFileName;
  std::string ReceiverHost;
  uint16_t ReceiverPort = 0;
  uint16_t DefaultPort = 0;

  // The connection.
  TInetStage StepConnect = stageOpened;
  TZVSocket Socket = kNoSocket;
  TSocketAddress SockAddr;
  std::shared_ptr<inet::TConnection> Connection;  // the pool's record of Socket
  int64_t LastUpdate = 0;                         // TickCount of the last send or receive
  int ErrCode = 0;                                // the result of that, or the last status
  std::string VersionProtocol;
  bool isKeepAlive = false;
  bool IsCloseSocket = false;
  bool IsProxy = false;  // the server answered 305

  // The request.
  std::string Query;     // the method
  std::string FileName;  // the path
  std::string req;       // the whole text

  // The reply.
  std::string Header;
  uint32_t ContentLength = 0;  // of the last 200 reply; 0 when it named none
  uint64_t BytesRead = 0;      // body bytes handed out
  TReplyBody Body;
  std::string Buffer;  // body bytes received but not handed out
  bool IsLocation = false;
  bool IsRedirect = false;
  bool IsRedirectLoop = false;  // the redirect leads back to where the request began or now is
  int RedirectCount = 0;
  bool IsServiceUnavailable = false;

  bool Chunked() const { return Body.IsChunked(); }
  // All that the reply announced has been handed out: a caller may stop here, and so need not wait
  // for the read that times out on a kept-alive connection.
  bool IsBodyComplete() const { return Buffer.empty() && Body.IsComplete(); }
  // After the last read: the reply announced more than it delivered.
  bool IsBodyCutShort() const { return Body.IsIncomplete(); }

  // Logins.
  std::string Session;  // 32 hexadecimal digits, new with every InternetConnect
  bool isAuthorize = false;
  TZVMHeaderInfo AuthInfo;
  TZVMHeaderInfo ProxyInfo;
  std::string ProxyChallenge;   // the header with which the proxy last asked for a login
  bool IsProxyRefusal = false;  // it refused, so the request was not sent

  // RTSP.
  std::string URL;
  std::string ContentBase;
  std::string SessionNum;
  int64_t CSeq = 0;
  std::vector<TZVMChannelRTSP> ChannelRTSP;
  int CurChannel = -1;  // the one that SETUP addresses
  int ChannelCount() const { return static_cast<int>(ChannelRTSP.size()); }

  // The limits in force, in milliseconds. Change them before InternetConnect: from then on they
  // are shared by the handles of one origin.
  int64_t ConnectTimeOut = 0;  // of one round
  int ConnectTry = 0;          // rounds
  int64_t WaitSend = 0;
  int64_t WaitRecv = 0;
  int ConnectCount = 0;  // sockets that one connect opens

  // The profile that SetInetTimeOut wrote.
  int cOPEN_CONNECT = 0;  // sockets for each connect
  int cTRY_READ = 0;      // dead sockets that end one read
  int cADD_CONNECT = 0;   // tries of a send beyond cOPEN_CONNECT
  int cZVINET_CONNECT_TIMEOUT = 0;
  int cZVINET_CONNECT_TRY = 0;
  int cZVINET_WAIT_RECV = 0;
  int cZVINET_WAIT_SEND = 0;
  int cZVINET_SLEEP_TIME = 0;  // for callers that poll; the client's waits end when bytes come
  int cZVINET_READ_TRY = 0;
};

using PInet = TInet*;

}  // namespace vidpack
