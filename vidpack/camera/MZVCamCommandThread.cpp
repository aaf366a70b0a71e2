#include <vidpack/camera/MZVCamera.h>
#include <vidpack/camera/internal/MZVCamCommandThread.h>
#include <vidpack/netclient/Mzvinetutils.h>

namespace vidpack {

TZVCamCommandThread::TZVCamCommandThread(const ICameraWorkerHost& host, std::string url1,
                                         std::string url2, TZVCamCommand command)
    : FHost(host), FURL1(std::move(url1)), FURL2(std::move(url2)), FCommand(command) {}

TZVCamCommandThread::~TZVCamCommandThread() { StopAndWait(); }

void TZVCamCommandThread::Execute() {
  bool result = FHost.RequestSucceeds(FURL1, &Termination());
  if (result && !FURL2.empty()) {
    // The second goes where the first went when it names no port of its own.
    std::string host;
    std::string path;
    uint16_t port = 0;
    ParseURL2(FURL1, host, path, port, FHost.Camera().CameraPort());
    result = FHost.RequestSucceeds(FURL2, &Termination(), port);
  }
  FResult = result && !Terminated();
}

}  // namespace vidpack
