// The base of every worker thread, and the ways in which an owner stops one. A worker may block in
// Synchronize, so all these waits keep synchronised calls running on the main thread.
#pragma once

#include <vidpack/foundation/MZVCriticalSection.h>
#include <vidpack/foundation/MZVTypeEnums.h>
#include <vidpack/platform/Application.h>
#include <vidpack/platform/Export.h>
#include <vidpack/platform/Thread.h>

namespace vidpack {

// Made suspended; StartThread starts it. The name and IsState are looked after here, so Execute
// holds only the work. It must have ended before its members go: its owner calls ZVMFreeThread,
// or its own destructor calls StopAndWait.
class VIDPACK_EXPORT TZVBaseThread : public TThread {
 public:
  std::atomic<TZVThreadState> IsState = zvtsNotInit;
  // Wakes the thread when it waits for work.
  TWaitEvent Event;

  bool IsFinished() const { return IsState == zvtsFinish; }

  // Any thread: asks it to end, and sets Event. An override also ends whatever else it may be
  // blocked in, and calls this.
  virtual void Abort();
  // A hook that the stop sequences call before Abort.
  virtual void StopThread() {}

  // Lets Execute run once to its end, also when it was never started.
  void StartAndFinish();

  // Waits for the end, after StopThread and Abort when `terminate` is set; the caller then frees
  // it. One that never started only gets its termination handler. From the thread itself, or inside
  // a call that it synchronises, waiting is impossible and the result is false.
  bool WaitFinish(bool terminate = true);
  // The same for the thread that `held` says is still the owner's: the wait ends, false, as soon
  // as another party has cleared or replaced the owner's variable.
  bool WaitFinish(bool terminate, const std::function<bool()>& held);
  // One round of waiting, of at most a second and `timeWaitMs`. True when it has finished.
  bool OnlyWaitFinish(int timeWaitMs);

  void ExecuteFinished() {}

 protected:
  // For a destructor: stops the thread and waits, without raising OnTerminate.
  void StopAndWait();

 private:
  bool FinishIfNeverStarted();
  void BeforeExecute() final;
  void AfterExecute() final;
};

// Does nothing when it is already started.
VIDPACK_EXPORT void StartThread(TThread& thread);

// Sleeps its full time; on the main thread it runs synchronised calls meanwhile. To wait for
// something, use WaitUntil.
VIDPACK_EXPORT void ZVMWait(int milliseconds);

// Starts a thread that frees itself after its termination handler. That handler must clear the
// pointer that is given back.
template <class TWorker>
TWorker* StartSelfFreeing(std::unique_ptr<TWorker> thread) {
  thread->SetFreeOnTerminate(true);
  StartThread(*thread);
  return thread.release();
}

// Stops a thread and frees it. The variable keeps its value while the thread ends. Where
// WaitFinish cannot wait, the thread is left to free itself, with no termination handler.
template <class TWorker>
void ZVMFreeThread(std::unique_ptr<TWorker>& thread) {
  TWorker* const stopping = thread.get();
  if (!stopping) return;
  const bool ended = stopping->WaitFinish(true, [&] { return thread.get() == stopping; });
  if (thread.get() != stopping) return;  // a call that ran during the wait has freed it
  if (ended) return thread.reset();
  stopping->OnTerminate = nullptr;
  thread.release()->SetFreeOnTerminate(true);
}

// Main thread: stops a thread that frees itself, and waits until its termination handler has
// cleared or replaced the variable.
template <class TWorker>
void ZVMTerminateThreadAndWaitForFreeing(TWorker*& thread) {
  TWorker* const stopping = thread;
  if (!stopping) return;
  if (stopping->IsState == zvtsNotInit) {
    CallAndReport([stopping] { stopping->OnTerminate(stopping); });
    return;
  }
  stopping->StopThread();
  if (thread != stopping) return;
  stopping->Abort();
  if (thread == stopping && !stopping->IsCaller()) stopping->WaitFor();
}

}  // namespace vidpack
