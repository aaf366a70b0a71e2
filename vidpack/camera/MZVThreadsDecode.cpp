#include <vidpack/camera/MZVCamera.h>
#include <vidpack/camera/internal/MZVThreads.h>
#include <vidpack/foundation/MZVUtils.h>
#include <vidpack/imaging/MZVGraphicFuncs.h>
#include <vidpack/platform/Application.h>

namespace vidpack {

void TZVDecodeImage::CopyFrom(TStageData& data) {
  Input.Put(data);
  Event.SetEvent();
}

void TZVDecodeImage::Clear(TEpoch epoch) {
  FEpoch = epoch;
  Input.Clear(epoch);
  FEndPause.SetEvent();
  Paint.Clear(epoch);
}

void TZVDecodeImage::Abort() {
  TZVBaseThread::Abort();
  FEndPause.SetEvent();
  WakeWaiters();
}

void TZVDecodeImage::Execute() {
  TStageData data;
  while (Event.WaitFor() && !Terminated()) {
    if (Input.Take(data)) {
      if (std::exchange(FScannedEpoch, data.Epoch) != data.Epoch) {
        FScanner.Clear();
        FPixelLimit.Clear();
      }
      // The picture begun before the gap has lost bytes.
      if (data.IsCut) FScanner.Clear();
      CallAndReport([&] { data.Raw ? DecodeBitmap(data) : DecodeStream(data); });
    }
    Input.Done();
  }
}

void TZVDecodeImage::DecodeStream(TStageData& data) {
  FScanner.Append(data.Bytes);
  for (auto jpeg = FScanner.Next(); jpeg && !IsCancelled();) {
    const auto following = FScanner.Next();
    if (FileMode || !following) {
      Pace();
      LoadJPEGStream(*jpeg);
    }
    jpeg = following;
  }
}

// The time is taken before the pause, so pictures that come back to back leave in pairs.
void TZVDecodeImage::Pace() {
  constexpr int64_t kShortestPauseMs = 10;
  const int64_t now = ZVMGetTickCount();
  const int64_t left = FrameInterval(FCamera.FramePerSec()) - (now - FLastPacing);
  FEndPause.ResetEvent();
  if (FLastPacing != 0 && left > kShortestPauseMs && !IsCancelled()) FEndPause.WaitFor(left);
  FLastPacing = now;
}

void TZVDecodeImage::LoadJPEGStream(TByteView jpeg) {
  int64_t start = 0;
  int64_t size = 0;
  const TZVJpegIntegrity integrity = FCamera.JpegIntegrity();
  if (IsCancelled() || (integrity != zvjiNone && !CheckJpegIntegrity(jpeg, start, size, integrity)))
    return;
  if (!IsStartVideo) {
    Synchronize([this] {
      if (!IsCancelled() && !IsStartVideo.exchange(true)) FCamera.DoOnStartVideoStream();
    });
  }
  if (IsCancelled()) return;
  if (!FHost.HasFrameConsumers()) {
    ++DecodedCount;
    return;
  }
  FCoder.MaxPixels = FPixelLimit.MaxPixels();
  if (FCoder.LoadFromMemory(jpeg)) {
    ++DecodedCount;
    const TZVMBitmap& frame = FCoder.GetBitmap();
    FPixelLimit.Shown(frame.Width(), frame.Height());
    QueueFrame();
  } else {
    FPixelLimit.Refused();
  }
  // A whole picture that only claims too much is refused, but says nothing of the stream.
  if (std::exchange(FCoder.IsImgError, false) && !FCoder.IsTooLarge) IsImgError = true;
}

void TZVDecodeImage::DecodeBitmap(const TStageData& data) {
  const TRawFormat& format = *data.Raw;
  if (FCoder.GetBitmap().AssignFromDIB(format.BitsPerPixel, format.Width, format.Height, data.Bytes,
                                       false, false)) {
    QueueFrame();
  }
}

void TZVDecodeImage::QueueFrame() {
  if (FileMode) WaitUntil([this] { return IsCancelled() || Paint.IsIdle(); });
  FHost.CountFrame();
  Paint.AddToBuffer(FCoder.GetBitmap(), FScannedEpoch);
}

}  // namespace vidpack
