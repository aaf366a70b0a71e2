// What the process remembers of the hosts it has talked to, and of their names.
#include <vidpack/netclient/internal/InetInternal.h>
#include <vidpack/platform/Guarded.h>

#include <algorithm>
#include <map>

namespace vidpack {

using namespace inet;

namespace {

// It holds no credentials: those stay with the handle.
struct THostInfo {
  TEndpoint Receiver;
  TZVConnectProtocol Protocol = zvcpHTTP;
  std::string VersionProtocol;
  bool isKeepAlive = false;
  bool IsProxy = false;
  bool isAuthorize = false;
  bool IsCloseSocket = false;
  TZVMHeaderInfo AuthInfo;
  TZVMHeaderInfo ProxyInfo;
  int64_t ConnectTimeOut = 0;
  int64_t WaitSend = 0;
  int64_t WaitRecv = 0;
  int MaxConnect = glZVInetMaxConnect;
};

constexpr int64_t kShortestConnectMs = 1000;
constexpr int64_t kShortestWaitMs = 300;
// A peer names the hosts, in redirects. Far more than a program talks to, and a name is asked
// again after this long, so that a host that moved is found.
constexpr size_t kMostNames = 256;
constexpr int64_t kNameLifeMs = 600'000;

struct TKnownName {
  uint32_t Address = 0;
  int64_t Time = 0;  // when it was resolved
};

TGuarded<std::map<TEndpoint, THostInfo>> gHosts;
TGuarded<std::map<std::string, TKnownName>> gNames;
// The origins whose lock is held, each with the flag that its holder sets when it lets go.
TGuarded<std::map<TEndpoint, std::shared_ptr<TInterrupt>>> gHostLocks;

void CopyAuthState(const TZVMHeaderInfo& from, TZVMHeaderInfo& to) {
  to.realm = from.realm;
  to.algorithm = from.algorithm;
  to.qop = from.qop;
  to.nonce = from.nonce;
  to.cnonce = from.cnonce;
  to.nc = from.nc;
  to.TypeAuth = from.TypeAuth;
}

template <class TFrom, class TTo>
void CopyHostState(const TFrom& from, TTo& to) {
  to.VersionProtocol = from.VersionProtocol;
  to.isKeepAlive = from.isKeepAlive;
  to.IsProxy = from.IsProxy;
  to.isAuthorize = from.isAuthorize;
  to.IsCloseSocket = from.IsCloseSocket;
  CopyAuthState(from.AuthInfo, to.AuthInfo);
  CopyAuthState(from.ProxyInfo, to.ProxyInfo);
  to.ConnectTimeOut = from.ConnectTimeOut;
  to.WaitSend = from.WaitSend;
  to.WaitRecv = from.WaitRecv;
}

uint32_t LookUpCached(const std::string& host, const TInterrupt* abort, const TInterrupt* other) {
  const auto isOld = [](const TKnownName& name) { return TickCount() - name.Time >= kNameLifeMs; };
  const uint32_t known = gNames.With([&](auto& names) {
    const auto found = names.find(host);
    return found != names.end() && !isOld(found->second) ? found->second.Address : 0;
  });
  if (known != 0) return known;
  const uint32_t address = LookupName(host, abort, other);
  if (address == 0) return 0;
  gNames.With([&](auto& names) {
    std::erase_if(names, [&](const auto& entry) { return isOld(entry.second); });
    if (names.size() >= kMostNames && !names.contains(host)) {
      names.erase(std::ranges::min_element(names, {}, [](const auto& e) { return e.second.Time; }));
    }
    names[host] = {address, TickCount()};
  });
  return address;
}

}  // namespace

void SaveHostProperty(PInet inet) {
  gHosts.With([&](auto& hosts) {
    const auto [entry, isNew] = hosts.try_emplace(Origin(*inet));
    THostInfo& host = entry->second;
    host.Receiver = {inet->ReceiverHost, inet->ReceiverPort};
    host.Protocol = inet->Protocol;
    CopyHostState(*inet, host);
    if (isNew) return;
    host.ConnectTimeOut = std::max(host.ConnectTimeOut, kShortestConnectMs);
    host.WaitSend = std::max(host.WaitSend, kShortestWaitMs);
    host.WaitRecv = std::max(host.WaitRecv, kShortestWaitMs);
  });
}

bool LoadHostProperty(PInet inet) {
  const bool known = gHosts.With([&](auto& hosts) {
    const auto found = hosts.find(Origin(*inet));
    if (found == hosts.end()) return false;
    const THostInfo& host = found->second;
    if (host.Protocol != inet->Protocol) return true;  // one port that speaks both
    inet->ReceiverHost = host.Receiver.Host;
    inet->ReceiverPort = host.Receiver.Port;
    CopyHostState(host, *inet);
    return true;
  });
  if (!known) {
    inet->VersionProtocol = inet->Protocol == zvcpRTSP ? "RTSP/1.0" : "HTTP/1.1";
    inet->isKeepAlive = true;
    inet->IsProxy = inet->isAuthorize = inet->IsCloseSocket = false;
  }
  return known;
}

int GetHostMaxConnectCount(PInet inet) {
  return gHosts.With([&](auto& hosts) {
    const auto found = hosts.find(Origin(*inet));
    return found != hosts.end() ? found->second.MaxConnect : inet->cOPEN_CONNECT;
  });
}

void DecreaseMaxConnect(PInet inet) {
  gHosts.With([&](auto& hosts) {
    const auto found = hosts.find(Origin(*inet));
    if (found == hosts.end()) return;
    found->second.MaxConnect = inet->cOPEN_CONNECT = std::max(1, inet->cOPEN_CONNECT / 2);
  });
}

uint32_t ZVLookupName(const std::string& host) { return LookUpCached(host, nullptr, nullptr); }

uint32_t inet::LookUp(const TInet& inet, const std::string& host) {
  return LookUpCached(host, &inet.Abort, inet.Interrupt);
}

size_t inet::CachedNameCount() {
  return gNames.With([](const auto& names) { return names.size(); });
}

void inet::ClearHosts() {
  gHosts.Set({});
  gNames.Set({});
}

THostLock::THostLock(const TInet& inet) : FOrigin(Origin(inet)) {
  while (!inet.IsAborted()) {
    const auto holder = gHostLocks.With(
        [&](auto& locks) { return locks.try_emplace(FOrigin, FReleased).first->second; });
    FIsHeld = holder == FReleased;
    TSocketWatch released = {FIsHeld ? kNoSocket : holder->Descriptor(), swRead};
    if (FIsHeld || !WaitForAny(inet, {&released, 1}, kInfinite)) return;
  }
}

THostLock::~THostLock() {
  if (!FIsHeld) return;
  gHostLocks.With([&](auto& locks) { locks.erase(FOrigin); });
  FReleased->Set();
}

}  // namespace vidpack
