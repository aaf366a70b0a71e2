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
      FWake.Reset();
      CheckSynchronize();
    });
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, &FNotifier,
                     [] { Application().SetTerminated(true); });
  }

  void Wake() { FWake.Set(); }

 private:
  TInterrupt FWake;
  QSocketNotifier FNotifier;
};

struct TMainThread {
  std::atomic<std::thread::id> Id;
  std::atomic<int> Waiters = 0;

  std::mutex Mutex;
  std::condition_variable Changed;
  uint64_t Generation = 0;  // counts the wake-ups, so that none is missed between test and wait
  std::deque<std::function<void()>> Calls;
  std::unique_ptr<TLoopLink> Loop;

  std::vector<std::thread::id> Served;  // main thread only: whose calls are on its stack
};

TMainThread& Main() {
  static TMainThread& main = *new TMainThread;
  return main;
}

// Shared by both sides, so that neither touches it after the other has let it go.
struct TReply {
  std::mutex Mutex;
  std::condition_variable Ready;
  bool Done = false;
  std::exception_ptr Error;
};

class TWaiter {
 public:
  TWaiter() { ++Main().Waiters; }
  ~TWaiter() { --Main().Waiters; }
};

void CheckSynchronize() {
  if (!IsMainThread()) return;
  TMainThread& main = Main();
  std::unique_lock lock(main.Mutex);
  // Only the calls that are there now, or busy workers could keep the main thread for ever.
  for (size_t left = main.Calls.size(); left > 0 && !main.Calls.empty(); --left) {
    std::function<void()> call = std::move(main.Calls.front());
    main.Calls.pop_front();
    // The call may open a modal dialog, whose loop must then run the rest.
    if (!main.Calls.empty() && main.Loop) main.Loop->Wake();
    lock.unlock();
    CallAndReport(std::exchange(call, nullptr));
    WakeWaiters();
    lock.lock();
  }
}

}  // namespace

bool IsMainThread() {
  const std::thread::id id = Main().Id;
  return id == std::thread::id() ? gettid() == getpid() : id == std::this_thread::get_id();
}

void AssertMainThread() {
  if (!IsMainThread()) throw EAssertionFailed();
}

void Synchronize(const std::function<void()>& call) {
  if (IsMainThread()) return call();

  const auto reply = std::make_shared<TReply>();
  QueueOnMainThread([&call, reply, caller = std::this_thread::get_id()] {
    Main().Served.push_back(caller);
    try {
      call();
    } catch (...) {
      reply->Error = std::current_exception();
    }
    Main().Served.pop_back();
    {
      const std::lock_guard lock(reply->Mutex);
      reply->Done = true;
    }
    reply->Ready.notify_one();
  });
  std::unique_lock lock(reply->Mutex);
  reply->Ready.wait(lock, [&] { return reply->Done; });
  if (reply->Error) std::rethrow_exception(std::exchange(reply->Error, nullptr));
}

void QueueOnMainThread(std::function<void()> call) {
  TMainThread& main = Main();
  {
    const std::lock_guard lock(main.Mutex);
    main.Calls.push_back(std::move(call));
    ++main.Generation;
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
  const auto deadline = timeoutMs < 0 ? TSteadyClock::time_point::max()
                                      : TSteadyClock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    CheckSynchronize();
    std::unique_lock lock(main.Mutex);
    const uint64_t seen = main.Generation;
    lock.unlock();
    if (condition()) return true;
    const auto now = TSteadyClock::now();
    if (now >= deadline) return false;
    lock.lock();
    main.Changed.wait_until(lock, std::min(deadline, now + kLongestStep), [&] {
      return main.Generation != seen || (onMainThread && !main.Calls.empty());
    });
  }
}

void WakeWaiters() {
  TMainThread& main = Main();
  if (main.Waiters == 0) return;
  {
    const std::lock_guard lock(main.Mutex);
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
  loop->Wake();
  const std::lock_guard lock(main.Mutex);
  main.Loop = std::move(loop);
}

void FinalizeMainThread() {
  CheckSynchronize();
  const std::lock_guard lock(Main().Mutex);
  Main().Loop.reset();
}

}  // namespace vidpack
