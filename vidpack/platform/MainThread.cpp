/*
 * Keeps one queue of calls for the main thread and runs it from two places: the Qt loop, woken
 * through an eventfd, and WaitUntil, while the main thread waits there. Synchronize puts a call in
 * the queue and sleeps on a reply of its own. Mutex guards the queue, the link to the loop and the
 * generation that ends waits early.
 */
#include <unistd.h>
#include <vidpack/platform/Application.h>
#include <vidpack/platform/Errors.h>
#include <vidpack/platform/Interrupt.h>
#include <vidpack/platform/MainThread.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <algorithm>
#include <condition_variable>
#include <deque>

namespace vidpack {
namespace {

using TSteadyClock = std::chrono::steady_clock;
constexpr std::chrono::milliseconds kLongestStep(50);

// Main thread: runs the calls that are waiting.
void CheckSynchronize();

// Wakes the Qt loop when calls are waiting, and watches for the application's end.
class TLoopLink {
 public:
  TLoopLink() : FNotifier(FWake.Descriptor(), QSocketNotifier::Read) {
    QObject::connect(&FNotifier, &QSocketNotifier::activated, &FNotifier, [this] {
      // Cleared before the queue is run: a call that is queued meanwhile sets it again, and the
      // loop comes back for it.
      FWake.Reset();
      CheckSynchronize();
    });
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, &FNotifier,
                     [] { Application().SetTerminated(true); });
  }

  void Wake() { FWake.Set(); }

 private:
  // Declared before the notifier, which needs the descriptor when it is built and must be gone
  // before the descriptor is closed.
  TInterrupt FWake;
  QSocketNotifier FNotifier;
};

struct TMainThread {
  std::atomic<std::thread::id> Id;
  std::atomic<int> Waiters = 0;

  TMutex Mutex;
  std::condition_variable Changed;
  // Counts the wake-ups, so that none is missed between test and wait.
  uint64_t Generation VIDPACK_GUARDED_BY(Mutex) = 0;
  std::deque<std::function<void()>> Calls VIDPACK_GUARDED_BY(Mutex);
  std::unique_ptr<TLoopLink> Loop VIDPACK_GUARDED_BY(Mutex);

  std::vector<std::thread::id> Served;  // main thread only: whose calls are on its stack
};

TMainThread& Main() {
  // Never freed, so threads that still run while the process's statics are destroyed find it
  // whole.
  static TMainThread& main = *new TMainThread;
  return main;
}

// Shared by both sides, so that neither touches it after the other has let it go.
struct TReply {
  TMutex Mutex;
  std::condition_variable Ready;
  bool Done VIDPACK_GUARDED_BY(Mutex) = false;
  std::exception_ptr Error;  // set before Done
};

class TWaiter {
 public:
  TWaiter() { ++Main().Waiters; }
  ~TWaiter() { --Main().Waiters; }
};

void CheckSynchronize() {
  if (!IsMainThread()) return;
  TMainThread& main = Main();
  TUniqueLock lock(main.Mutex);
  // Only the calls that are there now, or busy workers could keep the main thread for ever.
  for (size_t left = main.Calls.size(); left > 0 && !main.Calls.empty(); --left) {
    std::function<void()> call = std::move(main.Calls.front());
    main.Calls.pop_front();
    // The call may open a modal dialog, whose loop must then run the rest.
    if (!main.Calls.empty() && main.Loop) main.Loop->Wake();
    // The call may queue further calls or wait itself, and both take this mutex.
    lock.unlock();
    // The exchange leaves `call` empty, so what it captured is not destroyed later under the
    // mutex, where a destructor that queues a call would deadlock.
    CallAndReport(std::exchange(call, nullptr));
    WakeWaiters();
    lock.lock();
  }
}

}  // namespace

bool IsMainThread() {
  const std::thread::id id = Main().Id;
  // Until InitializeMainThread the stored id is empty. The process's first thread is then known by
  // its thread id, which equals the process id.
  return id == std::thread::id() ? gettid() == getpid() : id == std::this_thread::get_id();
}

