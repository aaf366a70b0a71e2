// The camera's commands to an IP camera: their lock, their mode, the command threads that run
// and the result of the last one that ended. A command thread holds the lock while it runs; when
// it has ended and given the lock back, AfterCommand runs, so that a stop that waited goes out.
// Main thread, except where a call says otherwise.
#pragma once

#include <vidpack/camera/internal/MZVCamCommandThread.h>
#include <vidpack/foundation/MZVBaseThread.h>
#include <vidpack/platform/Export.h>

#include <atomic>
#include <functional>
#include <memory>

namespace vidpack {

class TZVCamUserCollection;

class VIDPACK_INTERNAL TCameraCommands {
 public:
  using TDone = std::function<void(TZVCamCommandThread&)>;

  explicit TCameraCommands(const ICameraWorkerHost& host) : FHost(host) {}

  // Commands go to an IP camera, and not while they are locked unless `ignoreCommandLock`. Any
  // thread.
  bool CanCommand(bool ignoreCommandLock = false) const;

  // Any thread.
  void Lock() { ++FLockCount; }
  void Unlock() { --FLockCount; }
  bool IsLocked() const { return FLockCount != 0; }
  TZVSendMode Mode() const { return FMode; }
  // While commands are locked the mode stays as it is.
  void SetMode(TZVSendMode value) {
    if (!IsLocked()) FMode = value;
  }
  bool Result() const { return FResult; }
  void SetResult(bool value) { FResult = value; }

  // One request, or two in a row, on a command thread; see TZVCamera::MultiExecute2.
  bool Execute(const std::string& url1, const std::string& url2, TZVCamCommand command,
               const TDone& done, bool ignoreCommandLock);
  // Reads the image settings again after it succeeded, then raises OnMoved.
  bool ExecuteVideoProperty(const std::string& url, TZVCamCommand command);
  // A set-URL of a group, even while another command runs; see TZVCamera::SetProperty.
  void SetProperty(TZVCamPropertyGroup group, const std::string& url);

  // The ends of a command thread: each stores its result and gives the lock back.
  void Ended(const TZVCamCommandThread& thread);
  void EndedWithVideoProperty(const TZVCamCommandThread& thread);

  // Waits until none runs, also those that the ends of the waited ones start.
  void WaitAll();
  // Any thread.
  void Abort() const { FThreads.Abort(); }
  void Join() const { FThreads.Join(); }

  // Runs after a command's end has given the lock back.
  std::function<void()> AfterCommand;
  // Reads the whole model again after it was written.
  std::function<void()> PrepareAgain;

  // Changes the camera's accounts as the host changes the list.
  void HookUsers(TZVCamUserCollection& users);

 private:
  TZVCamera& Camera() const { return FHost.Camera(); }
  // The waited ones too belong to the set, so that Abort and the destructor reach them all.
  bool Start(std::unique_ptr<TZVCamCommandThread> thread, const TDone& done, bool holdsLock);
  void EndedWithSetProperty(const TZVCamCommandThread& thread, TZVCamPropertyGroup group);
  void RunAfterCommand() const {
    if (AfterCommand) AfterCommand();
  }

  const ICameraWorkerHost& FHost;
  std::atomic<int> FLockCount = 0;
  std::atomic<TZVSendMode> FMode = zvsmWait;
  std::atomic<bool> FResult = false;
  // The command threads that run, the waited ones too.
  TOwnedWorkers<TZVCamCommandThread> FThreads;
};

}  // namespace vidpack
