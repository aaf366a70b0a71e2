#include <vidpack/camera/MZVCamera.h>
#include <vidpack/camera/internal/MZVCamThreads.h>
#include <vidpack/camera/internal/MZVThreads.h>
#include <vidpack/platform/Application.h>
#include <vidpack/platform/internal/Math.h>
#include <vidpack/platform/internal/ScopeExit.h>

namespace vidpack {

void TZVMJPEGMedia::Abort() {
  TZVCamReader::Abort();
  WakeWaiters();
}

void TZVMJPEGMedia::Execute() {
  LowerPriority();
  try {
    TFileStream file(FFileName, fmOpenRead);
    PlayFile(file);
  } catch (const EStreamError&) {
    // OnEndVideoFile reports the failure.
  }
}

// The pictures go one at a time, a little faster than the frame rate, so that the pipeline's own
// pacing never runs dry. What lies between them is read as fast as the disk gives it.
void TZVMJPEGMedia::PlayFile(TStream& file) {
  constexpr double kFeedMsPerSecond = 800;
  constexpr int64_t kBlockSize = 65536;
  if (FCamera.OnStartVideoFile) RaiseOnMainThread([this] { FCamera.OnStartVideoFile(&FCamera); });

  FPipeline.Decode.FileMode = true;
  const TScopeExit leaveFileMode([this] { FPipeline.Decode.FileMode = false; });
  const auto isStopped = [this] { return Terminated() || Application().Terminated(); };
  TJpegScanner scanner;
  const int64_t decodedBefore = FPipeline.Decode.DecodedCount;
  while (file.Remaining() > 0 && !isStopped()) {
    TBytes block = file.ReadBytes(std::min(file.Remaining(), kBlockSize));
    scanner.Append(block);
    if (file.Remaining() == 0) scanner.Finish();
    for (auto picture = scanner.Next(); picture && !isStopped(); picture = scanner.Next()) {
      FPipeline.CopyFromBuffer(*picture);
      Pause(RoundHalfEven(kFeedMsPerSecond / FCamera.FramePerSec()));
      WaitUntil([&] { return isStopped() || !FPipeline.IsBacklogged(); });
    }
  }
  WaitUntil([&] { return isStopped() || FPipeline.IsIdle(); });
  // A file that showed nothing has failed, whatever it held.
  FHasSucceeded = file.Remaining() == 0 && FPipeline.Decode.DecodedCount > decodedBefore;
}

}  // namespace vidpack
