#include <vidpack/foundation/MZVCustomBase.h>
#include <vidpack/foundation/MZVMediaSource.h>
#include <vidpack/foundation/MZVUtils.h>
#include <vidpack/platform/Application.h>
#include <vidpack/platform/internal/ScopeExit.h>

namespace vidpack {

void TZVCustomBase::PlayVideoStream() {
  if (FAborting) return FCamera.CallClearLastFrame();
  FIsStarted = true;
  FCamera.DoOnVideoStart();
  // Each handler may have stopped the source again.
  if (FIsStarted) FCamera.DoOnStartVideoStream();
  if (FIsStarted) FCamera.CallBeginVideoStream();
  if (FIsStarted) RunVideo();
}

void TZVCustomBase::Stop() {
  if (std::exchange(FAborting, true)) return;
  const TScopeExit done([this] { FAborting = false; });
  FPlay = false;
  if (!IsCaller()) const TSafeLock frameInProgress(FFrameSection);
  if (!FIsStarted.exchange(false)) return;
  FCamera.DoOnEndVideoStream(kStatusSuccess);
  FCamera.CallDoneVideoStream(kStatusSuccess);
}

void TZVCustomBase::EndWithFailure() {
  FPlay = false;
  if (!FIsStarted.exchange(false)) return;
  FCamera.DoOnEndVideoStream(kStatusFailure);
  FCamera.CallDoneVideoStream(kStatusFailure);
}

void TZVCustomBase::RunVideo() {
  FPlay = true;
  Event.SetEvent();
}

void TZVCustomBase::StopVideo() {
  FPlay = false;
  Abort();
}

void TZVCustomBase::SetFramePerSec(double value) { FInterval = std::max(FrameInterval(value), 1); }

void TZVCustomBase::SetZoomPercent(int value) {
  if (IsValidZoom(value)) FZoomPercent = value;
}

int TZVCustomBase::GetColorControlProperty(TZVColorControlProperty control) {
  return control == zvccpBrightness ? Brightness() : control == zvccpContrast ? Contrast() : 0;
}

void TZVCustomBase::SetColorControlProperty(TZVColorControlProperty control, int value) {
  if (control == zvccpBrightness) SetBrightness(value);
  if (control == zvccpContrast) SetContrast(value);
}

bool TZVCustomBase::SetFlipHorizontallyFlipVertically(bool horizontally, bool vertically) {
  FFlipHorizontally = horizontally;
  FFlipVertically = vertically;
  return true;
}

void TZVCustomBase::CreateVideoDeviceList() {
  FVideoDeviceList.resize(GetVideoDeviceCount());
  for (int index = 0; std::string & name : FVideoDeviceList) name = GetVideoDeviceList(index++);
}

void TZVCustomBase::SetVideoDeviceIndex(int index) {
  if (index >= 0 && index < GetVideoDeviceCount()) FVideoDeviceIndex = index;
}

void TZVCustomBase::Deliver(const TZVMBitmap& frame) {
  if (!FPlay || Terminated()) return;
  FCamera.CamDrawImage(frame);
}

void TZVCustomBase::Execute() {
  // Each frame is due one interval after the one before was due, so delays do not add up.
  for (int64_t due = 0; !Terminated();) {
    const int64_t wait =
        FPlay ? std::clamp<int64_t>(due - ZVMGetTickCount(), 1, FInterval) : kInfinite;
    if (Event.WaitFor(wait)) due = ZVMGetTickCount();
    const TLockGuard lock(FFrameSection);
    if (FPlay && !Terminated()) CallAndReport([this] { NextFrame(); });
    due = std::max(due + FInterval, ZVMGetTickCount());
  }
}

}  // namespace vidpack
