// Plays the blocks of one source and audio index on one output device, each at the moment its
// time stamp comes due on the local clock. A thread of its own wakes it when the first waiting
// block falls due and when the device has taken a buffer. An item whose source falls silent
// closes its device and ends its thread, so that sources that come and go cost nothing lasting.
#pragma once

#include <vidpack/foundation/MZVTrack.h>
#include <vidpack/platform/Export.h>

#include <memory>

namespace vidpack {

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
  bool Active() const;
  // It has closed its device, since its source fell silent.
  bool IsSilent() const;
  // When its last block came, on the local clock.
  int64_t FedTime() const;
  void SetAudioLatency(int64_t value);
  // Bytes of each piece handed to the device.
  uint32_t BufSize() const;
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
  class TCore;
  const std::unique_ptr<TCore> FCore;
};

}  // namespace vidpack
