// The HTTP and RTSP client with which the library talks to cameras. It has no thread of its own and
// throws nothing for a network failure. Every wait is bounded, and ends at once when the handle's
// Abort or the caller's interrupt is set.
//
//   TInetHandle inet(InternetOpen("", "", &thread.Termination()));
//   int status = 0;
//   if (InternetConnect(inet, "door.example", 80, "admin", password) &&
//       HttpSendRequest(HttpOpenRequest(inet, "GET", "/video.mjpg")) &&
//       HttpQueryInfo(inet, status)) {
//     for (size_t count; InternetReadFile(inet, block, count) && count > 0;) Use(block, count);
//   }
#pragma once

#include <vidpack/netclient/MZVInetSocket.h>
#include <vidpack/netclient/MZVInetTypes.h>
#include <vidpack/netclient/Mzvinetutils.h>
#include <vidpack/platform/Export.h>

#include <memory>
#include <span>

namespace vidpack {

enum TInetService : int { kServiceHTTP = 3, kServiceRTSP = 4 };

enum TInetOption : int {
  kOptionUserName = 28,
  kOptionPassword = 29,
  kOptionProxyUserName = 43,
  kOptionProxyPassword = 44,
};

// ---- Handles. Here and for HTTP and RTSP, a null handle makes a call fail.

// Never null. `proxy` is "host" (port 8080), "host:port" or empty.
VIDPACK_EXPORT PInet InternetOpen(std::string_view agent = {}, std::string_view proxy = {},
                                  const TInterrupt* interrupt = nullptr);

// Sets the sockets for each connect and the retries; the waits stay those of zvtMedium.
VIDPACK_EXPORT void SetInetTimeOut(PInet inet, TZVTimeOut timeOut);

// The same handle, or null when no connection could be made; it must be closed either way.
VIDPACK_EXPORT PInet InternetConnect(PInet inet, std::string_view host, uint16_t port,
                                     std::string_view user = {}, std::string_view password = {},
                                     int service = kServiceHTTP);

// False for an unknown option. The prepared request is rebuilt, so it can be sent again at once.
VIDPACK_EXPORT bool InternetSetOption(PInet inet, int option, std::string_view value);
// Takes only the first `length` characters.
VIDPACK_EXPORT bool InternetSetOption(PInet inet, int option, std::string_view value,
                                      size_t length);

// Lowers the handle by one stage: it ends the request, then the connection, then frees the handle.
// A handle that is already freed is left alone.
VIDPACK_EXPORT bool InternetCloseHandle(PInet inet);

// ---- What a handle holds. The handle must not be null.

// Ends every wait of the handle at once, from any thread, and the call in it fails; Reset lets it
// work again.
VIDPACK_EXPORT TInterrupt& GetInetAbort(PInet inet);
// The caller's interrupt, which must outlive the handle; null for none.
VIDPACK_EXPORT void SetInetInterrupt(PInet inet, const TInterrupt* interrupt);

// The limits in force, in milliseconds. Change them before InternetConnect: from then on they are
// shared by the handles of one origin.
struct TInetWaits {
  int64_t ConnectTimeOut = 0;  // of one round
  int64_t WaitSend = 0;
  int64_t WaitRecv = 0;
};
VIDPACK_EXPORT TInetWaits GetInetWaits(PInet inet);
VIDPACK_EXPORT void SetInetWaits(PInet inet, const TInetWaits& waits);

// The header of the last reply, and its status code.
VIDPACK_EXPORT const std::string& GetReplyHeader(PInet inet);
VIDPACK_EXPORT int GetInetErrCode(PInet inet);
// All that the reply announced has been handed out: a caller may stop here, and so need not wait
// for the read that times out on a kept-alive connection.
VIDPACK_EXPORT bool IsBodyComplete(PInet inet);
// After the last read: the reply announced more than it delivered.
VIDPACK_EXPORT bool IsBodyCutShort(PInet inet);
// The redirect leads back to where the request began or now is.
VIDPACK_EXPORT bool IsRedirectLoop(PInet inet);

// The login at the server, or at the proxy.
VIDPACK_EXPORT TZVMHeaderInfo& GetLoginInfo(PInet inet, bool atProxy = false);

// The media sections that DESCRIBE found, and the one that SETUP addresses.
VIDPACK_EXPORT std::span<TZVMChannelRTSP> GetRTSPChannels(PInet inet);
VIDPACK_EXPORT void SetRTSPChannel(PInet inet, int channel);

// Owns a handle, and closes it fully from whatever stage it is at.
class VIDPACK_EXPORT TInetHandle {
 public:
  TInetHandle() = default;
  explicit TInetHandle(PInet inet) : FInet(inet) {}

