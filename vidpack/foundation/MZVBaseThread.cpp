/*
 * Starts, stops and waits for worker threads. IsState records how far each has come: the hooks
 * around Execute set it, and a compare-exchange from zvtsNotInit settles what becomes of a thread
 * that has not started. The waits set Event first, so that a worker idle on it wakes and sees the
 * request to end.
 */
#include <vidpack/foundation/MZVBaseThread.h>

#include <algorithm>

namespace vidpack {

void TZVBaseThread::Abort() {
  Terminate();
  Event.SetEvent();
}

void TZVBaseThread::StartAndFinish() {
  StartThread(*this);
  // The qualified call passes over an override, which might cut short the work that Execute is to
  // do once. Only the request to end and Event are set.
  TZVBaseThread::Abort();
}

bool TZVBaseThread::WaitFinish(bool terminate) {
  return WaitFinish(terminate, [] { return true; });
}

bool TZVBaseThread::WaitFinish(bool terminate, const std::function<bool()>& held) {
  if (FinishIfNeverStarted()) return true;
  if (terminate) {
    StopThread();
    // An override of StopThread may let a call run that frees this thread, so no member may be
    // touched until `held` has answered.
    if (!held()) return false;
    Abort();
  }
  Event.SetEvent();
  return !IsCaller() && WaitFor(kInfinite, held);
}

bool TZVBaseThread::OnlyWaitFinish(int timeWaitMs) {
  constexpr int64_t kRoundMs = 1000;
  if (FinishIfNeverStarted() || IsFinished()) return true;
  Event.SetEvent();
  return WaitFor(kRoundMs + timeWaitMs) || IsFinished();
}

void TZVBaseThread::StopAndWait() {
  // Cleared before the wait, so that no handler is called for an object that is already being
  // destroyed.
  OnTerminate = nullptr;
  if (!IsFinished()) WaitFinish();
}

bool TZVBaseThread::FinishIfNeverStarted() {
  TZVThreadState state = zvtsNotInit;
  // Only the caller whose exchange succeeds goes on, so two that stop an unstarted thread do not
  // both raise OnTerminate.
  if (!Suspended() || !IsState.compare_exchange_strong(state, zvtsFinish)) return false;
  // Reported like a started thread's handler: a stop sequence goes on after a handler that throws.
  if (OnTerminate) Synchronize([this] { CallAndReport([this] { OnTerminate(this); }); });
  return true;
}

void TZVBaseThread::BeforeExecute() {
  IsState = zvtsRun;
  SetName();
}

void TZVBaseThread::AfterExecute() { IsState = zvtsFinish; }

void StartThread(TThread& thread) {
  if (!thread.Suspended()) return;
  if (auto* worker = dynamic_cast<TZVBaseThread*>(&thread)) {
    TZVThreadState state = zvtsNotInit;
    worker->IsState.compare_exchange_strong(state, zvtsBeforeRun);
  }
  thread.Start();
}

void GiveAwayToItsEnd(std::unique_ptr<TZVBaseThread> thread) {
  TZVBaseThread* const given = thread.get();
  if (!given) return;
  // The handler holds the only owner; freeing it there is the thread's last step.
  auto owner = std::make_shared<std::unique_ptr<TZVBaseThread>>(std::move(thread));
  // A std::function must be copyable and a unique_ptr is not, hence the shared_ptr around it.
  // Until the handler runs, the thread keeps itself alive through it.
  given->OnTerminate = [owner](TObject*) { owner->reset(); };
}

void ZVMWait(int milliseconds) {
  WaitUntil([] { return false; }, std::max(milliseconds, 0));
}

}  // namespace vidpack
