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

// The file goes in pieces as large as its first picture, a little faster than the frame rate, so
// that the pipeline's own pacing never runs dry.
void TZVMJPEGMedia::PlayFile(TStream& file) {
  constexpr double kFeedMsPerSecond = 800;
  if (FCamera.OnStartVideoFile) RaiseOnMainThread([this] { FCamera.OnStartVideoFile(&FCamera); });
  TBytes piece(GetFirstJpegSize(file));
  if (piece.empty()) return;

  FPipeline.Decode.FileMode = true;
  const TScopeExit leaveFileMode([this] { FPipeline.Decode.FileMode = false; });
  const auto isStopped = [this] { return Terminated() || Application().Terminated(); };
  file.SetPosition(0);
  while (const size_t count = isStopped() ? 0 : file.Read(piece)) {
    FPipeline.CopyFromBuffer({piece.data(), count});
    Pause(RoundHalfEven(kFeedMsPerSecond / FCamera.FramePerSec()));
    WaitUntil([&] { return isStopped() || !FPipeline.IsBacklogged(); });
  }
  WaitUntil([&] { return isStopped() || FPipeline.IsIdle(); });
  FHasSucceeded = file.Remaining() == 0;
}

// 0 when the file holds no whole picture.
size_t TZVMJPEGMedia::GetFirstJpegSize(TStream& file) const {
  constexpr int64_t kBlockSize = 65536;
  TJpegScanner scanner;
  while (file.Remaining() > 0 && !Terminated()) {
    TBytes block = file.ReadBytes(std::min(file.Remaining(), kBlockSize));
    scanner.Append(block);
    if (const auto picture = scanner.Next()) return picture->size();
  }
  return 0;
}

}  // namespace vidpack
