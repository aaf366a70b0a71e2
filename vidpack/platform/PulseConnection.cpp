/*
 * Shares one PulseAudio connection among its users and makes a new one when the old is no longer
 * ready. A threaded mainloop runs the callbacks on its own thread; a change of state reaches
 * Notify, which raises a generation and so makes WaitUntil test its condition again.
 */
#include <pulse/pulseaudio.h>
#include <vidpack/platform/internal/PulseConnection.h>

#include <chrono>

namespace vidpack {
namespace {

TMutex gConnectionMutex;
std::shared_ptr<TPulseConnection> gConnection VIDPACK_GUARDED_BY(gConnectionMutex);

void ContextStateChanged(pa_context* /*context*/, void* connection) {
  static_cast<TPulseConnection*>(connection)->Notify();
}

}  // namespace

std::shared_ptr<TPulseConnection> TPulseConnection::Get() {
  const TLockGuard guard(gConnectionMutex);
  if (gConnection) {
    const TPulseLock lock(*gConnection);
    if (gConnection->IsGood()) return gConnection;
  }
  // Streams of the broken connection keep it until they close.
  gConnection.reset();
  std::shared_ptr<TPulseConnection> connection(new TPulseConnection);
  // Runs with gConnectionMutex held, so other callers of Get wait for this attempt rather than
  // start a second one.
  if (!connection->Connect()) return nullptr;
  gConnection = connection;
  return connection;
}

void ReleasePulseConnection() {
  const TLockGuard guard(gConnectionMutex);
  gConnection.reset();
}

bool TPulseConnection::Connect() {
  FLoop = pa_threaded_mainloop_new();
  if (!FLoop) return false;
  FContext = pa_context_new(pa_threaded_mainloop_get_api(FLoop), "vidpack");
  if (!FContext) return false;
  // Set before the connect, so that no change of state is missed.
  pa_context_set_state_callback(FContext, ContextStateChanged, this);
  if (pa_context_connect(FContext, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return false;
  if (pa_threaded_mainloop_start(FLoop) < 0) return false;
  // The wait also ends when the context fails, so the state is then tested for READY.
  return WaitUntil(
             [this] {
               return pa_context_get_state(FContext) != PA_CONTEXT_CONNECTING &&
                      pa_context_get_state(FContext) != PA_CONTEXT_AUTHORIZING &&
                      pa_context_get_state(FContext) != PA_CONTEXT_SETTING_NAME;
             },
             kPulseReplyMs) &&
         [this] {
           const TPulseLock lock(*this);
           return pa_context_get_state(FContext) == PA_CONTEXT_READY;
         }();
}

TPulseConnection::~TPulseConnection() {
  // Stopping joins the loop's thread, so the calls below need no lock. It must not happen on that
  // thread or under its lock, so the last reference must not be dropped in a callback or under a
  // TPulseLock.
  if (FLoop) pa_threaded_mainloop_stop(FLoop);
  if (FContext) {
    // Disconnecting changes the state, which would call Notify on an object that is being
    // destroyed.
    pa_context_set_state_callback(FContext, nullptr, nullptr);
    pa_context_disconnect(FContext);
    pa_context_unref(FContext);
  }
  if (FLoop) pa_threaded_mainloop_free(FLoop);
}

// Call it with the loop locked.
bool TPulseConnection::IsGood() const {
  return FContext && pa_context_get_state(FContext) == PA_CONTEXT_READY;
}

void TPulseConnection::Lock() { pa_threaded_mainloop_lock(FLoop); }
void TPulseConnection::Unlock() { pa_threaded_mainloop_unlock(FLoop); }

void TPulseConnection::Notify() {
  {
    const TLockGuard guard(FMutex);
    ++FGeneration;
  }
  FChanged.notify_all();
}

// Call it without the loop's lock, or the loop's thread cannot make the change that is waited for.
bool TPulseConnection::WaitUntil(const std::function<bool()>& done, int64_t timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    uint64_t seen = 0;
    {
      const TLockGuard guard(FMutex);
      seen = FGeneration;
    }
    {
      // FMutex is not held here. Notify takes it on the loop's thread with the loop locked, so
      // nesting the two the other way round could deadlock.
      const TPulseLock lock(*this);
      if (done()) return true;
    }
    TUniqueLock guard(FMutex);
    while (FGeneration == seen) {
      // If a change came together with the timeout, the condition gets one more test.
      if (guard.WaitUntil(FChanged, deadline) == std::cv_status::timeout && FGeneration == seen) {
        return false;
      }
    }
  }
}

}  // namespace vidpack
