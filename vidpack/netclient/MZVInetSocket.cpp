#include <vidpack/netclient/MZVInetSocket.h>

#include <algorithm>
#include <climits>

namespace vidpack {
namespace {

// Asked again after the wait, a connect reports how it ended.
bool IsConnected(TZVSocket socket, const TSocketAddress& address) {
  return ZVMConnect(socket, address) == 0 || ZVMSocketError() == kSocketIsConnected;
}

}  // namespace

bool ZVCreateSocket(TZVSocket socket, const TSocketAddress& address, uint32_t timeoutMs,
                    const TInterrupt* interrupt) {
  if (timeoutMs == 0 && !interrupt) return ZVMConnect(socket, address) == 0;
  const int limit = static_cast<int>(std::min<uint32_t>(timeoutMs, INT_MAX));
  if (limit != 0 && ZVMSetSockOpt(socket, soReceiveTimeOut, limit) != 0) return false;

  ZVMRestoreSocket(socket, 1);
  const bool connected =
      IsConnected(socket, address) ||
      (ZVMSocketError() == kSocketWouldBlock &&
       WaitForSocket(socket, swWrite, limit != 0 ? limit : kInfinite, interrupt) &&
       IsConnected(socket, address));
  ZVMRestoreSocket(socket, 0);
  return connected;
}

bool ZVOnlyCloseSocket(TZVSocket& socket) {
  const bool wasOpen = socket != kNoSocket;
  ZVMCloseSocket(socket);
  return wasOpen;
}

}  // namespace vidpack
