// Plays the blocks of one source and audio index on one output device, each at the moment its
// time stamp comes due on the local clock. A thread of its own wakes it when the first waiting
// block falls due and when the device has taken a buffer. An item whose source falls silent
// closes its device and ends its thread, so that sources that come and go cost nothing lasting.
#pragma once

#include <vidpack/foundation/MZVTrack.h>
#include <vidpack/platform/Export.h>
#include <vidpack/platform/ThreadSafety.h>
#include <vidpack/platform/WaveOut.h>

#include <condition_variable>
#include <deque>
#include <thread>

namespace vidpack {

class TZVGUIDInfoItem;

class VIDPACK_EXPORT TZVPlayItem {
 public:
  // Opens the device at once; an item whose device failed stays inactive.
  TZVPlayItem(const TGUID& guid, uint16_t audioIndex, uint16_t audioDeviceId,
              uint16_t bufferDuration, const TZVAudioInfo& format, bool allowDrop);
  ~TZVPlayItem();
  TZVPlayItem(const TZVPlayItem&) = delete;
  TZVPlayItem& operator=(const TZVPlayItem&) = delete;

  const TGUID GUIDMy;
  const uint16_t AudioIndex;
  const TZVAudioInfo Format;
  const bool AllowDrop;

  // Any thread. Queues a block that starts at `startTime` on the source's clock.
  void AddToBuffer(const TMemoryStream& stream, int dataSize, int64_t startTime, uint32_t duration,
                   bool allowUpdateTime);
  // Silences the device and forgets what is queued; later blocks are ignored.
  void Stop();
  // Frames played since the device opened; -1 without a device. An item that fell silent gives
  // what it had played.
  int64_t GetPosition() const;
  // For an item that takes the place of one that fell silent: its count goes on from there.
  void CountOnFrom(int64_t position);
  // Drops the bytes that are due but not yet on the device.
  void ClearBuffer();
  bool Active() const { return FActive; }
  // It has closed its device, since its source fell silent.
  bool IsSilent() const { return FIsSilent; }
  // When its last block came, on the local clock.
  int64_t FedTime() const { return FFedTime; }
  void SetAudioLatency(int64_t value);
  // Bytes of each piece handed to the device.
  uint32_t BufSize() const { return FBufSize; }
  // Bytes queued and not yet due, and bytes due but not yet on the device.
  int BufferSize() const;
  int PendingBytes() const;

  // The most bytes that may wait before the oldest are dropped.
  static constexpr int kMostQueuedBytes = 409600;
  // A due block may start this much early, and one that follows the last without a gap this much
  // apart.
  static constexpr int64_t kSlackMs = 100;
  // How long an item waits for its source's next block once all it had went to the server.
  static constexpr int64_t kSilentMs = 5000;

 private:
  void Work();
  // Until the item is stopped, woken or armed anew, or until the tick `until`; false when none of
  // those came.
  bool AwaitStir(TUniqueLock& wake, int64_t until, int64_t deadline) VIDPACK_REQUIRES(FWakeMutex);
  bool IsStirred(int64_t deadline) const VIDPACK_REQUIRES(FWakeMutex) {
    return FStopping || FWoken || FDeadline != deadline;
  }
  // True when the item closed.
  bool CloseIfSilent();
  void WakeAt(int64_t tick);
  void PlayTracks() VIDPACK_REQUIRES(FMutex);
  bool CanStartTrack(const TZVGUIDInfoItem& info) const VIDPACK_REQUIRES(FMutex);
  void MoveDueTracksToBuffer(TZVGUIDInfoItem& info) VIDPACK_REQUIRES(FMutex);
  void WriteBufferToWaveOut() VIDPACK_REQUIRES(FMutex);
  void UpdateTimer() VIDPACK_REQUIRES(FMutex);
  void RemoveForData(int64_t size) VIDPACK_REQUIRES(FMutex);
  void RemovePlayedTrack() VIDPACK_REQUIRES(FMutex);
  TZVTrackData& GetFreeTrackItem() VIDPACK_REQUIRES(FMutex);
  size_t Pending() const VIDPACK_REQUIRES(FMutex) { return FBuffer.size() - FRead; }

  mutable TMutex FMutex;
  std::deque<std::unique_ptr<TZVTrackData>> FTracks VIDPACK_GUARDED_BY(FMutex);  // by start time
  std::vector<std::unique_ptr<TZVTrackData>> FSpare VIDPACK_GUARDED_BY(FMutex);
  int64_t FBufferSize VIDPACK_GUARDED_BY(FMutex) = 0;
  TBytes FBuffer VIDPACK_GUARDED_BY(FMutex);  // due bytes from FRead on
  size_t FRead VIDPACK_GUARDED_BY(FMutex) = 0;
  size_t FNewestBlock VIDPACK_GUARDED_BY(FMutex) = 0;
  int64_t FNextStartTime VIDPACK_GUARDED_BY(FMutex) = 0;
  int64_t FAudioLatency VIDPACK_GUARDED_BY(FMutex) = 1000;
  int64_t FAudioTimeInterval VIDPACK_GUARDED_BY(FMutex) = 10000;
  uint32_t FBufSize = 0;  // set by the constructor

  std::atomic<bool> FActive = false;
  std::atomic<bool> FIsSilent = false;
  std::atomic<int64_t> FFedTime;  // the local clock
  int64_t FFirstPosition VIDPACK_GUARDED_BY(FMutex) = 0;
  int64_t FLastPosition VIDPACK_GUARDED_BY(FMutex) = -1;  // once silent
  std::atomic<int> FreeBuffer = 0;
  TWaveOut FWaveOut VIDPACK_GUARDED_BY(FMutex);

  // FWakeMutex is taken after FMutex and never before it.
  TMutex FWakeMutex;
  std::condition_variable FWake;
  bool FWoken VIDPACK_GUARDED_BY(FWakeMutex) = false;
  bool FStopping VIDPACK_GUARDED_BY(FWakeMutex) = false;
  int64_t FDeadline VIDPACK_GUARDED_BY(FWakeMutex) = -1;  // a tick, or -1
  std::thread FWorker;
};

}  // namespace vidpack
