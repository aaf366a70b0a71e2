/*
 * Opens listening sockets, connects to a peer directly or through a proxy, and moves bytes over
 * sockets. Sends and receives never block in the call itself: when one would block, it waits for
 * readiness up to a limit, and a set interrupt or the application's end stops it. The socket
 * reader draws its bytes through that receive path and uses the head measurement to drop HTTP
 * heads before the payload.
 */
#include <vidpack/netclient/MZVInetSocket.h>
#include <vidpack/platform/Application.h>
#include <vidpack/platform/DebugText.h>
#include <vidpack/streaming/internal/Mzvsocketutil.h>

#include <algorithm>

namespace vidpack {
namespace {

constexpr int kBacklog = 100;
constexpr int kDatagramQueueSize = 8 << 20;
constexpr size_t kMaxHeadSize = 2001;

bool IsStopped(const TInterrupt& stop) { return stop.IsSet() || Application().Terminated(); }

}  // namespace

void TZVDump::SetEnabled(bool value) {
  FEnabled = value;
  if (!value) Clear();
}

void TZVDump::Append(TByteView bytes) {
  if (FEnabled) FBytes.With([&](TBytes& dump) { TByteWriter(dump).WriteBytes(bytes); });
}

void TZVDump::Clear() { FBytes.Set({}); }

void TZVDump::SaveToFile(const std::string& fileName) const {
  // While disabled this does nothing, so a file of that name is not overwritten.
  if (FEnabled) TFileStream(fileName, fmCreate).WriteBuffer(FBytes.Get());
}

TOwnedSocket OpenListeningSocket(TZVProtocol protocol, uint16_t port, std::string_view component) {
  const bool isUDP = protocol == zvpUDP;
  TOwnedSocket socket(ZVMSocket(isUDP ? skUDP : skTCP));
  const auto opened = [&] {
    if (!socket) return false;
    if (isUDP) {
      // UDP has no flow control: datagrams that find the queue full are lost.
      ZVMSetSockOpt(socket.Get(), soReceiveBuffer, kDatagramQueueSize);
    } else {
      ZVMSetSockOpt(socket.Get(), soReuseAddress, 1);
    }
    int mode = 0;
    return ZVMSetNotBlockSocket(socket.Get(), mode) >= 0 && ZVMBind(socket.Get(), {0, port}) >= 0 &&
           (isUDP || ZVMListen(socket.Get(), kBacklog) >= 0);
  };
  if (opened()) return socket;
  // The failed socket is still open here, so closing it cannot disturb the error text.
  DebugText("streaming", std::string(component) + ": cannot listen on " + (isUDP ? "UDP" : "TCP") +
                             " port " + std::to_string(port) + ": " + ZVMSocketErrorText());
  return TOwnedSocket();
}

TSocketAddress TZVRoute::Resolve(const TInterrupt& stop) const {
  if (Proxy.ProxyMode == zvmNoProxy) return {LookupName(Host, &stop), Port};
  return {LookupName(Proxy.Host, &stop), static_cast<uint16_t>(Proxy.Port)};
}

std::string TZVRoute::ProxyLine() const {
  if (Proxy.ProxyMode == zvmNoProxy) return "";
  return "CONNECT " + Host + (Port == 0 ? "" : ":" + std::to_string(Port)) + "\r\n";
}

TOwnedSocket TZVRoute::Connect(int timeoutMs, const TInterrupt& stop) const {
  const TSocketAddress address = Resolve(stop);
  TOwnedSocket socket(address.Host == 0 ? kNoSocket : ZVMSocket(skTCP));
  if (!socket || !ZVCreateSocket(socket.Get(), address, std::max(timeoutMs, 0), &stop)) {
    return TOwnedSocket();
  }
  ZVMSetSockOpt(socket.Get(), soNoDelay, 1);
  return socket;
}

// The limit bounds each wait, not the whole send. After false, part of the bytes may already have
// gone out.
bool ZVMSendAll(TZVSocket socket, TByteView bytes, const TInterrupt& stop, int64_t stallLimitMs) {
  while (!bytes.empty()) {
    if (IsStopped(stop)) return false;
    if (const int sent = ZVMSend(socket, bytes, sfDontWait); sent >= 0) {
      bytes = bytes.subspan(sent);
    } else if (ZVMSocketError() != kSocketWouldBlock ||
               !WaitForSocket(socket, swWrite, stallLimitMs, &stop)) {
      return false;
    }
  }
  return true;
}

// Zero can mean a closed peer, an elapsed limit or a stop; a negative count is a socket error.
int ZVMRecvNonBlock(TZVSocket socket, std::span<uint8_t> buffer, int64_t limitMs,
                    const TInterrupt& stop) {
  while (!IsStopped(stop)) {
    const int count = ZVMRecv(socket, buffer, sfDontWait);
    if (count >= 0 || ZVMSocketError() != kSocketWouldBlock) return count;
    if (!WaitForSocket(socket, swRead, limitMs, &stop)) break;
  }
  return 0;
}

// Zero means no head, nullopt that more bytes are needed, any other value the head's length.
std::optional<size_t> MeasureHttpHead(TByteView bytes) {
  constexpr std::string_view kMethods[] = {"POST", "GET", "CONNECT"};
  const std::string_view text = AsText(bytes).substr(0, kMaxHeadSize);
  const auto mayBegin = [&](std::string_view method) {
    // Compares only as far as the text goes: "PO" may still become POST, while "PX" is ruled out.
    return text.starts_with(method.substr(0, text.size()));
  };
  if (std::ranges::none_of(kMethods, mayBegin)) return 0;

  // Our own proxy line names no version, and no empty line follows it.
  const size_t lineEnd = text.find("\r\n");
  // A missing version gives npos, the largest value, so it also compares as beyond the line end.
  // "CONNECT a:80" ends at 12, giving a length of 14.
  if (text.starts_with("CONNECT") && lineEnd != text.npos && text.find(" HTTP/") > lineEnd) {
    return lineEnd + 2;
  }
  if (const size_t end = text.find("\r\n\r\n"); end != text.npos) return end + 4;
  if (text.size() == kMaxHeadSize) return 0;
  return std::nullopt;
}

TZVSocketReader::TZVSocketReader(TZVSocket socket, const TInterrupt& stop, TZVDump* dump)
    : FSocket(socket), FStop(stop), FDump(dump) {}

int TZVSocketReader::Read(int64_t limitMs, size_t maxCount) {
  // Moving the unread bytes to the front frees room behind them, but invalidates earlier views of
  // them.
  std::memmove(FBuffer.data(), FBuffer.data() + FBegin, FEnd - FBegin);
  FEnd -= std::exchange(FBegin, 0);
  const std::span room(FBuffer.data() + FEnd, std::min(maxCount, kReadBlockSize - FEnd));
  const int count = ZVMRecvNonBlock(FSocket, room, limitMs, FStop);
  if (count <= 0) return count;
  if (FDump) FDump->Append(room.first(count));
  FEnd += count;
  return count;
}

// Asks only for the missing bytes, so it reads nothing beyond `count` from the socket.
int TZVSocketReader::Need(size_t count, int64_t limitMs) {
  while (Unread().size() < count) {
    if (const int result = Read(limitMs, count - Unread().size()); result <= 0) return result;
  }
  return 1;
}

int TZVSocketReader::SkipHttpHead(int64_t limitMs) {
  for (;;) {
    const std::optional<size_t> size = MeasureHttpHead(Unread());
    // An empty optional does not equal 0, so an incomplete head goes on to the read below. Looping
    // also skips a POST head that follows a proxy line.
    if (size == 0) return 1;
    if (size) {
      Skip(*size);
    } else if (const int result = Read(limitMs); result <= 0) {
      return result;
    }
  }
}

}  // namespace vidpack
