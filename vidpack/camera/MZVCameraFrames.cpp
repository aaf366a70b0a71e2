// Where finished frames enter the camera, and what a host may ask about the last one.
#include <vidpack/camera/internal/MZVCameraState.h>
#include <vidpack/camera/internal/MZVThreads.h>
#include <vidpack/foundation/MZVUtils.h>
#include <vidpack/imaging/MZVGraphicFuncs.h>

namespace vidpack {

void TZVCamera::CamDrawImage(const TZVMBitmap& frame) {
  TZVDrawImage& draw = FState->FSource.Pipeline().Decode.Paint;
  if (Latency() > 0 || draw.IsQueueHeld()) {
    draw.AddToBuffer(frame);
  } else {
    draw.OutputImageProtected(frame);
  }
  FState->CountFrame();
}

void TZVCamera::BeforeCamDrawImageFromWebCam() {
  FState->FSource.Pipeline().Decode.Paint.HoldQueue();
}

void TZVCamera::AfterCamDrawImageFromWebCam() {
  FState->FSource.Pipeline().Decode.Paint.ReleaseQueue();
}

// Without one, pictures are not even decoded.
bool TZVCamera::TState::HasFrameConsumers() const {
  const TZVCamera& camera = Owner;
  return camera.OnGetImage || camera.OnGetRegions || camera.ToFile() ||
         camera.CamViews().Count() > 0 || camera.CamSenders().Count() > 0 ||
         camera.CamRecorders().Count() > 0;
}

void TZVCamera::SetToFile(bool value) {
  if (FState->FToFile.exchange(value) != value)
    FState->FSource.Pipeline().Decode.Paint.SetFileInfo(Filename(), value);
}

std::unique_ptr<TZVImageWrapper> TZVCamera::GetSnapShot() {
  if (IsDesigning()) return nullptr;
  auto snapshot = std::make_unique<TZVImageWrapper>();
  snapshot->GetBitmap() = FState->FSource.Pipeline().Decode.Paint.LastFrame();
  RotateImg(snapshot->GetBitmap(), Rotation());
  return snapshot;
}

std::unique_ptr<TBitmap> TZVCamera::GetCurrentImage() {
  const auto snapshot = GetSnapShot();
  return snapshot ? std::make_unique<TBitmap>(snapshot->GetBitmap().GetBitmap()) : nullptr;
}

int TZVCamera::FrameIndex() const { return FState->FSource.Pipeline().Decode.Paint.FrameIndex(); }

int64_t TZVCamera::LastFrameTickCount() const {
  return FState->FSource.Pipeline().Decode.Paint.LastFrameTickCount();
}

double TZVCamera::GetFPS() {
  return FState->FFPS.With([](TZVFPS& counter) { return ZVRecalcFPS(0, counter); });
}

void TZVCamera::TState::CountFrame() const {
  FFPS.With([](TZVFPS& counter) { ZVRecalcFPS(1, counter); });
}

}  // namespace vidpack
