/*
 * Paces decoded bitmaps on a thread of their own. Callers append through AddBitmap; Execute pops
 * one at a time, asks ScheduleFrame how long to hold it, and hands it to the owner's OnNewImage
 * unless it is dropped or the pause fails. Both sides share the locked queue, with Event and
 * FFrameTaken as wake-up signals.
 */
#include <vidpack/engines/internal/MZVFFmpegQueues.h>
#include <vidpack/platform/internal/Math.h>

namespace vidpack {
namespace {

constexpr size_t kCapacity = 10;

}  // namespace

std::optional<int> ScheduleFrame(TZVMFFMPEG& media, double pts, bool isFirstFrame) {
  if (media.PacedByArrival()) return 0;  // a live frame is never early, and never late
  double delay = media.ComputeVideoFrameDelay(pts);
  if (media.DoOnDropFrame(media.ShouldDropFrame(delay, isFirstFrame))) return std::nullopt;
  // A delay of 0.0402 s becomes 40.7 and so 41 ms; 0.0004 s becomes 0.9, rounds to 1 and is
  // returned as 0.
  const int milliseconds = RoundHalfEven(delay * 1000 + 0.5);
  return milliseconds > 1 ? milliseconds : 0;
}

void TZVFFmpegBitmapQueueThread::AddBitmap(const TZVMBitmap& bitmap, double pts) {
  FBitmaps.With([&](TQueue& queue) { queue.Items.push_back({bitmap, pts}); });
  Event.SetEvent();
}

bool TZVFFmpegBitmapQueueThread::IsFull() const {
  return FBitmaps.With([](const TQueue& queue) { return queue.Items.size() >= kCapacity; });
}

bool TZVFFmpegBitmapQueueThread::IsIdle() const {
  return FBitmaps.With(
      [](const TQueue& queue) { return queue.Items.empty() && !queue.IsDelivering; });
}

auto TZVFFmpegBitmapQueueThread::PopBitmap() -> std::optional<TZVFFmpegBitmapItem> {
  return FBitmaps.With([](TQueue& queue) {
    std::optional<TZVFFmpegBitmapItem> item;
    // Set under the same lock as the pop, so IsIdle cannot answer true while the last bitmap is
    // out of the queue but still being delivered.
    queue.IsDelivering = !queue.Items.empty();
    if (!queue.IsDelivering) return item;
    item = std::move(queue.Items.front());
    queue.Items.pop_front();
    return item;
  });
}

void TZVFFmpegBitmapQueueThread::Execute() {
  bool isFirst = true;
  while (!Terminated()) {
    std::optional<TZVFFmpegBitmapItem> item = PopBitmap();
    if (!item) {
      // PopBitmap has just cleared IsDelivering, so whoever wakes here can find IsIdle true.
      FFrameTaken.SetEvent();
      Event.WaitFor();
      continue;
    }
    FFrameTaken.SetEvent();
    const std::optional<int> wait = ScheduleFrame(FOwner, item->Pts, std::exchange(isFirst, false));
    if (wait && Pause(*wait)) FOwner.OnNewImage(FOwner.Owner, item->Bitmap);
  }
}

}  // namespace vidpack
