/*
 * Keeps a flag under a mutex, so that a set made before anyone waits is not lost.
 */
#include <vidpack/platform/WaitEvent.h>

#include <algorithm>

namespace vidpack {

void TWaitEvent::SetEvent() {
  const TLockGuard lock(FMutex);
  FIsSet = true;
  FChanged.notify_all();
}

void TWaitEvent::ResetEvent() {
  const TLockGuard lock(FMutex);
  FIsSet = false;
}

bool TWaitEvent::WaitFor(int64_t timeoutMs) {
  constexpr int64_t kLongestMs = int64_t{1} << 40;  // more would overflow the clock's nanoseconds
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(std::min(timeoutMs, kLongestMs));
  TUniqueLock lock(FMutex);
  while (!FIsSet) {
    // Here the deadline is not used: a negative time-out waits without limit.
    if (timeoutMs < 0) {
      lock.Wait(FChanged);
    } else if (lock.WaitUntil(FChanged, deadline) == std::cv_status::timeout && !FIsSet) {
      return false;
    }
  }
  // Cleared under the same lock, so one set lets one waiter through although notify_all woke them
  // all.
  if (FReset == AutoReset) FIsSet = false;
  return true;
}

}  // namespace vidpack
