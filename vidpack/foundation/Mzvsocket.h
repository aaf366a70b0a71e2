// Every socket operation of the library goes through these routines and those of
// platform/Sockets.h.
#pragma once

#include <vidpack/platform/Export.h>
#include <vidpack/platform/Sockets.h>

#include <utility>
#include <vector>

namespace vidpack {

// Makes the socket non-blocking; `mode` gets the value with which ZVMRestoreSocket undoes that.
VIDPACK_EXPORT int ZVMSetNotBlockSocket(TZVSocket socket, int& mode);

// Gives the socket and leaves kNoSocket in the variable.
inline TZVSocket ZVMExchangeSocket(TZVSocket& socket) { return std::exchange(socket, kNoSocket); }

// As ZVMCloseSocket, after shutting both directions down.
VIDPACK_EXPORT void ZVMRemoveSocket(TZVSocket& socket);

// Leaves only the ready sockets in each list, and gives their number; -1 on an error. A list may be
// null; one of more than 64 sockets counts as empty. A time-out of -1 waits without a limit.
VIDPACK_EXPORT int ZVMWSSelect(std::vector<TZVSocket>* readList, std::vector<TZVSocket>* writeList,
                               std::vector<TZVSocket>* exceptList, int timeOutMs,
                               const TInterrupt* interrupt = nullptr);

// The one owner of a socket.
class VIDPACK_EXPORT TOwnedSocket {
 public:
  explicit TOwnedSocket(TZVSocket socket = kNoSocket) : FSocket(socket) {}
  TOwnedSocket(TOwnedSocket&& other) noexcept : FSocket(other.Release()) {}
  TOwnedSocket& operator=(TOwnedSocket other) noexcept {
    std::swap(FSocket, other.FSocket);
    return *this;
  }
  ~TOwnedSocket() { Close(); }

  explicit operator bool() const { return FSocket != kNoSocket; }
  TZVSocket Get() const { return FSocket; }
  TZVSocket Release() { return ZVMExchangeSocket(FSocket); }
  void Close() { ZVMRemoveSocket(FSocket); }

 private:
  TZVSocket FSocket;
};

}  // namespace vidpack
