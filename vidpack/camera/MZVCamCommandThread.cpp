#include <vidpack/camera/MZVCamera.h>
#include <vidpack/camera/internal/MZVCamCommandThread.h>

namespace vidpack {

TZVCamCommandThread::TZVCamCommandThread(const TZVCamera& camera, std::string url1,
                                         std::string url2, TZVCamCommand command)
    : FCamera(camera), FURL1(std::move(url1)), FURL2(std::move(url2)), FCommand(command) {}

TZVCamCommandThread::~TZVCamCommandThread() { StopAndWait(); }

void TZVCamCommandThread::Execute() {
  bool result = FCamera.RequestSucceeds(FURL1, &Termination());
  if (result && !FURL2.empty()) result = FCamera.RequestSucceeds(FURL2, &Termination());
  FResult = result && !Terminated();
}

}  // namespace vidpack
