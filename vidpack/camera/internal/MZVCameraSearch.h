// The camera's search: at most one search of the makers and the model table, the probes of one
// maker or of the table, and the reads of a found camera's groups. Each runs on a worker of its
// set, which the camera waits for in zvsmWait and lets run in zvsmNoWait; its end is told on the
// main thread, and what it found is stored then. Main thread.
#pragma once

#include <vidpack/camera/internal/MZVCameraCommands.h>
#include <vidpack/camera/internal/MZVSearchAnimation.h>
#include <vidpack/camera/internal/MZVSearchCamThreads.h>
#include <vidpack/platform/MainThread.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>

namespace vidpack {

class TCameraSearch {
 public:
  TCameraSearch(TZVCamera& camera, TCameraCommands& commands);

  bool Search(TZVCameraTypes cameraTypes);
  TZVCameraTypes SearchToIP(const std::string& ip, uint16_t port, TZVCameraTypes cameraTypes);
  // One maker's probe; its findings are stored when it succeeded.
  bool Probe(std::unique_ptr<TZVBaseCamThread> probe);
  std::string ProbeModelTable(TZVCameraTypes cameraTypes, TZVCameraTypes& devices,
                              std::string& models);
  bool Prepare(TZVCameraTypes cameraTypes);
  // After a write of the whole model, by the maker that comes first.
  void PrepareAgain();

  bool IsSearching() const { return !FSearch.IsEmpty(); }
  void WaitForSearch() const {
    AssertMainThread();
    FSearch.Join();
  }
  const TZVCustomCameraAnimationCounter* AnimationCounter(bool modern) const {
    return FAnimation.Counter(modern);
  }
  void FinishAnimation();

  // Any thread.
  void Abort() const {
    FSearch.Abort();
    FProbes.Abort();
  }
  void Join() const {
    FSearch.Join();
    FProbes.Join();
  }

  std::atomic<int> TimeOut = 3000;
  std::atomic<int> MaxThreadCount = 40;

 private:
  using TDone = std::function<void(TZVBaseCamThread&)>;
  // False in zvsmNoWait; else the worker's result, after its handler ran.
  bool Run(TOwnedWorkers<TZVBaseCamThread>& workers, std::unique_ptr<TZVBaseCamThread> worker,
           const TDone& done);
  bool CanStart() const;

  TZVCamera& FCamera;
  TCameraCommands& FCommands;
  // At most one search; and the probes and preparations. Waited for or not.
  TOwnedWorkers<TZVBaseCamThread> FSearch;
  TOwnedWorkers<TZVBaseCamThread> FProbes;
  TSearchAnimation FAnimation;
};

}  // namespace vidpack
