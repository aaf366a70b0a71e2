// Connecting, sending and receiving on non-blocking sockets, with waits that an abort ends.
#include <vidpack/netclient/internal/InetInternal.h>

#include <algorithm>

namespace vidpack {

using namespace inet;

namespace {

using TSockets = std::vector<TZVSocket>;

bool WaitUntilReady(const TInet& inet, TSocketWait what, int64_t deadline) {
  TSocketWatch watch = {inet.Socket, what | swError};
  const int64_t left = deadline - TickCount();
  return left > 0 && WaitForAny(inet, {&watch, 1}, left);
}

TSocketAddress PeerAddress(const TInet& inet) {
  if (inet.ProxyHost.empty()) return {LookUp(inet, inet.ReceiverHost), Receiver(inet).Port};
  return {LookUp(inet, inet.ProxyHost), inet.ProxyPort != 0 ? inet.ProxyPort : kDefaultHTTPPort};
}

std::vector<TSocketWatch> StartConnects(const TInet& inet, int count) {
  std::vector<TSocketWatch> pending;
  for (int i = 0; i < count && !inet.IsAborted(); ++i) {
    TZVSocket socket = ZVOpenSocket();
    if (socket == kNoSocket) break;
    if (ZVMRestoreSocket(socket, 1) == 0 &&
        (ZVMConnect(socket, inet.SockAddr) == 0 || ZVMSocketError() == kSocketWouldBlock)) {
      pending.push_back({socket, swWrite | swError});
    } else {
      ZVMCloseSocket(socket);
    }
  }
  return pending;
}

// Gives the sockets that connected, and closes the others.
TSockets FinishConnects(const TInet& inet, std::vector<TSocketWatch> pending) {
  TSockets connected;
  for (int round = 0; round < inet.ConnectTry && !pending.empty(); ++round) {
    const int64_t deadline = TickCount() + inet.ConnectTimeOut;
    while (!pending.empty() &&
           WaitForAny(inet, pending, std::max<int64_t>(deadline - TickCount(), 0))) {
      for (TSocketWatch& watch : pending) {
        if (watch.Ready & swWrite) connected.push_back(watch.Socket);
        if (watch.Ready & swError) ZVMCloseSocket(watch.Socket);
      }
      std::erase_if(pending, [](const TSocketWatch& watch) { return watch.Ready != 0; });
    }
    // A server that takes fewer connections than were offered has had a whole round to show it.
    if (!connected.empty()) break;
  }
  for (TSocketWatch& watch : pending) ZVMCloseSocket(watch.Socket);
  return connected;
}

bool OpenConnections(TInet& inet) {
  const int count = std::min(GetAllowedNumberConnections(&inet), inet.ConnectCount);
  if (count <= 0) return false;
  inet.SockAddr = PeerAddress(inet);
  if (inet.SockAddr.Host == 0) return false;
  AddConnections(inet, FinishConnects(inet, StartConnects(inet, count)));
  return inet.Connection && !inet.IsAborted();
}

}  // namespace

bool inet::WaitForAny(const TInet& inet, std::span<TSocketWatch> watches, int64_t timeoutMs) {
  thread_local std::vector<TSocketWatch> all;
  all.assign(watches.begin(), watches.end());
  // In a process that is out of descriptors, the time limit has to do.
  if (const int other = inet.Interrupt ? inet.Interrupt->Descriptor() : -1; other >= 0) {
    all.push_back({other, swRead});
  }
  const bool ready = ZVMSelect(all, timeoutMs, &inet.Abort) > 0;
  std::copy_n(all.begin(), watches.size(), watches.begin());
  return ready && !inet.IsAborted();
}

bool inet::Connect(TInet& inet) {
  if (inet.Socket != kNoSocket && inet.Connection && inet.Connection->Route == TRoute(inet)) {
    return true;
  }
  ReleasePooledConnection(inet);
  const THostLock lock(inet);
  return lock.IsHeld() && (TakePooledConnection(inet) || OpenConnections(inet));
}

bool inet::ConnectForRequest(TInet& inet) {
  if (inet.Connection && (!inet.Connection->IsReusable || IsSpoiled(inet.Socket))) {
    CloseConnection(inet);
  }
  inet.Buffer.clear();
  return Connect(inet);
}

bool inet::SendAll(TInet& inet, std::string_view text) {
  inet.Connection->IsReusable = false;
  inet.ErrCode = -1;
  const int64_t deadline = TickCount() + inet.WaitSend;
  for (TByteView rest = AsBytes(text); !rest.empty();) {
    if (inet.IsAborted()) return false;
    if (const int sent = ZVMSend(inet.Socket, rest); sent > 0) {
      rest = rest.subspan(sent);
    } else if (ZVMSocketError() != kSocketWouldBlock || !WaitUntilReady(inet, swWrite, deadline)) {
      return false;
    }
  }
  inet.ErrCode = static_cast<int>(text.size());
  inet.LastUpdate = TickCount();
  return true;
}

bool inet::SendWithRetries(TInet& inet, std::string_view text, bool (*connect)(TInet&)) {
  inet.StepConnect = stageRequest;
  inet.ErrCode = -1;
  if (text.empty()) return false;
  for (int tries = inet.cOPEN_CONNECT + inet.cADD_CONNECT; tries > 0; --tries) {
    if (inet.IsAborted() || !connect(inet)) return false;
    if (SendAll(inet, text)) return true;
    CloseConnection(inet);
  }
  return false;
}

int inet::Receive(TInet& inet, std::span<uint8_t> buffer, int64_t deadline) {
  while (!inet.IsAborted()) {
    const int count = inet.ErrCode = ZVMRecv(inet.Socket, buffer);
    inet.LastUpdate = TickCount();
    if (count >= 0) return count;
    if (ZVMSocketError() == kSocketNotASocket) return kReceiveDeadSocket;
    if (ZVMSocketError() != kSocketWouldBlock) return kReceiveFailed;
    if (!WaitUntilReady(inet, swRead, deadline) && !inet.IsAborted()) return kReceiveTimedOut;
  }
  return kReceiveFailed;
}

bool ZVSetConnect(PInet inet) {
  LoadHostProperty(inet);
  inet->Buffer.clear();
  return Connect(*inet);
}

int ZVSendSocket(PInet inet, std::string_view text) {
  return SendWithRetries(*inet, text, Connect) ? inet->ErrCode : -1;
}

bool SendRequest(PInet inet, std::string_view text) {
  return !inet->IsAborted() && ZVSendSocket(inet, text) != -1;
}

}  // namespace vidpack
