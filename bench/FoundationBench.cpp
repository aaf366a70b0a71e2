// What the foundation costs the frames and threads that pass through it: handing a frame on,
// a round trip through the main thread, and stopping an idle worker.
#include <vidpack/foundation/MZVBaseThread.h>
#include <vidpack/foundation/MZVImageList.h>
#include <vidpack/platform/MainThread.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "bench/Bench.h"

namespace {

using namespace vidpack;
using namespace vidpack::bench;

// Seconds for one hand-over of a frame of that size into a list that keeps the newest one.
double HandOver(int width, int height) {
  TZVImageList list;
  const TZVMBitmap frame(width, height);
  const TZVHeaderPack header;
  return SecondsPerCall(10000, [&] {
    list.AddImageGUID(header, 0, frame, 0, 0, 0, 1, false);
    benchmark::DoNotOptimize(list.GetItemCount());
  });
}

VIDPACK_COMPARISON(FrameHandOver) {
  Report(state, {"handing on a 1080p frame, against a 160x120 one", "us",
                 HandOver(1920, 1080) * 1e6, HandOver(160, 120) * 1e6, AtMost, 1.2});
}

// A worker that asks the main thread for `calls` round trips; the main thread only waits.
double SynchronizeRoundTrip(int calls) {
  std::atomic<bool> done = false;
  const auto start = std::chrono::steady_clock::now();
  std::thread worker([&] {
    for (int i = 0; i < calls; ++i) Synchronize([] {});
    done = true;
    WakeWaiters();
  });
  WaitUntil([&] { return done.load(); });
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  worker.join();
  return seconds / calls;
}

// The same ping-pong between two threads with one mutex and two condition variables.
double ConditionRoundTrip(int calls) {
  std::mutex mutex;
  std::condition_variable asked;
  std::condition_variable answered;
  int question = 0;
  int answer = 0;
  const auto start = std::chrono::steady_clock::now();
  std::thread worker([&] {
    for (int i = 1; i <= calls; ++i) {
      std::unique_lock lock(mutex);
      question = i;
      asked.notify_one();
      answered.wait(lock, [&] { return answer == i; });
    }
  });
  for (int i = 1; i <= calls; ++i) {
    std::unique_lock lock(mutex);
    asked.wait(lock, [&] { return question == i; });
    answer = i;
    answered.notify_one();
  }
  worker.join();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / calls;
}

VIDPACK_COMPARISON(SynchronizeRoundTrip) {
  constexpr int kCalls = 20000;
  SynchronizeRoundTrip(1000);  // warms the queue
  Report(state, {"a Synchronize round trip, against a bare condition variable's", "us",
                 SynchronizeRoundTrip(kCalls) * 1e6, ConditionRoundTrip(kCalls) * 1e6, AtMost, 3});
}

class TIdleWorker : public TZVBaseThread {
  void Execute() override {
    while (!Terminated()) Event.WaitFor();
  }
};

// Seconds from asking an idle worker to stop until it has been joined and freed.
double StopIdleWorker() {
  auto worker = std::make_unique<TIdleWorker>();
  StartThread(*worker);
  while (worker->IsState != zvtsRun) std::this_thread::yield();
  const auto start = std::chrono::steady_clock::now();
  ZVMFreeThread(worker);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The same for a bare thread that waits on a condition variable.
double JoinIdleThread() {
  std::mutex mutex;
  std::condition_variable wake;
  bool stop = false;
  std::atomic<bool> waiting = false;
  std::thread worker([&] {
    std::unique_lock lock(mutex);
    waiting = true;
    wake.wait(lock, [&] { return stop; });
  });
  while (!waiting) std::this_thread::yield();
  const auto start = std::chrono::steady_clock::now();
  {
    const std::lock_guard lock(mutex);
    stop = true;
  }
  wake.notify_one();
  worker.join();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

VIDPACK_COMPARISON(StopIdleThread) {
  const auto median = [](double (*measure)()) {
    std::vector<double> times(201);
    for (double& time : times) time = measure();
    std::ranges::nth_element(times, times.begin() + 100);
    return times[100];
  };
  Report(state, {"stopping an idle worker, against joining a bare thread", "us",
                 median(StopIdleWorker) * 1e6, median(JoinIdleThread) * 1e6, AtMost, 3});
}

}  // namespace
