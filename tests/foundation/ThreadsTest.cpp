/*
 * Drives worker threads, the data pipe, the message queue and audio sources from several threads
 * at once, and checks what reaches the main thread, in which order and how often. A worker's body
 * is a lambda that gets its own worker. It reaches the main thread through Synchronize, which
 * blocks it until a wait there serves the call. Tests hold a thread at a known point with an
 * atomic flag and wake it with WakeWaiters, so the checks between do not depend on timing. Where a
 * test asks whether a worker was freed, the use count of a shared witness in its body tells.
 */
#include <gtest/gtest.h>
#include <vidpack/Package.h>
#include <vidpack/foundation/MZVDataThread.h>
#include <vidpack/foundation/MZVHandle.h>
#include <vidpack/foundation/MZVMediaSource.h>
#include <vidpack/platform/Application.h>

#include "tests/support/Consumers.h"
#include "tests/support/Wait.h"

namespace vidpack::test {
namespace {

// The body receives the worker itself, so that it can poll Terminated or call Pause without
// capturing a variable that the test may already have cleared.
class TWorker : public TZVBaseThread {
 public:
  explicit TWorker(std::function<void(TWorker&)> body) : FBody(std::move(body)) {}

 private:
  void Execute() override { FBody(*this); }

  std::function<void(TWorker&)> FBody;
};

// The result is fixed at construction and const, so it can be read from another thread without a
// lock, during the run or after it.
class TResultWorker : public TWorker {
 public:
  TResultWorker(bool result, std::function<void(TWorker&)> body)
      : TWorker(std::move(body)), FResult(result) {}
  bool Result() const { return FResult; }

