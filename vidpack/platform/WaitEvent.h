#pragma once

#include <vidpack/platform/Clock.h>
#include <vidpack/platform/Export.h>
#include <vidpack/platform/ThreadSafety.h>

#include <condition_variable>

namespace vidpack {

// Wakes a worker that waits for work. Not for the main thread, which waits with WaitUntil.
class VIDPACK_EXPORT TWaitEvent {
 public:
  enum TReset { AutoReset, ManualReset };

  explicit TWaitEvent(TReset reset = AutoReset) : FReset(reset) {}

  void SetEvent();
  void ResetEvent();
  // True when the event was set, false on time-out.
  bool WaitFor(int64_t timeoutMs = kInfinite);

 private:
  const TReset FReset;
  TMutex FMutex;
  std::condition_variable FChanged;
  bool FIsSet VIDPACK_GUARDED_BY(FMutex) = false;
};

}  // namespace vidpack
