// Socket routines of the client that also serve those who bring their own socket.
#pragma once

#include <vidpack/platform/Export.h>
#include <vidpack/platform/Sockets.h>

namespace vidpack {

// Connects an existing socket within `timeoutMs`, which also becomes its receive time-out, and
// leaves it blocking. With 0 the system's own limit holds. `interrupt` ends the wait at once.
VIDPACK_EXPORT bool ZVCreateSocket(TZVSocket socket, const TSocketAddress& address,
                                   uint32_t timeoutMs, const TInterrupt* interrupt = nullptr);

// A new socket, or kNoSocket.
inline TZVSocket ZVOpenSocket(TSocketKind kind = skTCP) { return ZVMSocket(kind); }

// Closes the socket and sets the variable to kNoSocket; false when there was none.
VIDPACK_EXPORT bool ZVOnlyCloseSocket(TZVSocket& socket);

struct VIDPACK_EXPORT TTimeValue {
  int64_t Seconds = 0;
  int64_t Microseconds = 0;
};

inline void ZVSetTimeOut(int64_t timeoutMs, TTimeValue& value) {
  value = {timeoutMs / 1000, timeoutMs % 1000 * 1000};
}

}  // namespace vidpack
