#include <vidpack/foundation/MZVSenderTiming.h>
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

int64_t TimeUntilDue(const TZVWaitingFrame& frame, int latency, int64_t now) {
  const auto timing = latency == 0 ? nullptr : GetGUIDInfo(frame.HeaderPack.GUIDFrom);
  if (!timing || !timing->IsAnchored()) return 0;
  return SaturatingSubtract(timing->LocalTime(frame.Times.StartTime), now - latency);
}

auto OfStream(const std::pair<TGUID, uint16_t>& stream) {
  return [&stream](const TZVWaitingFrame& frame) {
    return frame.HeaderPack.GUIDFrom == stream.first && frame.VideoIndex == stream.second;
  };
}

}  // namespace

TZVMultiDrawImage::~TZVMultiDrawImage() {
  StopAndWait();
  for (const TGUID& sender : FTimed) RemoveGUIDInfo(sender);
}

void TZVMultiDrawImage::Draw(const TZVHeaderPack& pack, const TZVMBitmap& image,
                             const TZVFrameTimes& times, uint16_t videoIndex) {
  if (!image.IsEmpty()) Schedule({pack, videoIndex, times, image});
}

void TZVMultiDrawImage::DrawCoded(const TZVHeaderPack& pack, uint8_t imageType, TByteView coded,
                                  const TZVFrameTimes& times, uint16_t videoIndex) {
  if (!coded.empty())
    Schedule({pack, videoIndex, times, {}, imageType, TBytes(coded.begin(), coded.end())});
}

TZVMBitmap TZVMultiDrawImage::Decode(TZVImageCoders& coders, uint8_t imageType, TByteView image) {
  if (!FOwner.OnDecodeVideo) return coders.Decode(imageType, image);
  TMemoryStream stream(image);
  {
    const TLockGuard lock(FDecodeHookMutex);
    if (!CallAndReport([&] { FOwner.OnDecodeVideo(&FOwner, stream, imageType); })) return {};
  }
  return coders.Decode(imageType, stream.Memory());
}

// Without a latency a frame replaces what of its stream still waits.
void TZVMultiDrawImage::Schedule(TZVWaitingFrame frame) {
  const TStream stream(frame.HeaderPack.GUIDFrom, frame.VideoIndex);
  const auto isOfStream = OfStream(stream);
  {
    const TLockGuard lock(FMutex);
    GetGUIDInfoWithCreate(stream.first, frame.Times.StartTime, true);
    // A sender beyond the bound is left to the registry's own purge.
    if (FTimed.size() < kMostStreams) FTimed.insert(stream.first);
    if (FOwner.VideoLatency() == 0) {
      std::erase_if(FFrames, isOfStream);
    } else if (std::ranges::count_if(FFrames, isOfStream) > kMostFramesOfStream) {
      FFrames.erase(std::ranges::find_if(FFrames, isOfStream));
    }
    if (FFrames.size() >= kMostStreams) FFrames.pop_front();
    FFrames.push_back(std::move(frame));
    DropOverBounds(stream);
  }
  Event.SetEvent();
}

// The oldest go first; the frame added last stays.
void TZVMultiDrawImage::DropOverBounds(const TStream& stream) {
  const auto isOfStream = OfStream(stream);
  int64_t waiting = 0;
  int64_t ofStream = 0;
  for (const TZVWaitingFrame& frame : FFrames) {
    waiting += frame.Size();
    if (isOfStream(frame)) ofStream += frame.Size();
  }
  for (auto frame = FFrames.begin(); std::next(frame) < FFrames.end();) {
    const bool isOver = waiting > kMostWaitingBytes;
    if (!isOver && ofStream <= kMostWaitingBytesOfStream) break;
    if (!isOver && !isOfStream(*frame)) {
      ++frame;
      continue;
    }
    waiting -= frame->Size();
    if (isOfStream(*frame)) ofStream -= frame->Size();
    frame = FFrames.erase(frame);
  }
}

void TZVMultiDrawImage::Execute() {
  while (!Terminated()) {
    int64_t waitMs = kInfinite;
    std::vector<TZVWaitingFrame> due = TakeDueFrames(waitMs);
    for (TZVWaitingFrame& frame : due) {
      if (!Terminated()) CallAndReport([&] { HandOut(frame); });
    }
    if (due.empty()) Event.WaitFor(waitMs);
  }
}

// Of a stream's frames that fall due together, only the newest is shown.
std::vector<TZVWaitingFrame> TZVMultiDrawImage::TakeDueFrames(int64_t& waitMs) {
  const int latency = FOwner.VideoLatency();
  const int64_t now = TickCount();
  std::vector<TZVWaitingFrame> due;
  std::map<TStream, size_t> places;
  const TLockGuard lock(FMutex);
  std::erase_if(FFrames, [&](TZVWaitingFrame& frame) {
    const int64_t left = TimeUntilDue(frame, latency, now);
    if (left > latency + kLatestDueMs) return true;
    if (left > 0) {
      waitMs = std::min(waitMs == kInfinite ? kLongestWaitMs : waitMs, left);
      return false;
    }
    const auto [place, isNew] =
        places.emplace(TStream(frame.HeaderPack.GUIDFrom, frame.VideoIndex), due.size());
    (isNew ? due.emplace_back() : due[place->second]) = std::move(frame);
    return true;
  });
  return due;
}

// A whole frame is decoded here, once it is sure to be shown.
void TZVMultiDrawImage::HandOut(TZVWaitingFrame& frame) {
  if (!frame.Coded.empty()) {
    frame.Image = Decode(FCoders, frame.ImageType, frame.Coded);
    frame.Coded = TBytes();
    if (frame.Image.IsEmpty()) return;
    FCore.CountDecodedFrame();
  }
  const TGUID& from = frame.HeaderPack.GUIDFrom;
  const uint16_t index = frame.VideoIndex;
  TZVMBitmap image =
      FOwner.SmoothImage() ? Smoothed({from, index}, frame.Image) : std::move(frame.Image);
  const TZVMotionDetectorPtr detector =
      FOwner.OnGetRegions ? FOwner.MotionDetectorProperties().DetectMotion(image, from) : nullptr;

  const TSafeLock lock(FOwner.DisplayLock());
  if (detector) FOwner.OnGetRegions(&FOwner, image, index, from, *detector);
  FOwner.OnGetImage(&FOwner, image, 0, from, frame.HeaderPack.GUIDTo, index);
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

TZVMBitmap TZVMultiDrawImage::Smoothed(const TStream& stream, const TZVMBitmap& image) {
  std::erase_if(FSmooth, [now = TickCount()](const auto& entry) {
    return now - entry.second.LastUpdateTickCount > kSmoothingIdleMs;
  });
  TZVMBitmap& average = FSmooth[stream];
  if (!average.SmoothImage()) average.SetSmoothImage(true);
  average.AssignZVMBitmap(image);
  return average;
}

}  // namespace vidpack
