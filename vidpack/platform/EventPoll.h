// Waits on many sockets at once from one thread, so that a server needs no thread for each
// connection. Each socket is watched with a tag of the caller's; Wake ends a wait from any thread.
#pragma once

#include <vidpack/platform/Export.h>
#include <vidpack/platform/Sockets.h>

#include <span>

namespace vidpack {

class VIDPACK_EXPORT TSocketPoller {
 public:
  struct TReady {
    uint64_t Tag = 0;
    uint8_t What = 0;  // TSocketWait bits; swError also when the peer has hung up
  };

  // Throws EOutOfResources when the system has no room for one.
  TSocketPoller();
  ~TSocketPoller();
  TSocketPoller(const TSocketPoller&) = delete;
  TSocketPoller& operator=(const TSocketPoller&) = delete;

  // Any thread. `what` is a set of swRead and swWrite; a watch fires again while it holds.
  // False on an error.
  bool Watch(TZVSocket socket, uint8_t what, uint64_t tag);
  bool Change(TZVSocket socket, uint8_t what, uint64_t tag);
  void Forget(TZVSocket socket);
  // The number of ready sockets put into `ready`; 0 on time-out or Wake, -1 on an error. A
  // time-out of -1 waits without a limit.
  int Wait(std::span<TReady> ready, int timeoutMs);
  // Any thread: ends the current or next Wait.
  void Wake();
  // Ends a Wait every `periodMs`, or no longer with 0: a thread that must look at its sockets
  // now and then waits without a time-out, which costs less than arming one for every wait.
  // False when the system has no timer for it.
  bool SetTick(int periodMs);

 private:
  int FPoll = -1;
  int FWake = -1;
  int FTick = -1;
};

}  // namespace vidpack
