// IPv4 sockets. Nothing here throws, raises a signal or is cut short by one: a call that fails
// gives -1, and ZVMSocketError says why. One owner closes a socket; other threads end its waits
// with a TInterrupt or ZVMShutdownSocket, because a closed number is given out again at once.
#pragma once

#include <vidpack/platform/Bytes.h>
#include <vidpack/platform/Export.h>
#include <vidpack/platform/Interrupt.h>

#include <string>

namespace vidpack {

using TZVSocket = int32_t;
inline constexpr TZVSocket kNoSocket = -1;

struct VIDPACK_EXPORT TSocketAddress {
  uint32_t Host = 0;  // in network order, as LookupName gives it; to ZVMBind 0 means any
  uint16_t Port = 0;

  bool operator==(const TSocketAddress&) const = default;
};

// The codes of ZVMSocketError that callers tell apart; any other is the system's errno.
inline constexpr int kSocketWouldBlock = 10035;  // also: a connect is under way
inline constexpr int kSocketNotASocket = 10038;
inline constexpr int kSocketIsConnected = 10056;
inline constexpr int kSocketTimedOut = 10060;

enum TSocketKind : uint8_t { skTCP, skUDP };

enum TSocketOption : uint8_t {
  soReuseAddress,
  soKeepAlive,
  soBroadcast,
  soNoDelay,
  soReceiveBuffer,   // bytes
  soSendBuffer,      // bytes
  soReceiveTimeOut,  // milliseconds; 0 for none
  soSendTimeOut,     // milliseconds; 0 for none
};

enum TSocketFlags : uint8_t { sfNone = 0, sfPeek = 1, sfDontWait = 2 };

VIDPACK_EXPORT TZVSocket ZVMSocket(TSocketKind kind);
VIDPACK_EXPORT int ZVMBind(TZVSocket socket, const TSocketAddress& address);
VIDPACK_EXPORT int ZVMListen(TZVSocket socket, int backlog);
VIDPACK_EXPORT TZVSocket ZVMAccept(TZVSocket socket, TSocketAddress* peer = nullptr);
// Whether the last call of this thread failed because the process, or the system, has no
// descriptor left.
VIDPACK_EXPORT bool IsOutOfDescriptors();
// Keeps one descriptor aside for ZVMShedConnection; listeners call it when they open.
VIDPACK_EXPORT void ZVMKeepSpareDescriptor();
// Closes that descriptor; the package's end calls it.
VIDPACK_EXPORT void ZVMReleaseSpareDescriptor();
// For a listener that cannot accept for want of descriptors: frees the spare one, accepts the next
// waiting connection and closes it at once, and keeps the spare again, so that the listener stops
// being ready. False when there was nothing to shed or no spare.
VIDPACK_EXPORT bool ZVMShedConnection(TZVSocket listener);
// The most descriptors that the process may have open.
VIDPACK_EXPORT int64_t DescriptorLimit();
VIDPACK_EXPORT int ZVMConnect(TZVSocket socket, const TSocketAddress& address);
VIDPACK_EXPORT int ZVMSetSockOpt(TZVSocket socket, TSocketOption option, int value);

// The count of bytes; from ZVMRecv 0 means that the peer has closed.
VIDPACK_EXPORT int ZVMRecv(TZVSocket socket, std::span<uint8_t> buffer, int flags = sfNone);
VIDPACK_EXPORT int ZVMRecvFrom(TZVSocket socket, std::span<uint8_t> buffer, int flags,
                               TSocketAddress& peer);
VIDPACK_EXPORT int ZVMSend(TZVSocket socket, TByteView bytes, int flags = sfNone);
VIDPACK_EXPORT int ZVMSendTo(TZVSocket socket, TByteView bytes, int flags,
                             const TSocketAddress& peer);
// One write of several pieces, without waiting: the count of bytes taken, -1 on an error (the
// socket's being full is kSocketWouldBlock).
VIDPACK_EXPORT int64_t ZVMSendGather(TZVSocket socket, std::span<const TByteView> pieces);

// Why this thread's last socket call failed.
VIDPACK_EXPORT int ZVMSocketError();
// The same in the system's words, for logs.
VIDPACK_EXPORT std::string ZVMSocketErrorText();

// The largest message: 65507 for UDP; otherwise `fallback`, or 8192 when that is 0.
VIDPACK_EXPORT uint32_t ZVMGetSendBufferSize(TZVSocket socket, uint32_t fallback);

// Mode 0 makes the socket blocking, any other non-blocking.
VIDPACK_EXPORT int ZVMRestoreSocket(TZVSocket socket, int mode);

// Any thread: ends both directions and wakes whoever is blocked on the socket.
VIDPACK_EXPORT void ZVMShutdownSocket(TZVSocket socket);
// Sets the variable to kNoSocket and closes what it held.
VIDPACK_EXPORT void ZVMCloseSocket(TZVSocket& socket);

// The address that a socket is bound to.
VIDPACK_EXPORT TSocketAddress LocalAddress(TZVSocket socket);

// swRead also answers an end or an error, which the next read then reports. swWrite does not
// answer a failed connect; swError does.
enum TSocketWait : uint8_t { swRead = 1, swWrite = 2, swError = 4 };

struct VIDPACK_EXPORT TSocketWatch {
  TZVSocket Socket = kNoSocket;
  int Wanted = 0;  // TSocketWait bits
  int Ready = 0;
};

// The number of sockets that are ready, with their Ready bits set; 0 after `timeoutMs`, when
// `interrupt` is set, or when only failures that were not asked for have come.
VIDPACK_EXPORT int ZVMSelect(std::span<TSocketWatch> watches, int64_t timeoutMs,
                             const TInterrupt* interrupt = nullptr);

// True when `socket` is among the watches and is ready in that way.
VIDPACK_EXPORT bool ZVMFD_ISSET(TZVSocket socket, std::span<const TSocketWatch> watches,
                                TSocketWait what);

// Waits for one socket. True when the next such call will not block, be it with an error.
VIDPACK_EXPORT bool WaitForSocket(TZVSocket socket, TSocketWait what, int64_t timeoutMs,
                                  const TInterrupt* interrupt = nullptr);

// The first IPv4 address of a name in network order; 0 when it does not resolve or one of the
// interrupts is set first. `another` counts only beside `interrupt`.
VIDPACK_EXPORT uint32_t LookupName(const std::string& hostName,
                                   const TInterrupt* interrupt = nullptr,
                                   const TInterrupt* another = nullptr);
// The dotted address of this machine's name; empty when it does not resolve.
VIDPACK_EXPORT std::string GetLocalHostAddress();

}  // namespace vidpack
