// The base of every worker thread, and the ways in which an owner stops one. A worker may block in
// Synchronize, so all these waits keep synchronised calls running on the main thread.
#pragma once

#include <vidpack/foundation/MZVCriticalSection.h>
#include <vidpack/foundation/MZVType.h>
#include <vidpack/foundation/MZVTypeEnums.h>
#include <vidpack/platform/Application.h>
#include <vidpack/platform/Export.h>
#include <vidpack/platform/MainThread.h>
#include <vidpack/platform/Thread.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

namespace vidpack {

// Made suspended; StartThread starts it. The name and IsState are looked after here, so Execute
// holds only the work. It must have ended before its members go: its owner calls ZVMFreeThread
// or keeps it in a TOwnedWorkers, or its own destructor calls StopAndWait.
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

  // A hook with nothing to do here.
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

// A thread that its owner can no longer wait for (it is the caller) is handed to its own end
// handler, which frees it on the main thread once it has ended. Its earlier handler is dropped.
VIDPACK_EXPORT void GiveAwayToItsEnd(std::unique_ptr<TZVBaseThread> thread);

// Stops a thread and frees it. The variable keeps its value while the thread ends. Where
// WaitFinish cannot wait, the thread is given away to its end, with no termination handler.
template <class TWorker>
void ZVMFreeThread(std::unique_ptr<TWorker>& thread) {
  TWorker* const stopping = thread.get();
  if (!stopping) return;
  const bool ended = stopping->WaitFinish(true, [&] { return thread.get() == stopping; });
  if (thread.get() != stopping) return;  // a call that ran during the wait has freed it
  if (ended) return thread.reset();
  GiveAwayToItsEnd(std::move(thread));
}

// Main thread: stops a thread that frees itself, whose termination handler (raised on the main
// thread once it has ended) deletes it and clears or replaces the owner's variable, and waits
// until the variable no longer holds it, looking at least every `timeWaitMs`. One that never
// started only has its handler called, at once; the variable is then left to that handler. The
// wait has no end of its own: a thread that ignores Abort, or a handler that leaves the variable
// as it was, keeps it waiting. From the thread itself it only stops it.
template <class TWorker>
void ZVMTerminateThreadAndWaitForFreeing(TWorker*& thread, int timeWaitMs = 50) {
  TWorker* const stopping = thread;
  if (!stopping) return;
  if (stopping->IsState == zvtsNotInit && stopping->Suspended()) {
    if (stopping->OnTerminate) CallAndReport([stopping] { stopping->OnTerminate(stopping); });
    return;
  }
  stopping->StopThread();
  if (thread != stopping) return;
  stopping->Abort();
  if (stopping->IsCaller()) return;
  while (!WaitUntil([&] { return thread != stopping; }, std::max(timeWaitMs, 1))) {
  }
}

// The workers that run while their owner goes on. Each belongs to the set from its start to its
// end, and is only started, stopped and joined: when it has ended, the set tells the handler that
// it was started with, on the main thread, and then frees it. So no pointer to a worker outlives
// its thread, and the owner need not wait. TWorker has Result(). Main thread.
template <class TWorker>
class TOwnedWorkers {
 public:
  // kStatusSuccess when the worker's Result() holds, else kStatusFailure.
  using TEnded = std::function<void(TWorker& worker, int status)>;

  TOwnedWorkers() = default;
  TOwnedWorkers(const TOwnedWorkers&) = delete;
  TOwnedWorkers& operator=(const TOwnedWorkers&) = delete;
  // The workers that it cannot join are given away to their ends, and tell nobody.
  ~TOwnedWorkers() {
    Stop();
    for (TEntry& running : FRunning) GiveAwayToItsEnd(std::move(running.Worker));
  }

  TWorker& Start(std::unique_ptr<TWorker> worker, TEnded ended) {
    AssertMainThread();
    TWorker& started = *worker;
    const uint64_t id = ++FLastId;
    started.OnTerminate = [this, id, ended = std::move(ended)](TObject*) { Ended(id, ended); };
    FRunning.push_back({id, std::move(worker)});
    StartThread(started);
    return started;
  }

  // Starts one and waits until its end has been told; the status that its handler got.
  int Run(std::unique_ptr<TWorker> worker, TEnded ended) {
    const auto status = std::make_shared<std::optional<int>>();
    Start(std::move(worker), [status, ended = std::move(ended)](TWorker& done, int result) {
      *status = result;
      if (ended) ended(done, result);
    });
    WaitUntil([&] { return status->has_value(); });
    return **status;
  }

  // Any thread: asks each to end.
  void Abort() const {
    for (const TEntry& running : FRunning) running.Worker->Abort();
  }

  // Asks each to end, and joins them.
  void Stop() {
    for (const TEntry& running : FRunning) running.Worker->StopThread();
    Abort();
    Join();
  }

  // Waits until the workers that run now have ended and been told, except those that the caller
  // is in (their own thread, or a call that one synchronises), which could not end meanwhile.
  void Join() const {
    std::vector<uint64_t> awaited;
    for (const TEntry& running : FRunning) {
      if (!running.Worker->IsCaller()) awaited.push_back(running.Id);
    }
    WaitUntil([&] {
      return std::ranges::none_of(awaited,
                                  [this](uint64_t id) { return Find(id) != FRunning.end(); });
    });
  }

  // Whether a Join would wait for any.
  bool IsJoinable() const {
    return std::ranges::any_of(FRunning,
                               [](const TEntry& running) { return !running.Worker->IsCaller(); });
  }

  bool IsEmpty() const { return FRunning.empty(); }
  size_t Count() const { return FRunning.size(); }

 private:
  struct TEntry {
    uint64_t Id;
    std::unique_ptr<TWorker> Worker;
  };

  auto Find(uint64_t id) const { return std::ranges::find(FRunning, id, &TEntry::Id); }

  void Ended(uint64_t id, const TEnded& ended) {
    const auto found = Find(id);
    if (found == FRunning.end()) return;
    const std::unique_ptr<TWorker> done = std::move(FRunning[found - FRunning.begin()].Worker);
    FRunning.erase(found);
    WakeWaiters();
    // The handler may destroy the set; only the worker is used after it.
    if (ended) ended(*done, done->Result() ? kStatusSuccess : kStatusFailure);
  }

  std::vector<TEntry> FRunning;
  uint64_t FLastId = 0;
};

}  // namespace vidpack
