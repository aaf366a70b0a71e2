#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>
#include <vidpack/platform/Application.h>
#include <vidpack/platform/Thread.h>

namespace vidpack {

// Outlives the thread object, which a termination handler may delete.
struct TThread::TEnding {
  enum TStage { Running, InHandler, Ended };

  std::atomic<TStage> Stage = Running;
  std::atomic<bool> Deleted = false;

  // Inside the handler the main thread must not wait for the handler.
  bool IsOver() const {
    const TStage stage = Stage;
    return stage == Ended || (stage == InHandler && IsMainThread());
  }
};

TThread::TThread() : FEnding(std::make_shared<TEnding>()) {}

TThread::~TThread() {
  // The derived class is gone, so nothing may be told of this end any more.
  OnTerminate = nullptr;
  Terminate();
  WaitFor();
  FEnding->Deleted = true;
}

void TThread::Start() {
  const TLockGuard lock(FThreadMutex);
  if (FStarted.exchange(true)) return;
  try {
    FThread = std::thread([this] { Run(); });
  } catch (...) {
    FStarted = false;
    throw;
  }
}

void TThread::Terminate() {
  FTermination.Set();
  FPauseEnd.SetEvent();
}

bool TThread::Pause(int64_t milliseconds) {
  if (milliseconds > 0) FPauseEnd.WaitFor(milliseconds);
  return !Terminated();
}

bool TThread::WaitFor(int64_t timeoutMs) {
  return WaitFor(timeoutMs, [] { return true; });
}

bool TThread::WaitFor(int64_t timeoutMs, const std::function<bool()>& wanted) {
  if (Suspended()) return true;
  const std::shared_ptr<TEnding> ending = FEnding;
  if (!WaitUntil([&] { return !wanted() || ending->IsOver(); }, timeoutMs)) return false;
  if (!wanted()) return false;
  if (!ending->Deleted) Join();
  return true;
}

bool TThread::IsCaller() const {
  const std::thread::id id = FId;
  return id == std::this_thread::get_id() || IsSynchronizing(id);
}

void TThread::SetName() { pthread_setname_np(pthread_self(), ClassName().substr(0, 15).c_str()); }

void TThread::LowerPriority() {
  setpriority(PRIO_PROCESS, gettid(), getpriority(PRIO_PROCESS, gettid()) + 1);
}

void TThread::RaisePriority() {
  constexpr int kSteps = 2;  // as far above normal as the lowered threads are below it, and more
  setpriority(PRIO_PROCESS, gettid(), getpriority(PRIO_PROCESS, gettid()) - kSteps);
}

void TThread::Run() {
  FId = std::this_thread::get_id();
  BeforeExecute();
  CallAndReport([this] { Execute(); });
  AfterExecute();
  FId = std::thread::id();  // the system gives the number to another thread
  if (OnTerminate) {
    QueueOnMainThread([this] { HandOff(); });
  } else {
    FEnding->Stage = TEnding::Ended;
    WakeWaiters();
  }
}

void TThread::HandOff() {
  const std::shared_ptr<TEnding> ending = FEnding;
  Join();
  ending->Stage = TEnding::InHandler;
  CallAndReport([this] { OnTerminate(this); });
  ending->Stage = TEnding::Ended;
}

void TThread::Join() {
  const TLockGuard lock(FThreadMutex);
  if (FThread.joinable()) FThread.join();
}

}  // namespace vidpack
