#include <vidpack/foundation/MZVDataList.h>
#include <vidpack/foundation/MZVSenderTiming.h>

#include <algorithm>

namespace vidpack {
namespace {

TByteView BytesOf(const TMemoryStream& data, int sourceSize) {
  if (sourceSize == 0) return data.Memory();
  return data.Rest().first(std::clamp<int64_t>(sourceSize, 0, data.Remaining()));
}

std::unique_ptr<TZVBaseDataItem> MakeBuffer(TZVDataItem& owner, int mediaIndex) {
  switch (owner.TypeData) {
    case kDataVideo:
      return std::make_unique<TZVVideoDataItem>(owner, mediaIndex);
    case kDataAudio:
      return std::make_unique<TZVAudioDataItem>(owner, mediaIndex);
    case kDataFile:
      return std::make_unique<TZVFileDataItem>(owner, mediaIndex);
    default:
      return std::make_unique<TZVBaseDataItem>(owner, mediaIndex);
  }
}

bool Matches(const TZVDataItem& item, int key, const TZVHeaderPack* pack) {
  if (key != 0 && item.Key != key) return false;
  if (!pack) return true;
  const TZVHeaderPack& own = item.HeaderPack;
  const bool isAddressed = key == kDataUser || key == kDataFile || key == kDataCommand;
  return own.GUIDFrom == pack->GUIDFrom &&
         (!isAddressed || (own.GUIDTo == pack->GUIDTo && own.GUIDGroup == pack->GUIDGroup));
}

}  // namespace

void TZVVideoDataItem::Clear() {
  TZVBaseDataItem::Clear();
  LastImg.reset();
  ChangedImg = 0;
  NumFrame = 0;
}

TZVInfo TZVVideoDataItem::Info() const {
  return {.MediaIndex = static_cast<uint16_t>(MediaIndex), .VideoInfo = VideoInfo};
}

void TZVVideoDataItem::Prepare(const TZVInfo& info) {
  if (!IsEqual(info.VideoInfo)) Clear();
  VideoInfo = info.VideoInfo;
}

void TZVVideoDataItem::Append(TByteView bytes) {
  constexpr int64_t kMostBytes = 8 << 20;
  TBytes& held = Data.Memory();
  const int64_t excess = std::min(Data.Size() + std::ssize(bytes) - kMostBytes, Data.Size());
  if (excess > 0) held.erase(held.begin(), held.begin() + excess);
  Data.Append(bytes);
}

void TZVAudioDataItem::Clear() {
  TZVBaseDataItem::Clear();
  AudioInfo = kFirstFormat;
}

TZVInfo TZVAudioDataItem::Info() const {
  return {.MediaIndex = static_cast<uint16_t>(MediaIndex), .AudioInfo = AudioInfo};
}

void TZVAudioDataItem::Prepare(const TZVInfo& info) {
  if (!IsEqual(info.AudioInfo)) Clear();
  AudioInfo = info.AudioInfo;
}

void TZVFileDataItem::Clear() {
  TZVBaseDataItem::Clear();
  FileInfo = {};
}

TZVInfo TZVFileDataItem::Info() const {
  return {.MediaIndex = static_cast<uint16_t>(MediaIndex), .FileInfo = FileInfo};
}

TZVBaseDataItem* TZVDataItem::GetDataByMediaIndex(int mediaIndex, bool create) {
  const auto found = std::ranges::find(List, mediaIndex, &TZVBaseDataItem::MediaIndex);
  if (found != List.end()) return found->get();
  if (!create) return nullptr;
  if (List.size() >= kMostStreams) List.erase(List.begin());
  return List.emplace_back(MakeBuffer(*this, mediaIndex)).get();
}

TZVBaseDataItem* TZVDataItem::PrepareBaseDataItem(const TZVInfo& info) {
  TZVBaseDataItem* buffer = GetDataByMediaIndex(info.MediaIndex, true);
  buffer->Prepare(info);
  return buffer;
}

TZVBaseDataItem* TZVDataItem::AddDataStream(const TMemoryStream& data, int sourceSize,
                                            const TZVInfo& info) {
  return AddDataBuffer(BytesOf(data, sourceSize), info);
}

TZVBaseDataItem* TZVDataItem::AddDataBuffer(TByteView bytes, const TZVInfo& info) {
  TZVBaseDataItem* buffer = PrepareBaseDataItem(info);
  if (!bytes.empty()) buffer->Append(bytes);
  return buffer;
}

void TZVDataList::DeleteIndex(int index) {
  CheckIndex(index, FItems.size());
  FItems.erase(FItems.begin() + index);
}

void TZVDataList::Clear() {
  const TLockGuard lock(*this);
  FItems.clear();
}

void TZVDataList::ClearKey(int key) {
  const TLockGuard lock(*this);
  if (const auto found = Find(key); found != FItems.end()) (*found)->Clear();
}

void TZVDataList::DeleteKey(int key) {
  const TLockGuard lock(*this);
  if (const auto found = Find(key); found != FItems.end()) FItems.erase(found);
}

void TZVDataList::ClearData(const TZVHeaderPack& headerPack, int key) {
  const TLockGuard lock(*this);
  if (TZVDataItem* item = GetGUID(headerPack, key)) item->Clear();
}

void TZVDataList::DeleteGUID(const TZVHeaderPack& headerPack, int key) {
  const TLockGuard lock(*this);
  if (const auto found = Find(key, &headerPack); found != FItems.end()) FItems.erase(found);
}

TZVDataItem* TZVDataList::GetGUID(const TZVHeaderPack& headerPack, int key) {
  const TLockGuard lock(*this);
  const auto found = Find(key, &headerPack);
  return found == FItems.end() ? nullptr : found->get();
}

TZVBaseDataItem* TZVDataList::GetItemByGUID(const TZVHeaderPack& headerPack, int key,
                                            int mediaIndex) {
  const TLockGuard lock(*this);
  TZVDataItem* item = GetGUID(headerPack, key);
  return item ? item->GetDataByMediaIndex(mediaIndex, true) : nullptr;
}

TZVBaseDataItem* TZVDataList::AddGUID(const TZVHeaderPack& headerPack, const TMemoryStream& data,
                                      int sourceSize, int key, const TZVInfo& info) {
  return AddGUID2(headerPack, BytesOf(data, sourceSize), key, info);
}

TZVBaseDataItem* TZVDataList::AddGUID2(const TZVHeaderPack& headerPack, TByteView bytes, int key,
                                       const TZVInfo& info) {
  if (!bytes.data()) return nullptr;
  const TLockGuard lock(*this);
  return AddTo(*FItems.emplace_back(std::make_unique<TZVDataItem>(key, headerPack)), bytes, info);
}

TZVBaseDataItem* TZVDataList::AddDataGUID(const TZVHeaderPack& headerPack,
                                          const TMemoryStream& data, int sourceSize, int key,
                                          const TZVInfo& info) {
  return AddBufGUID(headerPack, BytesOf(data, sourceSize), key, info);
}

TZVBaseDataItem* TZVDataList::AddBufGUID(const TZVHeaderPack& headerPack, TByteView bytes, int key,
                                         const TZVInfo& info) {
  if (bytes.empty()) return nullptr;
  const TLockGuard lock(*this);
  TZVDataItem* item = GetGUID(headerPack, key);
  return item ? AddTo(*item, bytes, info) : AddGUID2(headerPack, bytes, key, info);
}

TZVBaseDataItem* TZVDataList::AddDataGUIDByItem(const TZVHeaderPack& headerPack, int key,
                                                const TZVBaseDataItem& source) {
  return AddDataGUID(headerPack, source.Data, 0, key, source.Info());
}

TZVDataList::TItems::iterator TZVDataList::Find(int key, const TZVHeaderPack* headerPack) {
  return std::ranges::find_if(FItems,
                              [&](const auto& item) { return Matches(*item, key, headerPack); });
}

TZVBaseDataItem* TZVDataList::AddTo(TZVDataItem& item, TByteView bytes, const TZVInfo& info) {
  const bool isNewStream = !item.GetDataByMediaIndex(info.MediaIndex, false);
  TZVBaseDataItem* buffer = bytes.empty() ? nullptr : item.AddDataBuffer(bytes, info);
  if (isNewStream) DropOldestStreams(item);
  return buffer;
}

void TZVDataList::DropOldestStreams(const TZVDataItem& kept) {
  const auto streamsOf = [](const auto& item) { return std::max<size_t>(item->List.size(), 1); };
  size_t streams = 0;
  for (const auto& item : FItems) streams += streamsOf(item);
  while (streams > kMostStreams) {
    const auto oldest = FItems.begin() + (FItems.front().get() == &kept);
    streams -= streamsOf(*oldest);
    FItems.erase(oldest);
  }
}

}  // namespace vidpack
