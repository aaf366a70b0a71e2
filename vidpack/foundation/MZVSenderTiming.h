// Frames and sound carry time stamps of their sender's clock. One process-wide entry for each
// sender maps those onto the local clock, so that its picture and its sound stay in step.
#pragma once

#include <vidpack/platform/Export.h>
#include <vidpack/platform/Guid.h>

#include <atomic>
#include <memory>

namespace vidpack {

// Peers choose GUIDs and media indices, so every list keyed by them ends here, dropping its oldest.
inline constexpr size_t kMostStreams = 9999;

// All times are milliseconds. It stays valid while it is held, also after it left the registry.
class VIDPACK_EXPORT TZVGUIDInfoItem {
 public:
  explicit TZVGUIDInfoItem(const TGUID& guid);

  const TGUID nGUID;
  std::atomic<int64_t> StartTime = 0;         // the anchor, on the sender's clock
  std::atomic<int64_t> ReceiveTime = 0;       // the anchor, on the local clock
  std::atomic<int64_t> PlaybackEndTime = 0;   // sender's clock: sound is queued up to here
  std::atomic<int64_t> LastReceivedTime = 0;  // sender's clock
  std::atomic<int64_t> LastUpdate;            // local clock: the last look-up

  // Saturates, whatever a peer sends.
  int64_t LocalTime(int64_t senderTime) const;

  // Anchors `startTime` at the present moment.
  void SetNewStartTime(int64_t startTime);
  // Forgets the anchor; the next GetGUIDInfoWithCreate sets a new one.
  void Clear();
  bool IsAnchored() const { return FIsAnchored; }

 private:
  std::atomic<bool> FIsAnchored = false;
};

// Any thread. Null when the sender has no entry.
VIDPACK_EXPORT std::shared_ptr<TZVGUIDInfoItem> GetGUIDInfo(const TGUID& guid);

// Reports a time stamp that has just arrived, and gives the entry if that created it. With
// `allowUpdate` the anchor follows the least delayed arrival, and is set anew when the sender's
// clock goes back by more than 100 ms.
VIDPACK_EXPORT std::shared_ptr<TZVGUIDInfoItem> GetGUIDInfoWithCreate(const TGUID& guid,
                                                                      int64_t startTime,
                                                                      bool allowUpdate);

// Clears the entry, which stays.
VIDPACK_EXPORT void ClearGuidInfo(const TGUID& guid);
VIDPACK_EXPORT void RemoveGUIDInfo(const TGUID& guid);
VIDPACK_EXPORT void ClearAllGUID();
// Drops the entries that nobody has looked up for an hour. A timer calls it every minute.
VIDPACK_EXPORT void UpdateGUIDList();

VIDPACK_EXPORT void InitializeSenderTiming();
VIDPACK_EXPORT void FinalizeSenderTiming();

}  // namespace vidpack
