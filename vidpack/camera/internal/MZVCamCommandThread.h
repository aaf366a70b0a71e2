// Sends a camera's control request, or two in a row, off the main thread, so that a slow camera
// never holds up a view. The camera holds its command lock while one runs.
#pragma once

#include <vidpack/camera/internal/MZVCameraWorkerHost.h>
#include <vidpack/foundation/MZVBaseThread.h>
#include <vidpack/foundation/MZVType.h>
#include <vidpack/platform/Export.h>

namespace vidpack {

class TZVCamera;

class VIDPACK_INTERNAL TZVCamCommandThread : public TZVBaseThread {
 public:
  // The second URL, when there is one, goes only after the first succeeded. Made suspended.
  TZVCamCommandThread(const ICameraWorkerHost& host, std::string url1, std::string url2,
                      TZVCamCommand command);
  ~TZVCamCommandThread() override;

  // Main thread, after the end.
  bool Result() const { return FResult; }
  TZVCamCommand Command() const { return FCommand; }

 protected:
  void Execute() override;

 private:
  const ICameraWorkerHost& FHost;
  const std::string FURL1;
  const std::string FURL2;
  const TZVCamCommand FCommand;
  std::atomic<bool> FResult = false;
};

}  // namespace vidpack
