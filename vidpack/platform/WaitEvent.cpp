#include <vidpack/platform/WaitEvent.h>

#include <algorithm>

namespace vidpack {

void TWaitEvent::SetEvent() {
  const std::lock_guard lock(FMutex);
  FIsSet = true;
  FChanged.notify_all();
}

void TWaitEvent::ResetEvent() {
  const std::lock_guard lock(FMutex);
  FIsSet = false;
}

bool TWaitEvent::WaitFor(int64_t timeoutMs) {
  constexpr int64_t kLongestMs = int64_t{1} << 40;  // more would overflow the clock's nanoseconds
  const auto isSet = [this] { return FIsSet; };
  std::unique_lock lock(FMutex);
  if (timeoutMs < 0) {
    FChanged.wait(lock, isSet);
  } else if (!FChanged.wait_for(lock, std::chrono::milliseconds(std::min(timeoutMs, kLongestMs)),
                                isSet)) {
    return false;
  }
  if (FReset == AutoReset) FIsSet = false;
  return true;
}

}  // namespace vidpack
