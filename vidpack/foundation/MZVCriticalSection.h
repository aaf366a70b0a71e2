// A worker may hold a lock while it waits for the main thread. If the main thread then blocked on
// that lock, both would wait for ever; SafeEnter is how it takes such a lock.
#pragma once

#include <vidpack/platform/Export.h>
#include <vidpack/platform/ThreadSafety.h>

#include <atomic>
#include <memory>
#include <mutex>

namespace vidpack {

// Recursive. Works with TLockGuard for a plain enter, and with TSafeLock; std::lock_guard works
// too, but the analysis cannot see what it holds.
class VIDPACK_CAPABILITY("mutex") VIDPACK_EXPORT TZVCriticalSection {
 public:
  // Lets two objects be one lock. Set it only while neither is held.
  struct TSection;
  using TSectionHandle = std::shared_ptr<TSection>;

  TZVCriticalSection();
  TZVCriticalSection(const TZVCriticalSection&) = delete;
  TZVCriticalSection& operator=(const TZVCriticalSection&) = delete;

  void Acquire() VIDPACK_ACQUIRE();
  // On the main thread synchronised calls keep running while it waits; elsewhere it is Acquire.
  void SafeEnter() VIDPACK_ACQUIRE();
  bool TryEnter_() VIDPACK_TRY_ACQUIRE(true);
  void Release() VIDPACK_RELEASE();

  TSectionHandle GetSection() const { return FSection; }
  void SetSection(TSectionHandle section) { FSection = std::move(section); }

  void lock() VIDPACK_ACQUIRE() { Acquire(); }
  void unlock() VIDPACK_RELEASE() { Release(); }

 private:
  TSectionHandle FSection;
};

// Holds a section that it entered with SafeEnter.
class [[nodiscard]] VIDPACK_SCOPED_CAPABILITY VIDPACK_EXPORT TSafeLock {
 public:
  explicit TSafeLock(TZVCriticalSection& section) VIDPACK_ACQUIRE(section) : FSection(section) {
    section.SafeEnter();
  }
  ~TSafeLock() VIDPACK_RELEASE() { FSection.Release(); }
  TSafeLock(const TSafeLock&) = delete;
  TSafeLock& operator=(const TSafeLock&) = delete;

 private:
  TZVCriticalSection& FSection;
};

}  // namespace vidpack