  operator PInet() const { return FInet.get(); }
  PInet operator->() const { return FInet.get(); }

 private:
  struct TCloser {
    void operator()(PInet inet) const;
  };
  std::unique_ptr<TInet, TCloser> FInet;
};

// ---- HTTP

// Prepares a request and gives the same handle. The one before it need not have been closed.
VIDPACK_EXPORT PInet HttpOpenRequest(PInet inet, std::string_view verb,
                                     std::string_view objectName);

// Connects again when it must, and opens the tunnel when there is a proxy. False also for a request
// whose values hold CR, LF or NUL. True when the proxy refused the login: HttpQueryInfo tells that.
VIDPACK_EXPORT bool HttpSendRequest(PInet inet);

// Reads the reply's header, follows up to four redirects and answers a challenge once. Look at
// `status` first, since the result is false for 401 and 407 (login refused), 503, 504 (no reply in
// time) and a fifth redirect. A redirect that leads back is answered as it came: see
// IsRedirectLoop. An unusual status reads as 0.
VIDPACK_EXPORT bool HttpQueryInfo(PInet inet, int& status);

// Waits for body bytes. True with `count` 0 at the end of the stream or after the last chunk; false
// when none came within WaitRecv. It does not stop at Content-Length: see IsBodyComplete.
VIDPACK_EXPORT bool InternetReadFile(PInet inet, std::span<uint8_t> buffer, size_t& count);

// ---- RTSP

VIDPACK_EXPORT PInet RtspInternetConnect(PInet inet, std::string_view host, uint16_t port,
                                         std::string_view path, std::string_view user = {},
                                         std::string_view password = {});

// One whole exchange; true for status 200 and 401, which ErrCode tells apart.
VIDPACK_EXPORT bool SendRTSPCmd(PInet inet, std::string_view method);

// Its three steps.
VIDPACK_EXPORT PInet RtspOpenRequest(PInet inet, std::string_view method);
VIDPACK_EXPORT bool RtspSendRequest(PInet inet);
VIDPACK_EXPORT bool RtspQueryInfo(PInet inet, int& status);

// ---- Probes. Each uses a handle of its own; `port` counts when the URL names none.

// The server answers a GET, with whatever status.
VIDPACK_EXPORT bool CheckHTTP_URL(std::string_view agent, std::string_view url,
                                  std::string_view user, std::string_view password,
                                  TZVTimeOut timeOut, uint16_t port,
                                  const TInterrupt* interrupt = nullptr);
// The server answers OPTIONS and DESCRIBE with 200 or 401.
VIDPACK_EXPORT bool CheckRTSP_URL(std::string_view agent, std::string_view url,
                                  std::string_view user, std::string_view password,
                                  TZVTimeOut timeOut, uint16_t port,
                                  const TInterrupt* interrupt = nullptr);
// The host takes a HEAD request.
VIDPACK_EXPORT bool CheckConnect(std::string_view agent, std::string_view url,
                                 std::string_view user, std::string_view password,
                                 TZVTimeOut timeOut, uint16_t port,
                                 const TInterrupt* interrupt = nullptr);

// ---- The pool and the caches, which all handles of the process share. From here on a handle must
// not be null.

// The limit of the handle's origin, and how much of it is left (0 or less: a connect fails).
VIDPACK_EXPORT int GetHostMaxConnectCount(PInet inet);
VIDPACK_EXPORT int GetAllowedNumberConnections(PInet inet);
// Sets that limit to half the handle's sockets for each connect.
VIDPACK_EXPORT void DecreaseMaxConnect(PInet inet);
// The origin's connections that were used in the last ten seconds, idle or not.
VIDPACK_EXPORT int GetHostConnectCount(PInet inet);
// Waits until they are fewer than the limit, or the handle is aborted.
VIDPACK_EXPORT void CheckMaxConnect(PInet inet);
VIDPACK_EXPORT void CloseAllFreeHostConnect(PInet inet);
// Copies LastUpdate to the pool's record of the handle's socket.
VIDPACK_EXPORT void UpdatePInet(PInet inet);
// Closes the connections that have been idle for more than ten seconds. A timer on the main thread
// calls it once a minute.
VIDPACK_EXPORT void FreeTimeOutSocketList();

// What is remembered of an origin: its receiver, version, flags, challenge and waits. Load is false
// for one that is not known yet.
VIDPACK_EXPORT bool LoadHostProperty(PInet inet);
VIDPACK_EXPORT void SaveHostProperty(PInet inet);

// The IPv4 address in network order, or 0. A name that resolved is not looked up again.
VIDPACK_EXPORT uint32_t ZVLookupName(const std::string& host);

// ---- Single steps, for those who speak to a server themselves

VIDPACK_EXPORT bool ZVSetConnect(PInet inet);
// Sends the text as it is, on new connections if it must. The byte count, or -1.
VIDPACK_EXPORT int ZVSendSocket(PInet inet, std::string_view text);
VIDPACK_EXPORT bool SendRequest(PInet inet, std::string_view text);
// Reads one reply header, with no redirect or login.
VIDPACK_EXPORT bool QueryInfo(PInet inet, int& status);
// Closes the socket, and takes it out of the pool.
VIDPACK_EXPORT void ZVCloseSocket(TZVSocket& socket);
// Closes the handle's socket and frees the handle; false for a null or freed one.
VIDPACK_EXPORT bool ZVRemoveSocket(PInet inet);
// Frees the handle; its socket goes back to the pool if it can serve again.
VIDPACK_EXPORT void ZVFreeConnect(PInet inet);

// The request texts; empty when a value holds CR, LF or NUL, and for SETUP without a channel.
VIDPACK_EXPORT std::string CreateHeaderHTTP(PInet inet);
VIDPACK_EXPORT std::string CreateHeaderRTSP(PInet inet);
// Counts CSeq up and gives its line.
VIDPACK_EXPORT std::string NextSeq(PInet inet);

// Learns the scheme and realm of the challenge in Header; `realm` is empty when there is none.
VIDPACK_EXPORT void ParseAuthenticate(PInet inet, std::string& realm);
// The line that answers that challenge, without its line end; empty when there is none.
VIDPACK_EXPORT std::string CreateAuthorization(PInet inet);

// The value of a field whose name starts a line, in any letter case; empty when there is none.
VIDPACK_EXPORT std::string GetHeaderValue(std::string_view header, std::string_view name);
// The value of a parameter in a list such as `Digest realm="a, b", nonce=c`, without its quotes.
VIDPACK_EXPORT std::string GetHeaderParam(std::string_view list, std::string_view name);
VIDPACK_EXPORT bool IsReplyStatus(PInet inet, int code);

VIDPACK_EXPORT uint16_t GetDefaultPort(TZVConnectProtocol protocol);
// Splits "host:port"; a port of 0 becomes `defaultPort`. True when there was a colon.
VIDPACK_EXPORT bool GetSeparationHostPort(std::string& host, uint16_t& port, uint16_t defaultPort);

// The same calls by their other names.
inline constexpr auto& ZVInternetOpen = InternetOpen;
inline constexpr auto& ZVInternetConnect = InternetConnect;
inline constexpr auto& ZVInternetCloseHandle = InternetCloseHandle;
inline bool ZVInternetSetOption(PInet inet, int option, std::string_view value, size_t length) {
  return InternetSetOption(inet, option, value, length);
}

// Initialize and Finalize call these.
VIDPACK_EXPORT void InitializeInet();
VIDPACK_EXPORT void FinalizeInet();

}  // namespace vidpack
