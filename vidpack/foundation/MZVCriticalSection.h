// A worker may hold a lock while it waits for the main thread. If the main thread then blocked on
// that lock, both would wait for ever; SafeEnter is how it takes such a lock.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>

namespace vidpack {

// Recursive. Works with std::lock_guard for a plain enter, and with TSafeLock.
class TZVCriticalSection {
 public:
  // Lets two objects be one lock. Set it only while neither is held.
  struct TSection;
  using TSectionHandle = std::shared_ptr<TSection>;

  TZVCriticalSection();
  TZVCriticalSection(const TZVCriticalSection&) = delete;
  TZVCriticalSection& operator=(const TZVCriticalSection&) = delete;

  void Acquire();
  // On the main thread synchronised calls keep running while it waits; elsewhere it is Acquire.
  void SafeEnter();
  bool TryEnter();
  void Release();

  TSectionHandle GetSection() const { return FSection; }
  void SetSection(TSectionHandle section) { FSection = std::move(section); }

  void lock() { Acquire(); }
  void unlock() { Release(); }

 private:
  TSectionHandle FSection;
};

// Holds a section that it entered with SafeEnter.
class [[nodiscard]] TSafeLock {
 public:
  explicit TSafeLock(TZVCriticalSection& section) : FSection(section) { section.SafeEnter(); }
  ~TSafeLock() { FSection.Release(); }
  TSafeLock(const TSafeLock&) = delete;
  TSafeLock& operator=(const TSafeLock&) = delete;

 private:
  TZVCriticalSection& FSection;
};

}  // namespace vidpack
