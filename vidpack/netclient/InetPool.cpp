// The connections of the whole process, idle and in use. The system gives a closed socket's number
// out again at once, so a handle knows its entry by pointer, and an entry leaves before it closes.
#include <vidpack/netclient/internal/InetInternal.h>
#include <vidpack/platform/Guarded.h>
#include <vidpack/platform/MainThread.h>

#include <algorithm>

namespace vidpack {

using namespace inet;

namespace {

using TConnections = std::vector<std::shared_ptr<TConnection>>;

constexpr int64_t kIdleLimitMs = 10000;

TGuarded<TConnections> gPool;

int64_t Age(const TConnection& connection) { return TickCount() - connection.LastUpdate; }

bool ReachSameHost(const TRoute& a, const TRoute& b) {
  return a.Proxy == b.Proxy && (a.Origin == b.Origin || a.Receiver == b.Receiver);
}

template <class TTest>
int CountConnections(TTest matches) {
  return gPool.With([&](TConnections& pool) {
    return std::ranges::count_if(pool, [&](const auto& entry) { return matches(*entry); });
  });
}

template <class TTest>
void CloseIdle(TConnections& pool, TTest matches) {
  std::erase_if(pool, [&](const auto& entry) {
    if (entry->IsUsed || !matches(*entry)) return false;
    TZVSocket socket = entry->Socket;
    return ZVOnlyCloseSocket(socket);
  });
}

void Lend(const std::shared_ptr<TConnection>& connection, TInet& inet) {
  connection->IsUsed = true;
  inet.Connection = connection;
  inet.Socket = connection->Socket;
  inet.LastUpdate = connection->LastUpdate;
}

}  // namespace

bool inet::IsSpoiled(TZVSocket socket) { return WaitForSocket(socket, swRead, 0); }

bool inet::TakePooledConnection(TInet& inet) {
  const TRoute route(inet);
  return gPool.With([&](TConnections& pool) {
    for (;;) {
      const auto found = std::ranges::find_if(pool, [&](const auto& entry) {
        return !entry->IsUsed && entry->Route == route && Age(*entry) < kIdleLimitMs;
      });
      if (found == pool.end()) return false;
      TZVSocket socket = (*found)->Socket;
      if (!IsSpoiled(socket)) {
        Lend(*found, inet);
        return true;
      }
      pool.erase(found);
      ZVMCloseSocket(socket);
    }
  });
}

void inet::AddConnections(TInet& inet, std::span<const TZVSocket> sockets) {
  FreeTimeOutSocketList();  // in a host that runs no event loop the timer never does it
  const TRoute route(inet);
  gPool.With([&](TConnections& pool) {
    for (const TZVSocket socket : sockets) {
      pool.push_back(std::make_shared<TConnection>(TConnection{route, socket, false, TickCount()}));
      if (!inet.Connection) Lend(pool.back(), inet);
    }
  });
}

void inet::ReleasePooledConnection(TInet& inet) {
  const auto release = [&](TConnections& pool) {
    if (std::ranges::find(pool, inet.Connection) == pool.end()) return false;
    inet.Connection->LastUpdate = inet.LastUpdate;
    inet.Connection->IsUsed = false;
    return true;
  };
  if (inet.Connection && inet.Connection->Socket == inet.Socket && inet.Connection->IsReusable &&
      !inet.IsCloseSocket && gPool.With(release)) {
    inet.Socket = kNoSocket;
    inet.Connection.reset();
  }
  CloseConnection(inet);
}

void inet::CloseConnection(TInet& inet) {
  if (const auto connection = std::exchange(inet.Connection, nullptr)) {
    gPool.With([&](TConnections& pool) { std::erase(pool, connection); });
  }
  ZVMCloseSocket(inet.Socket);
}

void inet::ClearPool() {
  gPool.With([](TConnections& pool) {
    CloseIdle(pool, [](const TConnection&) { return true; });
    pool.clear();
  });
}

void ZVCloseSocket(TZVSocket& socket) {
  gPool.With([&](TConnections& pool) {
    std::erase_if(pool, [&](const auto& entry) { return entry->Socket == socket; });
  });
  ZVMCloseSocket(socket);
}

int GetAllowedNumberConnections(PInet inet) {
  const TRoute route(*inet);
  return GetHostMaxConnectCount(inet) - CountConnections([&](const TConnection& entry) {
           return entry.IsUsed && ReachSameHost(entry.Route, route);
         });
}

int GetHostConnectCount(PInet inet) {
  const TRoute route(*inet);
  return CountConnections([&](const TConnection& entry) {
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
  gPool.With([&](TConnections& pool) {
    CloseIdle(pool, [&](const TConnection& entry) { return ReachSameHost(entry.Route, route); });
  });
}

void UpdatePInet(PInet inet) {
  if (!inet->Connection) return;
  gPool.With([&](TConnections&) { inet->Connection->LastUpdate = inet->LastUpdate; });
}

void FreeTimeOutSocketList() {
  gPool.With([](TConnections& pool) {
    CloseIdle(pool, [](const TConnection& entry) { return Age(entry) > kIdleLimitMs; });
  });
}

}  // namespace vidpack
