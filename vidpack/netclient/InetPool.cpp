// The connections of the whole process, idle and in use. The system gives a closed socket's number
// out again at once, so a handle knows its entry by pointer, and an entry leaves before it closes.
#include <vidpack/netclient/internal/InetInternal.h>
#include <vidpack/platform/MainThread.h>

#include <algorithm>

namespace vidpack {

using namespace inet;

namespace inet {
TMutex gPoolLock;
}  // namespace inet

namespace {

using TConnections = std::vector<std::shared_ptr<TConnection>>;

constexpr int64_t kIdleLimitMs = 10000;

// Nothing else is taken while the lock is held.
TConnections gPool VIDPACK_GUARDED_BY(gPoolLock);

int64_t Age(const TConnection& connection) VIDPACK_REQUIRES(gPoolLock) {
  return TickCount() - connection.LastUpdate;
}

bool ReachSameHost(const TRoute& a, const TRoute& b) {
  return a.Proxy == b.Proxy && (a.Origin == b.Origin || a.Receiver == b.Receiver);
}

template <class TTest>
int CountConnections(TTest matches) {
  const TLockGuard lock(gPoolLock);
  int count = 0;
  for (const auto& entry : gPool) count += matches(*entry) ? 1 : 0;
  return count;
}

template <class TTest>
void CloseIdle(TTest matches) VIDPACK_REQUIRES(gPoolLock) {
  std::erase_if(gPool, [&](const auto& entry) VIDPACK_REQUIRES(gPoolLock) {
    if (entry->IsUsed || !matches(*entry)) return false;
    TZVSocket socket = entry->Socket;
    return ZVOnlyCloseSocket(socket);
  });
}

void Lend(const std::shared_ptr<TConnection>& connection, TInet& inet) VIDPACK_REQUIRES(gPoolLock) {
  connection->IsUsed = true;
  inet.Connection = connection;
  inet.Socket = connection->Socket;
  inet.LastUpdate = connection->LastUpdate;
}

}  // namespace

bool inet::IsSpoiled(TZVSocket socket) { return WaitForSocket(socket, swRead, 0); }

bool inet::TakePooledConnection(TInet& inet) {
  const TRoute route(inet);
  const TLockGuard lock(gPoolLock);
  for (;;) {
    const auto found =
        std::ranges::find_if(gPool, [&](const auto& entry) VIDPACK_REQUIRES(gPoolLock) {
          return !entry->IsUsed && entry->Route == route && Age(*entry) < kIdleLimitMs;
        });
    if (found == gPool.end()) return false;
    TZVSocket socket = (*found)->Socket;
    if (!IsSpoiled(socket)) {
      Lend(*found, inet);
      return true;
    }
    gPool.erase(found);
    ZVMCloseSocket(socket);
  }
}

void inet::AddConnections(TInet& inet, std::span<const TZVSocket> sockets) {
  FreeTimeOutSocketList();  // in a host that runs no event loop the timer never does it
  const TRoute route(inet);
  const TLockGuard lock(gPoolLock);
  for (const TZVSocket socket : sockets) {
    gPool.push_back(std::make_shared<TConnection>(TConnection{route, socket, false, TickCount()}));
    if (!inet.Connection) Lend(gPool.back(), inet);
  }
}

void inet::ReleasePooledConnection(TInet& inet) {
  const auto release = [&] {
    const TLockGuard lock(gPoolLock);
    if (std::ranges::find(gPool, inet.Connection) == gPool.end()) return false;
    inet.Connection->LastUpdate = inet.LastUpdate;
    inet.Connection->IsUsed = false;
    return true;
  };
  if (inet.Connection && inet.Connection->Socket == inet.Socket && inet.Connection->IsReusable &&
      !inet.IsCloseSocket && release()) {
    inet.Socket = kNoSocket;
    inet.Connection.reset();
  }
  CloseConnection(inet);
}

void inet::CloseConnection(TInet& inet) {
  if (const auto connection = std::exchange(inet.Connection, nullptr)) {
    const TLockGuard lock(gPoolLock);
    std::erase(gPool, connection);
  }
  ZVMCloseSocket(inet.Socket);
}

void inet::ClearPool() {
  const TLockGuard lock(gPoolLock);
  CloseIdle([](const TConnection&) { return true; });
  gPool.clear();
}

void ZVCloseSocket(TZVSocket& socket) {
  {
    const TLockGuard lock(gPoolLock);
    std::erase_if(gPool, [&](const auto& entry) { return entry->Socket == socket; });
  }
  ZVMCloseSocket(socket);
}

int GetAllowedNumberConnections(PInet inet) {
  const TRoute route(*inet);
  return GetHostMaxConnectCount(inet) -
         CountConnections([&](const TConnection& entry) VIDPACK_REQUIRES(gPoolLock) {
           return entry.IsUsed && ReachSameHost(entry.Route, route);
         });
}

int GetHostConnectCount(PInet inet) {
  const TRoute route(*inet);
  return CountConnections([&](const TConnection& entry) VIDPACK_REQUIRES(gPoolLock) {
    return Age(entry) < kIdleLimitMs && entry.Route.Proxy == route.Proxy &&
           entry.Route.Origin == route.Origin;
  });
}

void CheckMaxConnect(PInet inet) {
  WaitUntil([inet] {
    FreeTimeOutSocketList();
    return inet->IsAborted() || GetHostConnectCount(inet) < GetHostMaxConnectCount(inet);
  });
}

void CloseAllFreeHostConnect(PInet inet) {
  const TRoute route(*inet);
  const TLockGuard lock(gPoolLock);
  CloseIdle([&](const TConnection& entry) { return ReachSameHost(entry.Route, route); });
}

void UpdatePInet(PInet inet) {
  if (!inet->Connection) return;
  const TLockGuard lock(gPoolLock);
  inet->Connection->LastUpdate = inet->LastUpdate;
}

void FreeTimeOutSocketList() {
  const TLockGuard lock(gPoolLock);
  CloseIdle([](const TConnection& entry)
                VIDPACK_REQUIRES(gPoolLock) { return Age(entry) > kIdleLimitMs; });
}

}  // namespace vidpack
