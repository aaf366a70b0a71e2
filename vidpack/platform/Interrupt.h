// Lets one thread end another's wait for a socket or a device at once, with no polling in steps.
#pragma once

#include <vidpack/platform/Clock.h>
#include <vidpack/platform/Export.h>
#include <vidpack/platform/ThreadSafety.h>

#include <atomic>

namespace vidpack {

// A flag that can be waited for beside descriptors. It stays set until Reset. Any thread.
class VIDPACK_EXPORT TInterrupt {
 public:
  TInterrupt() = default;
  ~TInterrupt();
  TInterrupt(const TInterrupt&) = delete;
  TInterrupt& operator=(const TInterrupt&) = delete;

  void Set();
  void Reset();
  bool IsSet() const { return FIsSet; }

  // A pause that Set cuts short. True when the flag is set.
  bool WaitFor(int64_t timeoutMs) const;

  // Readable while the flag is set. Made on first use; -1 when the process has none to spare.
  int Descriptor() const;

 private:
  mutable TMutex FMutex;
  mutable int FDescriptor VIDPACK_GUARDED_BY(FMutex) = -1;
  std::atomic<bool> FIsSet = false;
};

}  // namespace vidpack
