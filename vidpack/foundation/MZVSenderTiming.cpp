#include <vidpack/foundation/MZVSenderTiming.h>
#include <vidpack/foundation/MZVUtils.h>
#include <vidpack/platform/ThreadSafety.h>
#include <vidpack/platform/Timer.h>
#include <vidpack/platform/internal/Math.h>

#include <algorithm>
#include <map>

namespace vidpack {
namespace {

constexpr int kPurgeIntervalMs = 60'000;
constexpr int kLongestIdleMs = 3'600'000;
constexpr int kLargestStepBackMs = 100;

struct TRegistry {
  TMutex Mutex;
  bool IsOpen VIDPACK_GUARDED_BY(Mutex) = false;
  std::map<TGUID, std::shared_ptr<TZVGUIDInfoItem>> Entries VIDPACK_GUARDED_BY(Mutex);
  std::unique_ptr<TTimer> Timer;  // main thread
};

TRegistry& Registry() {
  static TRegistry& registry = *new TRegistry;
  return registry;
}

std::shared_ptr<TZVGUIDInfoItem> Find(const TGUID& guid) VIDPACK_REQUIRES(Registry().Mutex) {
  const auto found = Registry().Entries.find(guid);
  if (found == Registry().Entries.end()) return nullptr;
  found->second->LastUpdate = ZVMGetTickCount();
  return found->second;
}

std::shared_ptr<TZVGUIDInfoItem> Create(const TGUID& guid) VIDPACK_REQUIRES(Registry().Mutex) {
  auto& entries = Registry().Entries;
  if (entries.size() >= kMostStreams) {
    entries.erase(std::ranges::min_element(
        entries, {}, [](const auto& entry) { return entry.second->LastUpdate.load(); }));
  }
  return entries[guid] = std::make_shared<TZVGUIDInfoItem>(guid);
}

void Follow(TZVGUIDInfoItem& entry, int64_t startTime, int64_t now) {
  if (SaturatingAdd(startTime, kLargestStepBackMs) < entry.LastReceivedTime)
    return entry.SetNewStartTime(startTime);
  const int64_t offset = SaturatingSubtract(now, startTime);
  if (offset < SaturatingSubtract(entry.ReceiveTime, entry.StartTime)) {
    entry.ReceiveTime = SaturatingAdd(entry.StartTime, offset);
  }
  entry.LastReceivedTime = startTime;
}

}  // namespace

TZVGUIDInfoItem::TZVGUIDInfoItem(const TGUID& guid) : nGUID(guid), LastUpdate(ZVMGetTickCount()) {}

int64_t TZVGUIDInfoItem::LocalTime(int64_t senderTime) const {
  const TLockGuard lock(Registry().Mutex);  // the anchor's two halves change together
  return SaturatingAdd(ReceiveTime, SaturatingSubtract(senderTime, StartTime));
}

void TZVGUIDInfoItem::SetNewStartTime(int64_t startTime) {
  StartTime = LastReceivedTime = startTime;
  ReceiveTime = ZVMGetTickCount();
  FIsAnchored = true;
}

void TZVGUIDInfoItem::Clear() {
  FIsAnchored = false;
  StartTime = ReceiveTime = PlaybackEndTime = LastReceivedTime = 0;
}

std::shared_ptr<TZVGUIDInfoItem> GetGUIDInfo(const TGUID& guid) {
  const TLockGuard lock(Registry().Mutex);
  return Find(guid);
}

std::shared_ptr<TZVGUIDInfoItem> GetGUIDInfoWithCreate(const TGUID& guid, int64_t startTime,
                                                       bool allowUpdate) {
  const int64_t now = ZVMGetTickCount();
  const TLockGuard lock(Registry().Mutex);
  if (!Registry().IsOpen) return nullptr;
  const auto existing = Find(guid);
  const auto entry = existing ? existing : Create(guid);
  if (!entry->IsAnchored()) {
    entry->SetNewStartTime(startTime);
    entry->PlaybackEndTime = startTime;
  } else if (allowUpdate) {
    Follow(*entry, startTime, now);
  }
  return existing ? nullptr : entry;
}

void ClearGuidInfo(const TGUID& guid) {
  const TLockGuard lock(Registry().Mutex);
  if (const auto entry = Find(guid)) entry->Clear();
}

void RemoveGUIDInfo(const TGUID& guid) {
  const TLockGuard lock(Registry().Mutex);
  Registry().Entries.erase(guid);
}

void ClearAllGUID() {
  const TLockGuard lock(Registry().Mutex);
  Registry().Entries.clear();
}

void UpdateGUIDList() {
  const int64_t limit = ZVMGetTickCount() - kLongestIdleMs;
  const TLockGuard lock(Registry().Mutex);
  std::erase_if(Registry().Entries,
                [limit](const auto& entry) { return entry.second->LastUpdate < limit; });
}

void InitializeSenderTiming() {
  Registry().Timer = std::make_unique<TTimer>(kPurgeIntervalMs, [](TObject*) { UpdateGUIDList(); });
  Registry().Timer->SetEnabled(true);
  const TLockGuard lock(Registry().Mutex);
  Registry().IsOpen = true;
}

void FinalizeSenderTiming() {
  Registry().Timer.reset();
  const TLockGuard lock(Registry().Mutex);
  Registry().IsOpen = false;
  Registry().Entries.clear();
}

}  // namespace vidpack
