#include <vidpack/foundation/MZVCriticalSection.h>
#include <vidpack/platform/MainThread.h>

#include <chrono>

namespace vidpack {

struct TZVCriticalSection::TSection {
  std::recursive_mutex Mutex;
};

namespace {

// What the main thread waits for in SafeEnter. Kept outside the section, because that may be
// destroyed the moment it is released.
std::atomic<const void*> gAwaited = nullptr;

}  // namespace

TZVCriticalSection::TZVCriticalSection() : FSection(std::make_shared<TSection>()) {}

// The lock itself: the analysis checks its callers.
void TZVCriticalSection::Acquire() VIDPACK_NO_THREAD_SAFETY_ANALYSIS {
  // The main thread only tries the lock, so a busy worker must leave it a gap.
  if (gAwaited == FSection.get() && !IsMainThread()) {
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  FSection->Mutex.lock();
}

void TZVCriticalSection::SafeEnter() VIDPACK_NO_THREAD_SAFETY_ANALYSIS {
  if (!IsMainThread()) return Acquire();
  if (TryEnter_()) return;
  const void* outer = gAwaited.exchange(FSection.get());
  WaitUntil([this] { return TryEnter_(); });
  gAwaited = outer;
}

bool TZVCriticalSection::TryEnter_() VIDPACK_NO_THREAD_SAFETY_ANALYSIS {
  return FSection->Mutex.try_lock();
}

void TZVCriticalSection::Release() VIDPACK_NO_THREAD_SAFETY_ANALYSIS {
  const void* section = FSection.get();
  FSection->Mutex.unlock();
  if (gAwaited == section) WakeWaiters();
}

}  // namespace vidpack
