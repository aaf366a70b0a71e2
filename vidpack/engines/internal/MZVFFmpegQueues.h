// With sound, the thread that reads a stream cannot sleep until a picture is due: the sound would
// run dry. It queues its pictures for this thread, which delivers each at its time.
#pragma once

#include <vidpack/engines/MZVFFMPEGObject.h>
#include <vidpack/foundation/MZVBaseThread.h>

#include <deque>

namespace vidpack {

// The milliseconds to wait before the frame is shown; nothing when it is dropped.
std::optional<int> ScheduleFrame(TZVMFFMPEG& media, double pts, bool isFirstFrame);

// Frames that are still queued when it is destroyed are not delivered: at the end of a stream its
// owner waits until IsIdle first, and an abort drops them.
class TZVFFmpegBitmapQueueThread : public TZVBaseThread {
 public:
  // `frameTaken` is set whenever the queue gets shorter, and when a frame has been delivered.
  TZVFFmpegBitmapQueueThread(TZVMFFMPEG& owner, TWaitEvent& frameTaken)
      : FOwner(owner), FFrameTaken(frameTaken) {}
  ~TZVFFmpegBitmapQueueThread() override { StopAndWait(); }

  void AddBitmap(const TZVMBitmap& bitmap, double pts);
  bool IsFull() const;
  // Every frame added has been delivered or dropped.
  bool IsIdle() const;

 private:
  struct TZVFFmpegBitmapItem {
    TZVMBitmap Bitmap;
    double Pts = 0;
  };

  void Execute() override;
  std::optional<TZVFFmpegBitmapItem> PopBitmap();

  TZVMFFMPEG& FOwner;
  TWaitEvent& FFrameTaken;
  struct TQueue {
    std::deque<TZVFFmpegBitmapItem> Items;
    bool IsDelivering = false;  // a popped frame waits for its time or is being delivered
  };

  TGuarded<TQueue> FBitmaps;
};

}  // namespace vidpack
