// How the streaming threads read and write their connections. Every wait here ends at once when
// the thread is told to stop.
#pragma once

#include <vidpack/foundation/MZVPixelBuffer.h>
#include <vidpack/foundation/MZVProxyProperty.h>
#include <vidpack/foundation/MZVType.h>
#include <vidpack/foundation/Mzvsocket.h>

#include <atomic>
#include <memory>
#include <mutex>

namespace vidpack {

// The most that one read takes from a socket.
inline constexpr size_t kReadBlockSize = 665600;
inline constexpr uint32_t kMaxDatagramSize = 65507;

// A copy of the bytes on the wire, for debugging. Any thread.
class TZVDump {
 public:
  bool Enabled() const { return FEnabled; }
  // Switching off frees the bytes.
  void SetEnabled(bool value);
  void Append(TByteView bytes);
  void Clear();
  // Does nothing while it is switched off.
  void SaveToFile(const std::string& fileName) const;

 private:
  std::atomic<bool> FEnabled = false;
  TGuarded<TBytes> FBytes;
};

// Bound to every local address, and listening unless it is for UDP. Empty on failure, whose cause
// goes to the streaming log under the name of `component`.
TOwnedSocket OpenListeningSocket(TZVProtocol protocol, uint16_t port, std::string_view component);

// Where a connection goes.
struct TZVRoute {
  std::string Host;
  uint16_t Port = 0;
  TZVProxySettings Proxy;

  // The proxy's, when there is one. Its host is 0 when the name does not resolve.
  TSocketAddress Resolve(const TInterrupt& stop) const;
  // What opens a connection through the proxy; empty without one.
  std::string ProxyLine() const;
  // A TCP connection; empty on failure. A time-out of 0 makes one plain attempt.
  TOwnedSocket Connect(int timeoutMs, const TInterrupt& stop) const;
};

// False on an error, after `stop`, or when the peer has taken nothing for `stallLimitMs`.
bool ZVMSendAll(TZVSocket socket, TByteView bytes, const TInterrupt& stop,
                int64_t stallLimitMs = kInfinite);

// The count of bytes; -1 on an error; 0 when the peer has closed, after `limitMs` or after `stop`.
int ZVMRecvNonBlock(TZVSocket socket, std::span<uint8_t> buffer, int64_t limitMs,
                    const TInterrupt& stop);

// The size of the HTTP request head or the proxy line that `bytes` begin with: 0 when there is
// none, and nothing while more bytes are needed to tell.
std::optional<size_t> MeasureHttpHead(TByteView bytes);

// Keeps what was read from a connection until it is used. Results are those of ZVMRecvNonBlock.
class TZVSocketReader {
 public:
  TZVSocketReader(TZVSocket socket, const TInterrupt& stop, TZVDump* dump = nullptr);

  // Good until the next read.
  TByteView Unread() const { return {FBuffer.data() + FBegin, FEnd - FBegin}; }
  void Skip(size_t count) { FBegin += count; }

  // One read of at most `maxCount` further bytes.
  int Read(int64_t limitMs, size_t maxCount = kReadBlockSize);
  // Reads until `count` bytes are unread, and no further.
  int Need(size_t count, int64_t limitMs);
  // For the start of a connection: reads until it can tell, and skips any heads.
  int SkipHttpHead(int64_t limitMs);

 private:
  const TZVSocket FSocket;
  const TInterrupt& FStop;
  TZVDump* const FDump;
  const TPooledBytes FBuffer{kReadBlockSize};
  size_t FBegin = 0;
  size_t FEnd = 0;
};

}  // namespace vidpack
