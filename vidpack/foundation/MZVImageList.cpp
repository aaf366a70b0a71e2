#include <vidpack/foundation/MZVImageList.h>
#include <vidpack/foundation/MZVSenderTiming.h>
#include <vidpack/foundation/MZVUtils.h>
#include <vidpack/platform/internal/Math.h>

#include <algorithm>

namespace vidpack {
namespace {

constexpr int64_t kGraceMs = 100;

auto OfStream(const TZVHeaderPack& headerPack, uint16_t videoIndex) {
  return [&headerPack, videoIndex](const std::unique_ptr<TZVImageItem>& item) {
    return item->HeaderPack.GUIDFrom == headerPack.GUIDFrom && item->VideoIndex == videoIndex;
  };
}

}  // namespace

void TZVImageItem::Clear() {
  StartTime = ZVMGetTickCount();
  DiffTime = 0;
  Image.Reset();
}

void TZVImageList::Lock() {
  FMutex.lock();
  ++FLockCount;
}

void TZVImageList::Unlock() {
  --FLockCount;
  FMutex.unlock();
}

void TZVImageList::DeleteIndex(int index) {
  CheckIndex(index, FItems.size());
  FItems.erase(FItems.begin() + index);
}

int TZVImageList::GetItemCount() {
  const TLockGuard lock(*this);
  return static_cast<int>(FItems.size());
}

TZVImageItem* TZVImageList::GetGUID(const TZVHeaderPack& headerPack, uint16_t videoIndex) {
  const TLockGuard lock(*this);
  const auto found = std::ranges::find_if(FItems, OfStream(headerPack, videoIndex));
  return found == FItems.end() ? nullptr : found->get();
}

TZVImageItem* TZVImageList::AddGUID(const TZVHeaderPack& headerPack, uint16_t videoIndex,
                                    const TZVMBitmap& image, int hClient, int64_t startTime,
                                    int64_t diffTime, bool allowUpdate) {
  auto item = std::make_unique<TZVImageItem>(
      TZVImageItem{headerPack, image, hClient, startTime, diffTime, videoIndex});
  const TLockGuard lock(*this);
  GetGUIDInfoWithCreate(item->HeaderPack.GUIDFrom, startTime, allowUpdate);
  // A sender beyond the bound is left to the registry's own purge.
  if (FReported.size() < kMostStreams) FReported.insert(item->HeaderPack.GUIDFrom);
  if (FItems.size() >= kMostStreams) FItems.pop_front();
  return FItems.emplace_back(std::move(item)).get();
}

TZVImageItem* TZVImageList::AddImageGUID(const TZVHeaderPack& headerPack, uint16_t videoIndex,
                                         const TZVMBitmap& image, int hClient, int64_t startTime,
                                         int64_t diffTime, int maxCountFrame,
                                         bool allowUpdateTime) {
  const TLockGuard lock(*this);
  const auto ofStream = OfStream(headerPack, videoIndex);
  if (const auto oldest = std::ranges::find_if(FItems, ofStream); oldest != FItems.end()) {
    if (maxCountFrame == 1) {
      TZVImageItem& item = **oldest;
      item = {item.HeaderPack, image, hClient, startTime, diffTime, videoIndex};
      return &item;
    }
    if (std::ranges::count_if(FItems, ofStream) > maxCountFrame) FItems.erase(oldest);
  }
  return AddGUID(headerPack, videoIndex, image, hClient, startTime, diffTime, allowUpdateTime);
}

void TZVImageList::Clear() {
  const TLockGuard lock(*this);
  FItems.clear();
  for (const TGUID& sender : std::exchange(FReported, {})) RemoveGUIDInfo(sender);
}

void TZVImageList::ClearAllData(uint32_t latency, int64_t curTime) {
  const TLockGuard lock(*this);
  if (latency == 0) return FItems.clear();
  const int64_t limit =
      SaturatingSubtract(curTime != 0 ? curTime : ZVMGetTickCount(), latency + kGraceMs);
  for (auto i = std::ssize(FItems) - 1; i >= 0; --i) {
    const auto timing = GetGUIDInfo(FItems[i]->HeaderPack.GUIDFrom);
    if (!timing || !timing->IsAnchored()) return;
    if (timing->LocalTime(FItems[i]->StartTime) < limit) FItems.erase(FItems.begin() + i);
  }
}

void TZVImageList::ClearData(const TZVHeaderPack& headerPack) {
  const TLockGuard lock(*this);
  if (const auto found = FindSender(headerPack); found != FItems.end()) (*found)->Clear();
}

void TZVImageList::DeleteGUID(const TZVHeaderPack& headerPack) {
  const TLockGuard lock(*this);
  if (const auto found = FindSender(headerPack); found != FItems.end()) FItems.erase(found);
}

TZVImageList::TItems::iterator TZVImageList::FindSender(const TZVHeaderPack& headerPack) {
  return std::ranges::find(FItems, headerPack.GUIDFrom,
                           [](const auto& item) { return item->HeaderPack.GUIDFrom; });
}

}  // namespace vidpack
