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
#include <vidpack/platform/internal/PulseConnection.h>

#include <iterator>

#include <malloc.h>

namespace vidpack {
namespace {

struct TUnit {
  void (*Start)();
  void (*Stop)();
};

// The library's own frames and its decoders' pictures lie in pages of their own
// (foundation/MZVPixelBuffer.h), but the codecs that it loads keep their working memory in the
// allocator: an H.264 encoder frees blocks of 4 to 5 MB each time a recording ends. Once such a
// mapped block has gone back to the system, glibc serves blocks up to that size from its per-thread
// heaps instead and keeps their holes: a process with a hundred threads that runs for weeks grows
// by them. A fixed threshold sends every block from 128 KB on back to the system when it is freed.
void FixTheAllocatorsThreshold() {
  // Initialize runs on the main thread before any component exists, so no other thread allocates.
  mallopt(M_MMAP_THRESHOLD, 128 << 10);  // NOLINT(concurrency-mt-unsafe)
}

// Their pictures are made from code, with no display.
void MakeAnimations() {
  ZVCameraSearchAnimation();
  ZVCameraWaitAnimation();
}

// Started from the top, stopped from the bottom; either call may be missing.
constexpr TUnit kUnits[] = {
    {FixTheAllocatorsThreshold, nullptr},
    {InitializeMainThread, FinalizeMainThread},
    {nullptr, ReleasePixelPool},
    {InitializeIJL, FinalizeIJL},
    {[] { ZVMessages().Start(); }, [] { ZVMessages().Stop(); }},
    {nullptr, [] { CAMERA_GUID.clear(); }},
    {[] { VideoDevices(); }, [] { VideoDevices().Clear(); }},
    {InitializeLibJpeg, FinalizeLibJpeg},
    {InitializeSenderTiming, FinalizeSenderTiming},
    {InitializeInet, FinalizeInet},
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
