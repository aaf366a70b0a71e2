// Workers hand calls to the main thread through a queue of our own. The main thread runs them from
// the Qt loop and also while it waits, so waiting for a worker that waits for the main thread is
// no deadlock. Waits never run the Qt loop itself: paints and timers do not re-enter.
#pragma once

#include <vidpack/platform/Clock.h>
#include <vidpack/platform/Export.h>

#include <functional>
#include <thread>

namespace vidpack {

// The thread that initialised the package; before that, the process's first thread.
VIDPACK_EXPORT bool IsMainThread();
// The first line of a call that only the main thread may make: elsewhere it throws
// EAssertionFailed, in release builds too.
VIDPACK_EXPORT void AssertMainThread();

// Runs `call` on the main thread and waits for it; what it throws is thrown here. On the main
// thread it is a plain call.
VIDPACK_EXPORT void Synchronize(const std::function<void()>& call);

// Runs `call` on the main thread later. Whatever it uses must live until then.
VIDPACK_EXPORT void QueueOnMainThread(std::function<void()> call);

// True inside a call for which `thread` waits in Synchronize.
VIDPACK_EXPORT bool IsSynchronizing(std::thread::id thread);

// Waits until `condition` holds; false after `timeoutMs`. On the main thread it runs the queued
// calls meanwhile. The condition is tested after those, after every WakeWaiters, and at least
// every 50 ms.
VIDPACK_EXPORT bool WaitUntil(const std::function<bool()>& condition,
                              int64_t timeoutMs = kInfinite);

// Call after changing something that a WaitUntil may be waiting for. Cheap when nobody waits.
VIDPACK_EXPORT void WakeWaiters();

// Joins the queue to the Qt loop of the calling thread, which becomes the main thread.
VIDPACK_EXPORT void InitializeMainThread();
VIDPACK_EXPORT void FinalizeMainThread();

}  // namespace vidpack