void AssertMainThread() {
  if (!IsMainThread()) throw EAssertionFailed();
}

void Synchronize(const std::function<void()>& call) {
  if (IsMainThread()) return call();

  const auto reply = std::make_shared<TReply>();
  // `call` can be captured by reference because this frame stays until Done is set, after its last
  // use.
  QueueOnMainThread([&call, reply, caller = std::this_thread::get_id()] {
    // A stack, since a call that waits runs the queue again and another worker's call can begin
    // inside it.
    Main().Served.push_back(caller);
    try {
      call();
    } catch (...) {
      reply->Error = std::current_exception();
    }
    Main().Served.pop_back();
    {
      const TLockGuard lock(reply->Mutex);
      reply->Done = true;
    }
    reply->Ready.notify_one();
  });
  {
    TUniqueLock lock(reply->Mutex);
    while (!reply->Done) lock.Wait(reply->Ready);
  }
  // Emptying the reply's pointer leaves the exception to this thread, even if the main thread
  // still holds the reply.
  if (reply->Error) std::rethrow_exception(std::exchange(reply->Error, nullptr));
}

void QueueOnMainThread(std::function<void()> call) {
  TMainThread& main = Main();
  {
    const TLockGuard lock(main.Mutex);
    main.Calls.push_back(std::move(call));
    ++main.Generation;
    // Done under the mutex because FinalizeMainThread destroys the link under it.
    if (main.Loop) main.Loop->Wake();
  }
  main.Changed.notify_all();
}

bool IsSynchronizing(std::thread::id thread) {
  return IsMainThread() && std::ranges::count(Main().Served, thread) > 0;
}

bool WaitUntil(const std::function<bool()>& condition, int64_t timeoutMs) {
  if (condition()) return true;
  TMainThread& main = Main();
  const TWaiter waiter;
  const bool onMainThread = IsMainThread();
  // A negative timeout has no deadline; the steps below still end, as the earlier of the two times
  // is taken.
  const auto deadline = timeoutMs < 0 ? TSteadyClock::time_point::max()
                                      : TSteadyClock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    CheckSynchronize();
    TUniqueLock lock(main.Mutex);
    // Read before the test. If it is 7 here and WakeWaiters comes just after a false test, it is 8
    // at the loop below and the wait is skipped.
    const uint64_t seen = main.Generation;
    lock.unlock();
    if (condition()) return true;
    const auto now = TSteadyClock::now();
    if (now >= deadline) return false;
    const auto until = std::min(deadline, now + kLongestStep);
    lock.lock();
    // A call queued after CheckSynchronize but before `seen` was read does not show in the
    // generation, so the main thread looks at the queue as well.
    while (main.Generation == seen && !(onMainThread && !main.Calls.empty())) {
      if (lock.WaitUntil(main.Changed, until) == std::cv_status::timeout) break;
    }
  }
}

void WakeWaiters() {
  TMainThread& main = Main();
  if (main.Waiters == 0) return;
  {
    const TLockGuard lock(main.Mutex);
    ++main.Generation;
  }
  main.Changed.notify_all();
}

void InitializeMainThread() {
  TMainThread& main = Main();
  main.Id = std::this_thread::get_id();
  Application().SetTerminated(false);
  if (!QCoreApplication::instance()) return;
  auto loop = std::make_unique<TLoopLink>();
  // Calls queued before the link existed had nothing to wake, so the loop is woken once for them.
  loop->Wake();
  const TLockGuard lock(main.Mutex);
  main.Loop = std::move(loop);
}

void FinalizeMainThread() {
  // Runs what is still queued, as the Qt loop is not woken for it afterwards.
  CheckSynchronize();
  const TLockGuard lock(Main().Mutex);
  Main().Loop.reset();
}

}  // namespace vidpack
