// Which lock guards which field, and which calls need it held, written so that clang checks it
// (-Wthread-safety, the preset "threads") instead of leaving it to a comment. Other compilers see
// no attributes at all.
//
//   TMutex FMutex;
//   int FCount VIDPACK_GUARDED_BY(FMutex) = 0;
//   void Grow() VIDPACK_REQUIRES(FMutex);
//   ... { const TLockGuard lock(FMutex); Grow(); }
//
// A lambda that runs under the lock says so too, `[&]() VIDPACK_REQUIRES(FMutex) { ... }`, and its
// body is checked; a standard algorithm that calls it is not.
#pragma once

#include <condition_variable>
#include <mutex>

#if defined(__clang__)
#define VIDPACK_THREAD_ATTRIBUTE(x) __attribute__((x))
// On a type these take the standard spelling, which may stand beside [[nodiscard]] and the like.
#define VIDPACK_CAPABILITY(name) [[clang::capability(name)]]
#define VIDPACK_SCOPED_CAPABILITY [[clang::scoped_lockable]]
#else
#define VIDPACK_THREAD_ATTRIBUTE(x)
#define VIDPACK_CAPABILITY(name)
#define VIDPACK_SCOPED_CAPABILITY
#endif

// VIDPACK_CAPABILITY(name) goes on a lock type, VIDPACK_SCOPED_CAPABILITY on a type whose
// constructor takes a lock and whose destructor gives it back.
// On a field: read and written only under the lock.
#define VIDPACK_GUARDED_BY(lock) VIDPACK_THREAD_ATTRIBUTE(guarded_by(lock))
// On a pointer field: what it points to is used only under the lock.
#define VIDPACK_PT_GUARDED_BY(lock) VIDPACK_THREAD_ATTRIBUTE(pt_guarded_by(lock))
// On a function: called with the lock held, or not held.
#define VIDPACK_REQUIRES(...) VIDPACK_THREAD_ATTRIBUTE(requires_capability(__VA_ARGS__))
#define VIDPACK_EXCLUDES(...) VIDPACK_THREAD_ATTRIBUTE(locks_excluded(__VA_ARGS__))
// On a function that takes or gives back a lock (none named: the object's own).
#define VIDPACK_ACQUIRE(...) VIDPACK_THREAD_ATTRIBUTE(acquire_capability(__VA_ARGS__))
#define VIDPACK_RELEASE(...) VIDPACK_THREAD_ATTRIBUTE(release_capability(__VA_ARGS__))
#define VIDPACK_TRY_ACQUIRE(...) VIDPACK_THREAD_ATTRIBUTE(try_acquire_capability(__VA_ARGS__))
// On a function that fails (throws) unless the lock is held.
#define VIDPACK_ASSERT_CAPABILITY(lock) VIDPACK_THREAD_ATTRIBUTE(assert_capability(lock))
// On a function that returns the lock that guards something.
#define VIDPACK_RETURN_CAPABILITY(lock) VIDPACK_THREAD_ATTRIBUTE(lock_returned(lock))
// On a function whose locking the analysis cannot follow; say why beside it.
#define VIDPACK_NO_THREAD_SAFETY_ANALYSIS VIDPACK_THREAD_ATTRIBUTE(no_thread_safety_analysis)

namespace vidpack {

class TUniqueLock;

// A standard mutex, as the analysis sees it: TMutex, and TRecursiveMutex, which a call that holds
// it may take again in another it calls (within one function the analysis still counts a second
// take as a fault).
template <class TStandard>
class VIDPACK_CAPABILITY("mutex") TAnnotatedMutex {
 public:
  void lock() VIDPACK_ACQUIRE() { FMutex.lock(); }
  void unlock() VIDPACK_RELEASE() { FMutex.unlock(); }
  bool try_lock() VIDPACK_TRY_ACQUIRE(true) { return FMutex.try_lock(); }

 private:
  friend class TUniqueLock;
  TStandard FMutex;
};
using TMutex = TAnnotatedMutex<std::mutex>;
using TRecursiveMutex = TAnnotatedMutex<std::recursive_mutex>;

// std::lock_guard for any lock type with the attributes.
template <class TLockable>
class [[nodiscard]] VIDPACK_SCOPED_CAPABILITY TLockGuard {
 public:
  explicit TLockGuard(TLockable& lockable) VIDPACK_ACQUIRE(lockable) : FLockable(lockable) {
    lockable.lock();
  }
  // Takes over a lock that the caller holds already, say after a successful try_lock.
  TLockGuard(TLockable& lockable, std::adopt_lock_t) VIDPACK_REQUIRES(lockable)
      : FLockable(lockable) {}
  ~TLockGuard() VIDPACK_RELEASE() { FLockable.unlock(); }
  TLockGuard(const TLockGuard&) = delete;
  TLockGuard& operator=(const TLockGuard&) = delete;

 private:
  TLockable& FLockable;
};

// std::unique_lock on a TMutex, for waits on a std::condition_variable: Wait gives the lock up
// while it sleeps and holds it again when it returns, as the analysis assumes.
class [[nodiscard]] VIDPACK_SCOPED_CAPABILITY TUniqueLock {
 public:
  explicit TUniqueLock(TMutex& mutex) VIDPACK_ACQUIRE(mutex) : FLock(mutex.FMutex) {}
  ~TUniqueLock() VIDPACK_RELEASE() = default;
  TUniqueLock(const TUniqueLock&) = delete;
  TUniqueLock& operator=(const TUniqueLock&) = delete;

  void lock() VIDPACK_ACQUIRE() { FLock.lock(); }
  void unlock() VIDPACK_RELEASE() { FLock.unlock(); }

  void Wait(std::condition_variable& condition) { condition.wait(FLock); }
  template <class TClock, class TDuration>
  std::cv_status WaitUntil(std::condition_variable& condition,
                           const std::chrono::time_point<TClock, TDuration>& deadline) {
    return condition.wait_until(FLock, deadline);
  }
  template <class TRep, class TPeriod>
  std::cv_status WaitFor(std::condition_variable& condition,
                         const std::chrono::duration<TRep, TPeriod>& timeout) {
    return condition.wait_for(FLock, timeout);
  }

 private:
  std::unique_lock<std::mutex> FLock;
};

}  // namespace vidpack
