// For a setting that one thread writes and another reads, and that is too large for std::atomic.
#pragma once

#include <vidpack/platform/Export.h>
#include <vidpack/platform/ThreadSafety.h>

#include <utility>

namespace vidpack {

template <class T>
class VIDPACK_EXPORT TGuarded {
 public:
  TGuarded() = default;
  TGuarded(T value) : FValue(std::move(value)) {}
  TGuarded(const TGuarded& other) : FValue(other.Get()) {}
  // Safe on itself: the copy is taken under the lock before it is stored.
  TGuarded& operator=(const TGuarded& other) {  // NOLINT(bugprone-unhandled-self-assignment)
    Set(other.Get());
    return *this;
  }

  T Get() const {
    const TLockGuard lock(FMutex);
    return FValue;
  }

  // The old value is destroyed outside the lock.
  void Set(T value) { Exchange(std::move(value)); }

  T Exchange(T value) {
    const TLockGuard lock(FMutex);
    return std::exchange(FValue, std::move(value));
  }

  // Runs `use(value)` under the lock; keep it short, and call nothing foreign from it.
  template <class TUse>
  auto With(TUse&& use) {
    const TLockGuard lock(FMutex);
    return use(FValue);
  }
  template <class TUse>
  auto With(TUse&& use) const {
    const TLockGuard lock(FMutex);
    return use(FValue);
  }

 private:
  mutable TMutex FMutex;
  T FValue VIDPACK_GUARDED_BY(FMutex){};
};

}  // namespace vidpack
