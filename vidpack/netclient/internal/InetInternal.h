// What the files of the client call in each other. Lock order: an origin's host lock, then one of
// the lists (pool, hosts, names, handles), never two of those at once.
#pragma once

#include <vidpack/platform/Export.h>
#include <vidpack/platform/ThreadSafety.h>

#include <vidpack/netclient/MZVInet.h>
#include <vidpack/netclient/internal/InetHandle.h>
#include <vidpack/netclient/internal/InetText.h>

namespace vidpack::inet {

inline constexpr int kStatusOK = 200;
inline constexpr int kStatusUnauthorized = 401;
inline constexpr int kStatusProxyLogin = 407;
inline constexpr int kStatusUnavailable = 503;
inline constexpr int kStatusTimedOut = 504;

struct VIDPACK_INTERNAL TEndpoint {
  std::string Host;
  uint16_t Port = 0;

  auto operator<=>(const TEndpoint&) const = default;
};

inline TEndpoint Origin(const TInet& inet) { return {inet.OriginHost, inet.OriginPort}; }
inline TEndpoint Receiver(const TInet& inet) {
  return {inet.ReceiverHost, inet.ReceiverPort != 0 ? inet.ReceiverPort : inet.DefaultPort};
}

inline std::string TunnelTarget(const TInet& inet) {
  return Concat(inet.ReceiverHost, ':', std::to_string(Receiver(inet).Port));
}

// A connection serves only handles with the same route.
struct VIDPACK_INTERNAL TRoute {
  explicit TRoute(const TInet& inet)
      : Agent(inet.Agent),
        Proxy{inet.ProxyHost, inet.ProxyPort},
        Origin(inet::Origin(inet)),
        Receiver(inet::Receiver(inet)) {}

  bool operator==(const TRoute&) const = default;

  std::string Agent;
  TEndpoint Proxy;
  TEndpoint Origin;
  TEndpoint Receiver;
};

// The pool's lock (InetPool.cpp): over the list of connections and their use.
extern TMutex gPoolLock;

// The pool closes the socket while it is idle, the handle while it is in use.
struct VIDPACK_INTERNAL TConnection {
  const TRoute Route;
  const TZVSocket Socket;
  bool IsUsed VIDPACK_GUARDED_BY(gPoolLock) = false;
  int64_t LastUpdate VIDPACK_GUARDED_BY(gPoolLock) = 0;
  // Only for the handle that uses it.
  bool IsTunnel = false;
  bool IsReusable = true;  // no byte of an earlier reply is still to come
};

// ---- InetPool.cpp

VIDPACK_INTERNAL bool TakePooledConnection(TInet& inet);
// The first goes to the handle, the others wait in the pool.
VIDPACK_INTERNAL void AddConnections(TInet& inet, std::span<const TZVSocket> sockets);
// Back to the pool if it can serve again; otherwise closed.
VIDPACK_INTERNAL void ReleasePooledConnection(TInet& inet);
VIDPACK_INTERNAL void CloseConnection(TInet& inet);
// True when the peer has closed it, or has sent what nobody asked for.
VIDPACK_INTERNAL bool IsSpoiled(TZVSocket socket);
VIDPACK_INTERNAL void ClearPool();

// ---- InetHosts.cpp

// Lets one handle at a time connect to an origin. An abort ends the wait, and it is not held.
class VIDPACK_INTERNAL THostLock {
 public:
  explicit THostLock(const TInet& inet);
  ~THostLock();
  THostLock(const THostLock&) = delete;
  THostLock& operator=(const THostLock&) = delete;

  bool IsHeld() const { return FIsHeld; }

 private:
  const TEndpoint FOrigin;
  const std::shared_ptr<TInterrupt> FReleased = std::make_shared<TInterrupt>();
  bool FIsHeld = false;
};

VIDPACK_INTERNAL uint32_t LookUp(const TInet& inet, const std::string& host);
VIDPACK_INTERNAL void ClearHosts();
VIDPACK_INTERNAL size_t CachedNameCount();

// ---- InetTransport.cpp

// False when the time ran out or the handle was aborted.
VIDPACK_INTERNAL bool WaitForAny(const TInet& inet, std::span<TSocketWatch> watches,
                                 int64_t timeoutMs);
// Gives the handle a connection to its receiver, unless it has one.
VIDPACK_INTERNAL bool Connect(TInet& inet);
// The same, but one that is fit to carry a new request.
VIDPACK_INTERNAL bool ConnectForRequest(TInet& inet);
// On the handle's socket only.
VIDPACK_INTERNAL bool SendAll(TInet& inet, std::string_view text);
// Calls `connect` before each try, and gives up when that fails.
VIDPACK_INTERNAL bool SendWithRetries(TInet& inet, std::string_view text, bool (*connect)(TInet&));

// What Receive gives in place of a count; 0 is the end of the stream.
enum TReceiveFailure : int { kReceiveFailed = -1, kReceiveTimedOut = -2, kReceiveDeadSocket = -3 };
VIDPACK_INTERNAL int Receive(TInet& inet, std::span<uint8_t> buffer, int64_t deadline);

// ---- InetHeaders.cpp

// The values of all the fields of that name.
VIDPACK_INTERNAL std::vector<std::string_view> FieldValues(std::string_view header,
                                                           std::string_view name);
// The items of a comma-separated list, trimmed; a comma inside quotes separates nothing.
VIDPACK_INTERNAL std::vector<std::string_view> ListItems(std::string_view list);
VIDPACK_INTERNAL std::string Quote(std::string_view text);

struct VIDPACK_INTERNAL TStatusLine {
  std::string_view Version;
  int Code = 0;
};
VIDPACK_INTERNAL TStatusLine ReadStatusLine(std::string_view header);
// The code if it is among `known` and the version starts with `protocol`; otherwise 0.
VIDPACK_INTERNAL int KnownStatus(std::string_view header, std::string_view protocol,
                                 std::span<const int> known);

// Leaves out empty lines and adds the blank one at the end. Empty when a line holds CR, LF or NUL,
// with which a value could start a line or a request of its own.
VIDPACK_INTERNAL std::string JoinRequest(std::span<const std::string> lines);
VIDPACK_INTERNAL std::string AgentLine(const TInet& inet);

// ---- InetReply.cpp

// Reads up to the blank line within WaitRecv; `rest` gets what came after it. Gives the header's
// size or a TReceiveFailure.
VIDPACK_INTERNAL int ReceiveHeader(TInet& inet, std::string& header, std::string& rest);
// Call when Body has changed.
VIDPACK_INTERNAL void UpdateReusable(TInet& inet);

// ---- InetHTTPReply.cpp, InetRTSP.cpp. Both find the start of the body in Buffer.

VIDPACK_INTERNAL int ParseHTTPHeader(TInet& inet);
// Also reads the rest of the body; nothing when that does not come.
VIDPACK_INTERNAL std::optional<int> ParseRTSPHeader(TInet& inet);

// ---- InetLogin.cpp

VIDPACK_INTERNAL std::string GetMD5Hex(std::string_view text);
// Keeps the header as ProxyChallenge if it holds one.
VIDPACK_INTERNAL void LearnProxyChallenge(TInet& inet, const std::string& header);
// These answer the challenge in Header and in ProxyChallenge; empty when there is none.
VIDPACK_INTERNAL std::string ServerAuthorization(TInet& inet);
VIDPACK_INTERNAL std::string ProxyAuthorization(TInet& inet);

// ---- InetTunnel.cpp

// ConnectForRequest, and through a proxy the tunnel too.
VIDPACK_INTERNAL bool ConnectForHTTP(TInet& inet);

}  // namespace vidpack::inet
