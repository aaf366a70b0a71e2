// The interrupts of the camera's requests in flight that were given none of their own. Abort and
// the destructor set them all, so that no request outlives them by more than one read. Any thread.
#pragma once

#include <vidpack/platform/Interrupt.h>
#include <vidpack/platform/ThreadSafety.h>

#include <atomic>
#include <vector>

namespace vidpack {

class TRequestStops {
 public:
  // One request's own interrupt, listed for as long as the request runs. It is set at once when
  // `aborting` holds, which the stopper sets before it calls StopAll.
  class TScope {
   public:
    TScope(TRequestStops& stops, const std::atomic<bool>& aborting) : FStops(stops) {
      const TLockGuard lock(FStops.FMutex);
      FStops.FStops.push_back(&Stop);
      if (aborting) Stop.Set();
    }
    ~TScope() {
      const TLockGuard lock(FStops.FMutex);
      std::erase(FStops.FStops, &Stop);
    }
    TScope(const TScope&) = delete;
    TScope& operator=(const TScope&) = delete;

    TInterrupt Stop;

   private:
    TRequestStops& FStops;
  };

  void StopAll() {
    const TLockGuard lock(FMutex);
    for (TInterrupt* stop : FStops) stop->Set();
  }

 private:
  TMutex FMutex;
  std::vector<TInterrupt*> FStops VIDPACK_GUARDED_BY(FMutex);
};

}  // namespace vidpack
