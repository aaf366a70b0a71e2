// A thread as an object, whose end is reported on the main thread.
#pragma once

#include <vidpack/platform/Event.h>
#include <vidpack/platform/Export.h>
#include <vidpack/platform/Interrupt.h>
#include <vidpack/platform/MainThread.h>
#include <vidpack/platform/Object.h>
#include <vidpack/platform/ThreadSafety.h>
#include <vidpack/platform/WaitEvent.h>

#include <atomic>
#include <memory>
#include <thread>

namespace vidpack {

// Made suspended. It must have ended before the members of the derived class go.
class VIDPACK_EXPORT TThread : public TObject {
 public:
  TThread();
  ~TThread() override;
  TThread(const TThread&) = delete;
  TThread& operator=(const TThread&) = delete;

  // Runs Execute on a new thread. Only the first call does anything.
  void Start();
  bool Suspended() const { return !FStarted; }

  // Asks Execute to end, and ends its Pause and every wait that was given Termination().
  void Terminate();
  bool Terminated() const { return FTermination.IsSet(); }
  const TInterrupt& Termination() const { return FTermination; }

  // A pause that is behaviour (pacing, an idle poll). False when Terminate came before or during
  // it.
  bool Pause(int64_t milliseconds);

  // Waits until the thread has ended and OnTerminate has been raised; false after `timeoutMs`.
  // On the main thread synchronised calls keep running.
  bool WaitFor(int64_t timeoutMs = kInfinite);
  // The same, but it also stops, false, as soon as `wanted` no longer holds. A call that ran
  // meanwhile may have freed the thread then, so nothing of it is touched after that.
  bool WaitFor(int64_t timeoutMs, const std::function<bool()>& wanted);

  // True on the thread itself, and inside a call for which it waits in Synchronize: there, waiting
  // for its end would never return.
  bool IsCaller() const;

  // Main thread, after Execute has returned. The handler may delete the thread.
  TNotifyEvent OnTerminate;

 protected:
  // What it throws goes to Application().OnException.
  virtual void Execute() = 0;

  // On the new thread, around Execute.
  virtual void BeforeExecute() {}
  virtual void AfterExecute() {}

  // Shows the class name in debuggers and process lists, which keep 15 bytes of it.
  void SetName();
  // On the thread itself: lets it yield to threads of normal priority.
  static void LowerPriority();
  // On the thread itself: puts it ahead of threads of normal priority, where the process may
  // (root, or a nice limit that allows it); elsewhere it stays as it is.
  static void RaisePriority();

 private:
  struct TEnding;

  void Run();
  void HandOff();
  void Join();

  const std::shared_ptr<TEnding> FEnding;
  TInterrupt FTermination;
  TWaitEvent FPauseEnd{TWaitEvent::ManualReset};
  std::atomic<bool> FStarted = false;
  std::atomic<std::thread::id> FId;
  TMutex FThreadMutex;
  std::thread FThread VIDPACK_GUARDED_BY(FThreadMutex);
};

}  // namespace vidpack
