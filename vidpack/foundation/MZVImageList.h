// Decoded frames wait here for the stage that hands them out. One list holds several streams, each
// named by its sender's GUID and a video index.
#pragma once

#include <vidpack/foundation/MZVBitmap.h>
#include <vidpack/foundation/MZVCriticalSection.h>
#include <vidpack/foundation/MZVType.h>
#include <vidpack/platform/Export.h>
#include <vidpack/platform/ThreadSafety.h>

#include <deque>
#include <set>

namespace vidpack {

struct VIDPACK_EXPORT TZVImageItem {
  TZVHeaderPack HeaderPack;
  TZVMBitmap Image;
  int hClient = 0;        // the producer's tag
  int64_t StartTime = 0;  // milliseconds on the sender's clock
  int64_t DiffTime = 0;   // milliseconds since the stream's frame before
  uint16_t VideoIndex = 0;

  // A white picture, stamped now.
  void Clear();
};

using TZVDecodeData = TZVImageItem;

// Any thread. Hold the lock for as long as you use an item; it is recursive. The list is its own
// lock: TLockGuard lock(list).
class VIDPACK_CAPABILITY("mutex") VIDPACK_EXPORT TZVImageList {
 public:
  using TItems = std::deque<std::unique_ptr<TZVImageItem>>;

  ~TZVImageList() { Clear(); }

  void Lock() VIDPACK_ACQUIRE();
  void Unlock() VIDPACK_RELEASE();
  bool Locked() const { return FLockCount != 0; }
  // For TLockGuard.
  void lock() VIDPACK_ACQUIRE() { Lock(); }
  void unlock() VIDPACK_RELEASE() { Unlock(); }

  // Oldest first.
  TItems& List() VIDPACK_REQUIRES(this) { return FItems; }
  void DeleteIndex(int index) VIDPACK_REQUIRES(this);

  int GetItemCount();
  // The oldest frame of the stream, or null.
  TZVImageItem* GetGUID(const TZVHeaderPack& headerPack, uint16_t videoIndex);

  // Appends a frame and reports its time stamp to the sender's timing entry.
  TZVImageItem* AddGUID(const TZVHeaderPack& headerPack, uint16_t videoIndex,
                        const TZVMBitmap& image, int hClient, int64_t startTime, int64_t diffTime,
                        bool allowUpdate);
  // With `maxCountFrame` 1 the frame replaces the one that waits; otherwise the stream keeps that
  // many frames before the new one.
  TZVImageItem* AddImageGUID(const TZVHeaderPack& headerPack, uint16_t videoIndex,
                             const TZVMBitmap& image, int hClient, int64_t startTime,
                             int64_t diffTime, int maxCountFrame, bool allowUpdateTime);

  // Drops all frames, and the timing entries of the senders that this list has reported.
  void Clear();
  // Drops the frames that are more than `latency` + 100 ms older than `curTime` (0: now). With no
  // latency it drops them all.
  void ClearAllData(uint32_t latency, int64_t curTime);
  // These two act on the sender's first frame, whatever its video index.
  void ClearData(const TZVHeaderPack& headerPack);
  void DeleteGUID(const TZVHeaderPack& headerPack);

 private:
  TItems::iterator FindSender(const TZVHeaderPack& headerPack) VIDPACK_REQUIRES(this);

  std::recursive_mutex FMutex;
  std::atomic<int> FLockCount = 0;
  TItems FItems VIDPACK_GUARDED_BY(this);
  std::set<TGUID> FReported VIDPACK_GUARDED_BY(this);
};

}  // namespace vidpack
