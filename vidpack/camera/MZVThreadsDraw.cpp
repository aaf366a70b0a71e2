#include <vidpack/camera/MZVCamera.h>
#include <vidpack/camera/internal/MZVThreads.h>
#include <vidpack/foundation/MZVUtils.h>
#include <vidpack/imaging/MZVGraphicFuncs.h>
#include <vidpack/platform/Application.h>

namespace vidpack {
namespace {

constexpr size_t kMostQueued = 51;
constexpr int64_t kLongestGapMs = 1000;  // after a longer one a frame starts afresh
constexpr int64_t kShortestPauseMs = 10;

}  // namespace

TZVDrawImage::TZVDrawImage(TZVCamera& camera)
    : FCamera(camera), FDisplayLock(camera.DisplayLock()), FLastTickDraw(ZVMGetTickCount()) {}

void TZVDrawImage::AddToBuffer(const TZVMBitmap& frame, std::optional<TEpoch> epoch) {
  if (frame.IsEmpty()) return;
  {
    const TLockGuard lock(Section);
    if (epoch && *epoch != FEpoch) return;
    FLastFrame = frame;
    if (FCamera.Latency() == 0) FQueue.clear();
    if (FQueue.size() == kMostQueued) FQueue.pop_front();
    FQueue.push_back({frame, GetDiffTime()});
  }
  Event.SetEvent();
}

void TZVDrawImage::OutputImageProtected(const TZVMBitmap& frame) {
  if (frame.IsEmpty()) return;
  int64_t diffTime = 0;
  TEpoch epoch = 0;
  {
    const TLockGuard lock(Section);
    FLastFrame = frame;
    diffTime = GetDiffTime();
    epoch = FEpoch;
  }

  const TSafeLock display(FDisplayLock);
  if (epoch == FEpoch) OutputImage(frame, diffTime);
}

// The pair holds the lock from one call to the other, which the analysis cannot follow.
void TZVDrawImage::HoldQueue() VIDPACK_NO_THREAD_SAFETY_ANALYSIS {
  if (FCamera.Latency() == 0) return;
  Section.Acquire();
  FQueueHeld = true;
}

void TZVDrawImage::ReleaseQueue() VIDPACK_NO_THREAD_SAFETY_ANALYSIS {
  if (FQueueHeld.exchange(false)) Section.Release();
}

void TZVDrawImage::Clear(TEpoch epoch) {
  {
    const TLockGuard lock(Section);
    FEpoch = epoch;
    FQueue.clear();
  }
  FEndPause.SetEvent();
  const TSafeLock handOutInProgress(FDisplayLock);
  FEndPause.ResetEvent();
}

bool TZVDrawImage::IsIdle() {
  const TLockGuard lock(Section);
  return FQueue.empty() && !FIsBusy;
}

void TZVDrawImage::Abort() {
  TZVBaseThread::Abort();
  FEndPause.SetEvent();
}

TZVMBitmap TZVDrawImage::LastFrame() {
  const TLockGuard lock(Section);
  return FLastFrame;
}

int TZVDrawImage::FrameIndex() {
  const TLockGuard lock(Section);
  return FLastFrame.UpdateIndex;
}

int64_t TZVDrawImage::LastFrameTickCount() {
  const TLockGuard lock(Section);
  return FLastFrame.IsEmpty() ? 0 : FLastFrame.LastUpdateTickCount;
}

void TZVDrawImage::SetFileInfo(const std::string& fileName, bool toFile) {
  const TLockGuard lock(FFileMutex);
  if (!toFile) FFile.reset();
  if (toFile && !FFile) FFile.emplace(fileName, fmCreate);
}

void TZVDrawImage::Execute() {
  std::deque<TQueuedFrame> frames;
  while (Event.WaitFor() && !Terminated()) {
    TEpoch epoch = 0;
    {
      const TLockGuard lock(Section);
      frames.swap(FQueue);
      epoch = FEpoch;
      FIsBusy = true;
    }

    DisplayFrames(frames, epoch);
    frames.clear();

    {
      const TLockGuard lock(Section);
      FIsBusy = false;
    }
    WakeWaiters();
  }
}

// Hands out the newest frames whose spacing fits into the latency, and one more.
void TZVDrawImage::DisplayFrames(std::deque<TQueuedFrame>& frames, TEpoch epoch) {
  const int latency = FCamera.Latency();
  auto first = frames.end();
  for (int64_t span = 0; first != frames.begin();) {
    span += (--first)->DiffTime;
    if (latency > 0 && (first->DiffTime == 0 || span > latency)) break;
  }
  const TLockGuard display(FDisplayLock);
  for (; first != frames.end() && epoch == FEpoch && !Terminated(); ++first) {
    OutputImage(first->Image, first->DiffTime);
  }
}

// A handler that throws costs this frame, not the thread. CallAndReport's, written out: the
// analysis would not carry the display lock into its lambda.
void TZVDrawImage::OutputImage(const TZVMBitmap& source, int64_t diffTime) {
  try {
    HandOut(source, diffTime);
  } catch (...) {
    Application().HandleException();
  }
}

void TZVDrawImage::HandOut(const TZVMBitmap& source, int64_t diffTime) {
  FSmoothed.SetSmoothImage(FCamera.SmoothImage());
  if (FSmoothed.SmoothImage()) FSmoothed.Assign(source);
  FFrame = FSmoothed.SmoothImage() ? FSmoothed : source;
  RotateImg(FFrame, FCamera.Rotation());
  DetectMotion();
  SaveImageToFile();
  Pace(diffTime);
  DoOutputImage();
}

void TZVDrawImage::DetectMotion() {
  if (!FCamera.OnGetRegions) return;
  const TZVMotionDetectorPtr detector = FCamera.MotionDetectorProperties().DetectMotion(FFrame);
  FCamera.OnGetRegions(&FCamera, FFrame, *detector);
  if (FFrame.Modified) FFrame.Update();
}

// A full disk ends the recording, and is reported once, outside the file's lock; the picture goes
// on. CallAndReport's, written out, as above.
void TZVDrawImage::SaveImageToFile() {
  try {
    const TLockGuard lock(FFileMutex);
    try {
      if (FFile) SaveToStreamMJPEG_(*FFile, FFrame);
    } catch (...) {
      FFile.reset();
      throw;
    }
  } catch (...) {
    Application().HandleException();
  }
}

// Spreads a burst: a frame waits until half its spacing has passed since the one before.
void TZVDrawImage::Pace(int64_t diffTime) {
  const int64_t now = ZVMGetTickCount();
  const int64_t left = diffTime / 2 - (now - std::exchange(FLastTickDraw, now));
  if (left > kShortestPauseMs && FCamera.Latency() > 0) FEndPause.WaitFor(left);
}

void TZVDrawImage::DoOutputImage() {
  FCamera.OnGetImage(&FCamera, FFrame);
  if (FFrame.Modified) FFrame.Update();
  // The lists call each of these under the display lock, which the analysis knows there only by
  // the list's name for it, so it cannot check them.
  FCamera.CamViews().ForEach([this](IVideoViewer& view) VIDPACK_NO_THREAD_SAFETY_ANALYSIS {
    if (!view.IsFullScreen()) view.ViewerGetImageBMP(&FCamera, FFrame, EmptyGUID(), 0, true);
  });
  FCamera.CamSenders().ForEach([this](IMediaSender& sender) VIDPACK_NO_THREAD_SAFETY_ANALYSIS {
    sender.SenderGetImage(&FCamera, FFrame, EmptyGUID(), 0);
  });
  FCamera.CamRecorders().ForEach([this](IMediaRecorder& recorder)
                                     VIDPACK_NO_THREAD_SAFETY_ANALYSIS {
                                       recorder.RecorderGetImage(&FCamera, FFrame, EmptyGUID(), 0);
                                     });
}

int64_t TZVDrawImage::GetDiffTime() {
  const int64_t now = ZVMGetTickCount();
  const int64_t gap = now - std::exchange(FLastTickCount, now);
  return gap > kLongestGapMs ? 0 : gap;
}

}  // namespace vidpack
