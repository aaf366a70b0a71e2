#include <vidpack/platform/Application.h>
#include <vidpack/platform/internal/Math.h>
#include <vidpack/streaming/internal/MZVMultiThreads.h>

namespace vidpack {
namespace {

constexpr int kMostFramesOfStream = 50;
// For the waiting frames of one stream: a second of 4K at 30 frames a second fits.
constexpr int64_t kMostWaitingBytesOfStream = int64_t{1} << 30;
// For the waiting frames of all streams together: a second of sixteen 1080p streams fits.
constexpr int64_t kMostWaitingBytes = int64_t{4} << 30;
// A frame due later than the latency and this from now was scheduled before its sender's clock
// went back, and would only wait for nothing.
constexpr int64_t kLatestDueMs = 1000;
// A sender's timing may be set anew at any time, which changes when its frames are due.
constexpr int64_t kLongestWaitMs = 1000;
// Smoothing starts anew after a far shorter pause, so nothing is lost.
constexpr int64_t kSmoothingIdleMs = 1000;

int64_t TimeUntilDue(const TZVImageItem& frame, int latency, int64_t now) {
  const auto timing = latency == 0 ? nullptr : GetGUIDInfo(frame.HeaderPack.GUIDFrom);
  if (!timing || !timing->IsAnchored()) return 0;
  return SaturatingSubtract(timing->LocalTime(frame.StartTime), now - latency);
}

}  // namespace

void TZVMultiDrawImage::Draw(const TZVHeaderPack& pack, const TZVMBitmap& image,
                             const TZVFrameTimes& times, uint16_t videoIndex) {
  const std::lock_guard lock(FImages);
  FImages.AddImageGUID(pack, videoIndex, image, 0, times.StartTime, times.DiffTime,
                       FOwner.VideoLatency() == 0 ? 1 : kMostFramesOfStream, true);
  auto& frames = FImages.List();
  const auto isOfStream = [&](const auto& frame) {
    return frame->HeaderPack.GUIDFrom == pack.GUIDFrom && frame->VideoIndex == videoIndex;
  };
  int64_t waiting = 0;
  int64_t ofStream = 0;
  for (const auto& frame : frames) {
    waiting += frame->Image.GetSize();
    if (isOfStream(frame)) ofStream += frame->Image.GetSize();
  }
  // The oldest go first; the frame just added stays.
  for (auto frame = frames.begin(); std::next(frame) < frames.end();) {
    const bool isOver = waiting > kMostWaitingBytes;
    if (!isOver && ofStream <= kMostWaitingBytesOfStream) break;
    if (!isOver && !isOfStream(*frame)) {
      ++frame;
      continue;
    }
    const int64_t size = (*frame)->Image.GetSize();
    waiting -= size;
    if (isOfStream(*frame)) ofStream -= size;
    frame = frames.erase(frame);
  }
  Event.SetEvent();
}

void TZVMultiDrawImage::Execute() {
  while (!Terminated()) {
    int64_t waitMs = kInfinite;
    std::vector<TZVImageItem> due = TakeDueFrames(waitMs);
    for (TZVImageItem& frame : due) {
      if (!Terminated()) CallAndReport([&] { HandOut(frame); });
    }
    if (due.empty()) Event.WaitFor(waitMs);
  }
}

// Of a stream's frames that fall due together, only the newest is shown.
std::vector<TZVImageItem> TZVMultiDrawImage::TakeDueFrames(int64_t& waitMs) {
  const int latency = FOwner.VideoLatency();
  const int64_t now = TickCount();
  std::vector<TZVImageItem> due;
  std::map<TStream, size_t> places;
  const std::lock_guard lock(FImages);
  std::erase_if(FImages.List(), [&](const std::unique_ptr<TZVImageItem>& frame) {
    const int64_t left = TimeUntilDue(*frame, latency, now);
    if (left > latency + kLatestDueMs) return true;
    if (left > 0) {
      waitMs = std::min(waitMs == kInfinite ? kLongestWaitMs : waitMs, left);
      return false;
    }
    const auto [place, isNew] =
        places.emplace(TStream(frame->HeaderPack.GUIDFrom, frame->VideoIndex), due.size());
    (isNew ? due.emplace_back() : due[place->second]) = std::move(*frame);
    return true;
  });
  return due;
}

void TZVMultiDrawImage::HandOut(TZVImageItem& frame) {
  TZVMBitmap image = FOwner.SmoothImage() ? Smoothed(frame) : std::move(frame.Image);
  const TGUID& from = frame.HeaderPack.GUIDFrom;
  const uint16_t index = frame.VideoIndex;
  const TZVMotionDetectorPtr detector =
      FOwner.OnGetRegions ? FOwner.MotionDetectorProperties().DetectMotion(image, from) : nullptr;

  const TSafeLock lock(FOwner.DisplayLock());
  if (detector) FOwner.OnGetRegions(&FOwner, image, index, from, *detector);
  FOwner.OnGetImage(&FOwner, image, frame.hClient, from, frame.HeaderPack.GUIDTo, index);
  if (image.Modified) image.Update();  // a handler has drawn on its mirror
  FOwner.CamViews().ForEach([&](IVideoViewer& view) {
    if (!view.IsFullScreen()) view.ViewerGetImageBMP(&FOwner, image, from, index, false);
  });
  FOwner.CamSenders().ForEach([&](IMediaSender& sender) {
    TZVMBitmap copy = image;  // what one sender scales is nobody else's
    sender.SenderGetImage(&FOwner, copy, from, index);
  });
  FOwner.CamRecorders().ForEach(
      [&](IMediaRecorder& recorder) { recorder.RecorderGetImage(&FOwner, image, from, index); });
}

TZVMBitmap TZVMultiDrawImage::Smoothed(const TZVImageItem& frame) {
  std::erase_if(FSmooth, [now = TickCount()](const auto& entry) {
    return now - entry.second.LastUpdateTickCount > kSmoothingIdleMs;
  });
  TZVMBitmap& average = FSmooth[{frame.HeaderPack.GUIDFrom, frame.VideoIndex}];
  if (!average.SmoothImage()) average.SetSmoothImage(true);
  average.AssignZVMBitmap(frame.Image);
  return average;
}

}  // namespace vidpack
