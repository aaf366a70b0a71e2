#include <vidpack/Package.h>
#include <vidpack/display/MZVCamView.h>
#include <vidpack/display/MZVWaitAnimation.h>
#include <vidpack/engines/Mzvffmpeg.h>
#include <vidpack/engines/Mzvgstreamer.h>
#include <vidpack/foundation/MZVMessages.h>
#include <vidpack/foundation/MZVPixelBuffer.h>
#include <vidpack/foundation/MZVSenderTiming.h>
#include <vidpack/foundation/MZVType.h>
#include <vidpack/foundation/MZVVideoDevices.h>
#include <vidpack/imaging/MZV_IJL.h>
#include <vidpack/imaging/MZV_libJPEG_IO.h>
#include <vidpack/netclient/MZVInet.h>
#include <vidpack/platform/MainThread.h>
#include <vidpack/platform/Sockets.h>
#include <vidpack/platform/internal/PulseConnection.h>

#include <iterator>

namespace vidpack {
namespace {

struct TUnit {
  void (*Start)();
  void (*Stop)();
};

// Their pictures are made from code, with no display.
void MakeAnimations() {
  ZVCameraSearchAnimation();
  ZVCameraWaitAnimation();
}

// Started from the top, stopped from the bottom; either call may be missing.
constexpr TUnit kUnits[] = {
    {InitializeMainThread, FinalizeMainThread},
    {nullptr, ReleasePixelPool},
    {InitializeIJL, FinalizeIJL},
    {[] { ZVMessages().Start(); }, [] { ZVMessages().Stop(); }},
    {nullptr, [] { CAMERA_GUID.clear(); }},
    {[] { VideoDevices(); }, [] { VideoDevices().Clear(); }},
    {InitializeLibJpeg, FinalizeLibJpeg},
    {InitializeSenderTiming, FinalizeSenderTiming},
    {InitializeInet, FinalizeInet},
    {nullptr, ZVMReleaseSpareDescriptor},
    {nullptr, ReleasePulseConnection},
    {MakeAnimations, nullptr},
    // The OpenGL painter is one object made with the library; each view makes its context when
    // it first shows, which takes a QGuiApplication.
    {RegisterPanTiltCursors, nullptr},
    {nullptr, FinalizeFFmpeg},
    {nullptr, FinalizeGStreamer},
};

int gUseCount = 0;

}  // namespace

void Initialize() {
  if (gUseCount++ > 0) return;
  for (const TUnit& unit : kUnits) {
    if (unit.Start) unit.Start();
  }
}

void Finalize() {
  if (gUseCount == 0 || --gUseCount > 0) return;
  for (auto unit = std::rbegin(kUnits); unit != std::rend(kUnits); ++unit) {
    if (unit->Stop) unit->Stop();
  }
}

}  // namespace vidpack