 private:
  const bool FResult;
};

TEST(Threads, MainThreadWaitsServeAWorkerThatHoldsALock) {
  TZVCriticalSection section;
  // Atomic because the main thread spins on it. The counters below are plain: calls changes only
  // inside Synchronize, on the main thread.
  std::atomic<bool> holds = false;
  int calls = 0;
  int ends = 0;
  // A trap: the timer is due almost at once, so a wait that ran the Qt loop instead of only
  // serving the worker would fire it and fail the test.
  TTimer timer(1, [](TObject*) { ADD_FAILURE() << "a wait ran the Qt loop"; });
  timer.SetEnabled(true);
  auto worker = std::make_unique<TWorker>([&](TWorker& self) {
    while (!self.Terminated()) {
      const std::lock_guard lock(section);
      holds = true;
      // The worker blocks here with the section held. A main thread that simply blocked on the
      // section would deadlock with it.
      Synchronize([&] { ++calls; });
    }
    // This runs after the stop was asked for, so ZVMFreeThread must still serve calls while it
    // waits. The exception crosses back to the worker that made the call.
    EXPECT_THROW(Synchronize([] { throw EListError("for the caller"); }), EListError);
  });
  // Adds 1 only on the main thread, so a final count of 1 proves both the thread and the single
  // run.
  worker->OnTerminate = [&](TObject*) { ends += IsMainThread(); };
  StartThread(*worker);
  while (!holds) std::this_thread::yield();

  // The worker set holds with the section taken, and gives it up only after its call has run.
  // SafeEnter must therefore serve at least one call before it can get in.
  section.SafeEnter();
  EXPECT_GE(calls, 1);
  section.Release();
  ZVMWait(5);  // the wait under test: it serves the worker and runs no timer
  ZVMFreeThread(worker);
  EXPECT_EQ(worker, nullptr);
  EXPECT_EQ(ends, 1);
}

TEST(Threads, OneThatNeverStartedGetsItsHandlerOnce) {
  int ends = 0;
  auto worker = std::make_unique<TWorker>([](TWorker&) { FAIL(); });
  worker->OnTerminate = [&](TObject*) { ++ends; };
  // A thread that was not started has nothing to wait for, so even a wait of 0 succeeds. Its
  // handler has still run once when ZVMFreeThread returns.
  EXPECT_TRUE(worker->OnlyWaitFinish(0));
  ZVMFreeThread(worker);
  EXPECT_EQ(ends, 1);
}

TEST(Threads, AThrowingHandlerOfOneThatNeverStartedStopsNoStopRoutine) {
  int reported = 0;
  // What the handler throws ends up here and not at the caller of ZVMFreeThread, which goes on to
  // clear the owner's pointer.
  Application().OnException = [&](const std::exception&) { ++reported; };
  auto owned = std::make_unique<TWorker>([](TWorker&) { FAIL(); });
  owned->OnTerminate = [](TObject*) { throw Exception("in the handler"); };
  EXPECT_NO_THROW(ZVMFreeThread(owned));
  EXPECT_EQ(owned, nullptr);
  EXPECT_EQ(reported, 1);
}

TEST(Threads, AStopEndsWhenAnotherPartyTakesTheThreadOver) {
  std::atomic<bool> go = false;
  std::atomic<bool> ended = false;
  std::unique_ptr<TWorker> taken;
  // Declared before it is assigned, because the body captures the variable by reference and later
  // moves the worker out of it.
  std::unique_ptr<TWorker> worker;
  // It ignores Abort, and hands itself to another owner while the first one waits for it.
  worker = std::make_unique<TWorker>([&](TWorker&) {
    // Served by the ZVMFreeThread below, in the middle of its wait. The move empties the variable
    // that it watches, and this ends the wait while the body still runs.
    Synchronize([&] { taken = std::move(worker); });
    WaitUntil([&] { return go.load(); }, 60'000);
    ended = true;
  });
  StartThread(*worker);
  ZVMFreeThread(worker);
  EXPECT_EQ(worker, nullptr);
  EXPECT_NE(taken, nullptr);
  EXPECT_FALSE(ended);
  go = true;
  // The flag alone wakes nobody: WaitUntil looks at its condition again once it is woken. The
  // second stop then waits for the real end, so ended is true after it.
  WakeWaiters();
  ZVMFreeThread(taken);
  EXPECT_TRUE(ended);
}

// A host's thread that frees itself: its handler deletes it and clears the owner's variable. The
// stop serves the Synchronize calls it is blocked in until that handler has run.
TEST(Threads, OneThatFreesItselfIsWaitedForUntilItsHandlerClearsTheVariable) {
  int ends = 0;
  std::atomic<int> calls = 0;
  // Handler and body keep references to the caller's variable and to the counters, so these must
  // outlive the worker.
  auto selfFreeing = [&](TWorker*& variable, std::function<void(TWorker&)> body) {
    variable = new TWorker(std::move(body));  // NOLINT(cppcoreguidelines-owning-memory)
    variable->OnTerminate = [&variable, &ends](TObject* sender) {
      EXPECT_EQ(sender, variable);
      delete variable;  // NOLINT(cppcoreguidelines-owning-memory)
      variable = nullptr;
      ++ends;
    };
  };
  TWorker* running = nullptr;
  selfFreeing(running, [&](TWorker& self) {
    while (!self.Terminated()) Synchronize([&] { ++calls; });
  });
  StartThread(*running);
  // Makes sure that the body is in its loop of Synchronize calls before the stop begins, so the
  // stop has calls to serve.
  WaitUntil([&] { return calls > 0; });
  ZVMTerminateThreadAndWaitForFreeing(running, 1000);
  EXPECT_EQ(running, nullptr);
  EXPECT_EQ(ends, 1);

  TWorker* idle = nullptr;
  selfFreeing(idle, [](TWorker&) { FAIL(); });
  // A worker that was never started has its handler run too, and the variable is cleared without
  // the body being entered.
  ZVMTerminateThreadAndWaitForFreeing(idle);
  EXPECT_EQ(idle, nullptr);
  EXPECT_EQ(ends, 2);
  ZVMTerminateThreadAndWaitForFreeing(idle);  // nothing left to stop
  EXPECT_EQ(ends, 2);
}

// The owner goes on while they run; each end is told once, with its status, and the worker is
// freed then: nothing of it is left to reach.
TEST(Threads, OwnedWorkersTellTheirEndsAndAreFreedThen) {
  std::string reported;
  Application().OnException = [&](const std::exception& error) { reported = error.what(); };
  // The first body holds a copy. The count falls back to 1 only when the worker and its body are
  // destroyed, not merely when the thread ends.
  const auto witness = std::make_shared<int>();
  std::vector<int> statuses;
  TOwnedWorkers<TResultWorker> workers;
  workers.Start(std::make_unique<TResultWorker>(true, [witness](TWorker&) {}),
                [&](TResultWorker&, int status) { statuses.push_back(status); });
  workers.Start(std::make_unique<TResultWorker>(false,
                                                [](TWorker& self) {
                                                  // Far longer than the test should take: the body
                                                  // gets past this only because Stop interrupts the
                                                  // pause. The exception then reaches
                                                  // Application().OnException, and the status is
                                                  // kStatusFailure.
                                                  self.Pause(1'000'000);
                                                  throw Exception("at the end");
                                                }),
                [&](TResultWorker& ended, int status) {
                  EXPECT_TRUE(ended.Terminated());
                  statuses.push_back(status);
                });
  EXPECT_TRUE(PumpUntil([&] { return witness.use_count() == 1; }));
  // Only the first worker has ended; the second is still in its pause, so the set is not empty.
  EXPECT_EQ(statuses, std::vector{kStatusSuccess});
  EXPECT_FALSE(workers.IsEmpty());

  workers.Stop();
  EXPECT_TRUE(workers.IsEmpty());
  EXPECT_EQ(statuses, (std::vector{kStatusSuccess, kStatusFailure}));
  EXPECT_EQ(reported, "at the end");
  // Run gives the status back directly and takes a null handler. The set stays usable after Stop.
  EXPECT_EQ(workers.Run(std::make_unique<TResultWorker>(true, [](TWorker&) {}), nullptr),
            kStatusSuccess);
}

// A handler may start the next one, which a Join that began before it does not wait for; and the
// set may go inside a handler, or while the one that it cannot wait for still runs.
TEST(Threads, OwnedWorkersSurviveTheirOwnersEnd) {
  auto workers = std::make_unique<TOwnedWorkers<TResultWorker>>();
  std::atomic<bool> go = false;
  int ends = 0;
  workers->Start(std::make_unique<TResultWorker>(true, [](TWorker&) {}), [&](TResultWorker&, int) {
    ++ends;
    // The second worker blocks until go is set, which happens only after the first Join has
    // returned. A Join that also waited for this worker would not get there.
    workers->Start(std::make_unique<TResultWorker>(
                       true, [&](TWorker&) { WaitUntil([&] { return go.load(); }); }),
                   [&](TResultWorker&, int) { ++ends; });
  });
  workers->Join();
  EXPECT_EQ(ends, 1);
  EXPECT_FALSE(workers->IsEmpty());
  go = true;
  WakeWaiters();
  workers->Join();
  EXPECT_EQ(ends, 2);

  const auto witness = std::make_shared<int>();
  // The set is destroyed while its worker is blocked in this very call, so the destructor cannot
  // wait for it. The worker is freed later, and its handler is not called: ends stays 2.
  workers->Start(std::make_unique<TResultWorker>(
                     true, [&, witness](TWorker&) { Synchronize([&] { workers.reset(); }); }),
                 [&](TResultWorker&, int) { ++ends; });
  EXPECT_TRUE(PumpUntil([&] { return witness.use_count() == 1; }));
  EXPECT_EQ(workers, nullptr);
  EXPECT_EQ(ends, 2);
}

TEST(Threads, OneMayBeFreedFromItsOwnSynchronisedCall) {
  const auto witness = std::make_shared<int>();
  std::unique_ptr<TWorker> worker;
  // The worker cannot end before this call returns, so ZVMFreeThread must not wait for it here.
  // The witness shows that the worker is still freed afterwards.
  worker = std::make_unique<TWorker>(
      [&, witness](TWorker&) { Synchronize([&] { ZVMFreeThread(worker); }); });
  StartThread(*worker);
  EXPECT_TRUE(PumpUntil([&] { return witness.use_count() == 1; }));
}

TEST(Threads, TheDataPipeDeliversEveryByteOnce) {
  // Guarded because the pipe's handler and the main thread both use it, and declared before the
  // pipe so that it outlives it.
  TGuarded<std::string> delivered;
  TZVDataThread pipe;
  pipe.OnGetData = [&](TObject*, TMemoryStream& data, int) {
    delivered.With([&](std::string& all) { all += AsText(data.Memory()); });
  };
  pipe.Run();
  std::string sent;
  for (int i = 0; i < 1000; ++i) {
    TMemoryStream piece(AsBytes(std::to_string(i)));
    sent += std::to_string(i);
    pipe.CopyFrom(piece, 0);
  }
  // Only the joined text is compared, not how the pipe split it. A lost, repeated or swapped piece
  // would change that text.
  EXPECT_TRUE(PumpUntil([&] { return delivered.Get() == sent; }));
}

TEST(Threads, TheDataPipeTellsTheSizeOfADeliveryWithoutWaitingForIt) {
  std::atomic<bool> delivering = false;
  std::atomic<bool> release = false;
  TZVDataThread pipe;
  pipe.OnGetData = [&](TObject*, TMemoryStream&, int) {
    delivering = true;
    // Holds the delivery open, so that the size is asked for while the handler still has the data.
    WaitUntil([&] { return release.load(); }, 60'000);
  };
  pipe.Run();
  EXPECT_EQ(pipe.GetDataSize(), 0);
  pipe.CopyFromBuffer(AsBytes("12345"));
  ASSERT_TRUE(PumpUntil([&] { return delivering.load(); }));
  std::atomic<int64_t> size = -1;
  // Asked on a thread of its own: if GetDataSize waited for the delivery, the check below would
  // fail, and the release after it would still let this thread end.
  std::jthread reader([&] { size = pipe.GetDataSize(); });
  EXPECT_TRUE(PumpUntil([&] { return size >= 0; }));
  // The 5 bytes count until the handler returns; then the size falls to 0.
  EXPECT_EQ(size, 5);
  release = true;
  WakeWaiters();
  EXPECT_TRUE(PumpUntil([&] { return pipe.GetDataSize() == 0; }));
}

TEST(Messages, ArriveOnTheMainThreadInEachPostersOrder) {
  constexpr int kEach = 10000;
  std::array<int, 4> next{};
  ZVMessages().RegisterMessageHandler2(&next, 1025, [&](TMessage& message) {
    ASSERT_TRUE(IsMainThread());
    // WParam names the poster and LParam its running number, so each poster's order is checked
    // separately. The array needs no lock, since only the main thread changes it.
    ASSERT_EQ(message.LParam, next.at(message.WParam)++);
  });
  // A second handler for the same object and message is ignored and does not replace the first.
  ZVMessages().RegisterMessageHandler2(&next, 1025, [](TMessage&) { FAIL() << "the first stays"; });
  std::vector<std::jthread> posters;
  for (size_t poster = 0; poster < next.size(); ++poster) {
    posters.emplace_back([&next, poster] {
      for (int i = 0; i < kEach; ++i) ZVMessages().PostMessage2(&next, 1025, poster, i);
    });
  }
  EXPECT_TRUE(PumpUntil([&] { return std::ranges::count(next, kEach) == 4; }));
}

TEST(Messages, NoneOutlivesItsObjectAndAFailureStopsNothing) {
  int failures = 0;
  Application().OnException = [&](const std::exception&) { ++failures; };
  const auto payload = std::make_shared<int>();
  const int object = 0;
  bool done = false;
  ZVMessages().RegisterMessageHandler2(&object, 1025, [&](TMessage&) {
    // Another object at the same address, in the middle of the batch.
    ZVMessages().UnRegister2(&object);
    ZVMessages().RegisterMessageHandler2(&object, 1025, [](TMessage&) { FAIL(); });
    throw Exception("in a handler");
  });
  ZVMessages().PostMessage2(&object, 1025);
  // This message belongs to the object that the first handler unregisters. It must be dropped
  // although the address has a handler again, and its payload released with it.
  ZVMessages().PostMessage2(&object, 1025, 0, 0, payload);
  // Queued behind both messages, so once it has run, both have been dealt with, in spite of the
  // exception.
  ZVMessages().PostCall(&done, [&] { done = true; });
  ASSERT_TRUE(PumpUntil([&] { return done; }));
  EXPECT_EQ(failures, 1);
  EXPECT_EQ(payload.use_count(), 1);
}

TEST(Messages, FindTheirHandlerWhenDeliveredButNeverOneOfADeadObject) {
  const int early = 0;
  const int dead = 0;
  std::vector<std::string> got;
  // Posted before there is a handler: the lookup happens at delivery, so the later registration
  // still gets it.
  ZVMessages().PostMessage2(&early, 1026);
  ZVMessages().RegisterMessageHandler2(&early, 1026, [&](TMessage&) { got.emplace_back("early"); });
  ZVMessages().RegisterMessageHandler2(&dead, 1026, [](TMessage&) {});
  ZVMessages().UnRegister2(&dead);
  // Posted after UnRegister2, so it is dropped even though a new handler is in place before
  // delivery.
  ZVMessages().PostMessage2(&dead, 1026);
  ZVMessages().RegisterMessageHandler2(&dead, 1026, [&](TMessage&) { got.emplace_back("dead"); });
  bool done = false;
  ZVMessages().PostCall(&done, [&] { done = true; });
  ASSERT_TRUE(PumpUntil([&] { return done; }));
  EXPECT_EQ(got, std::vector<std::string>{"early"});
  ZVMessages().UnRegister2(&early);
  ZVMessages().UnRegister2(&dead);
}

TEST(Messages, AHandleGetsItsTimerAndWorksAfterARestart) {
  Finalize();
  Initialize();
  TZVHandle handle;
  // Before the handle is set up, enabling the timer throws and leaves it off.
  EXPECT_THROW(handle.SetTimerEnabled(true), EOutOfResources);
  EXPECT_FALSE(handle.TimerEnabled());

  TMessage last;
  handle.OnWndProc = [&](TMessage& message) {
    // Posts the raw message on as 1030, with its own number in LParam. The check can then see both
    // the timer's 7 and 0x0113.
    ZVMessages().PostMessage(handle.GetHandle(), 1030, message.WParam, message.Msg);
  };
  handle.RegMsg(1030, [&](TMessage& message) { last = message; });
  handle.SetMsgTimer(7);
  handle.SetTimerEnabled(true);
  EXPECT_TRUE(PumpUntil([&] { return last.WParam == 7 && last.LParam == 0x0113; }));
}

// One second of sound: 8000 samples of 2 bytes on one channel are 16000 bytes.
void OutputSecond(TZVAudioSource& source) {
  TMemoryStream block(TBytes(16000));
  int size = 16000;
  TZVAudioInfo format = {8000, zvbps16, 1};
  source.OutputSound(block, size, {}, format.SamplesPerSec, format.BitsPerSample, format.Channels);
}

TEST(Sources, ConsumersGetTheBlockAsTheHandlerLeftIt) {
  TZVAudioSource source;
  TSpyConsumer sender;
  TSpyConsumer recorder;
  source.RegisterCamSender(&sender);
  source.RegisterCamRecorder(&recorder);
  // Size and start are references, so the changes go on to the consumers: 16000 becomes 8000. The
  // recorder's duration stays that of the whole second, 1000, and the sender keeps its own clock.
  source.OnGetAudio = [](TObject*, TMemoryStream&, int& size, uint16_t, int64_t& start, auto&...) {
    size /= 2;
    start = 42;
  };
  OutputSecond(source);
  EXPECT_EQ(sender.LastBlockSize, 8000U);
  EXPECT_EQ(recorder.LastDuration, 1000U);
  EXPECT_EQ(recorder.LastStartTime, 42);
  EXPECT_EQ(sender.LastStartTime, TSpyConsumer::kOwnClock);
  EXPECT_THROW(source.UnRegisterCamSender(&recorder), EAssertionFailed);
}

TEST(Sources, ConsumersComeAndGoWhileSoundFlows) {
  TZVAudioSource source;
  // Declared after the source, so its destructor stops and joins the thread before the source
  // goes.
  const std::jthread audio([&](const std::stop_token& stop) {
    while (!stop.stop_requested()) OutputSecond(source);
  });
  for (int i = 0; i < 50; ++i) {
    const auto recorder = std::make_unique<TSpyConsumer>();
    source.RegisterCamRecorder(recorder.get());
    ASSERT_TRUE(PumpUntil([&] { return recorder->Blocks > 0; }));
    // The recorder is destroyed right after this, so no block may still be on its way to it when
    // the call returns.
    source.UnRegisterCamRecorder(recorder.get());
  }
}

}  // namespace
}  // namespace vidpack::test
