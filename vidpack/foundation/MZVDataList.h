// Received bytes wait here for the thread that decodes them: a list of senders and data types, each
// with one buffer for each media index.
#pragma once

#include <vidpack/foundation/MZVBitmap.h>
#include <vidpack/foundation/MZVType.h>
#include <vidpack/platform/Export.h>
#include <vidpack/platform/ThreadSafety.h>

#include <mutex>
#include <optional>

namespace vidpack {

class TZVDataItem;

// The bytes of one media index. User data and commands need no more than this.
class VIDPACK_EXPORT TZVBaseDataItem : public TObject {
 public:
  TZVBaseDataItem(TZVDataItem& owner, int mediaIndex) : Owner(owner), MediaIndex(mediaIndex) {}

  TZVDataItem& Owner;
  const int MediaIndex;
  TMemoryStream Data;
  int64_t FedTime = 0;  // the local clock, for the reader's own use

  virtual void Clear() { Data.Clear(); }
  bool IsEqual(int mediaIndex) const { return MediaIndex == mediaIndex; }

  // What describes the bytes.
  virtual TZVInfo Info() const { return {.MediaIndex = static_cast<uint16_t>(MediaIndex)}; }
  // Gets ready for bytes described by `info`; those held in another format are dropped.
  virtual void Prepare(const TZVInfo& /*info*/) {}
  virtual void Append(TByteView bytes) { Data.Append(bytes); }
};

class VIDPACK_EXPORT TZVVideoDataItem : public TZVBaseDataItem {
 public:
  using TZVBaseDataItem::TZVBaseDataItem;

  TZVVideoInfo VideoInfo;
  std::optional<TZVMBitmap> LastImg;  // what change frames are drawn on
  uint16_t ChangedImg = 0;
  uint8_t NumFrame = 0;
  bool IsFirstChangedImg = false;

  TZVMBitmap& GetLastImg() { return LastImg ? *LastImg : LastImg.emplace(); }

  void Clear() override;
  bool IsEqual(const TZVVideoInfo& info) const { return VideoInfo == info; }
  TZVInfo Info() const override;
  void Prepare(const TZVInfo& info) override;
  // Keeps the newest 8 MiB, or the new bytes alone when they are more.
  void Append(TByteView bytes) override;
};

class VIDPACK_EXPORT TZVAudioDataItem : public TZVBaseDataItem {
 public:
  using TZVBaseDataItem::TZVBaseDataItem;

  static constexpr TZVAudioInfo kFirstFormat = {8000, zvbps8, 1};
  TZVAudioInfo AudioInfo = kFirstFormat;

  void Clear() override;
  bool IsEqual(const TZVAudioInfo& info) const { return AudioInfo == info; }
  TZVInfo Info() const override;
  void Prepare(const TZVInfo& info) override;
};

class VIDPACK_EXPORT TZVFileDataItem : public TZVBaseDataItem {
 public:
  using TZVBaseDataItem::TZVBaseDataItem;

  TZVFileInfo FileInfo;

  void Clear() override;
  bool IsEqual(const TZVFileInfo& info) const { return FileInfo.FileGUID == info.FileGUID; }
  TZVInfo Info() const override;
};

// One sender and one data type.
class VIDPACK_EXPORT TZVDataItem {
 public:
  // The key is the data-type flag.
  TZVDataItem(int key, const TZVHeaderPack& headerPack)
      : Key(key), TypeData(static_cast<uint8_t>(key)), HeaderPack(headerPack) {}
  TZVDataItem(const TZVDataItem&) = delete;
  TZVDataItem& operator=(const TZVDataItem&) = delete;

  const int Key;
  const uint8_t TypeData;
  const TZVHeaderPack HeaderPack;  // of the first block
  std::vector<std::unique_ptr<TZVBaseDataItem>> List;

  void Clear() { List.clear(); }
  TZVBaseDataItem* GetDataByMediaIndex(int mediaIndex, bool create);

  // Each gives the buffer of the block's media index. A `sourceSize` of 0 takes the whole stream,
  // any other at most that many bytes from its position.
  TZVBaseDataItem* PrepareBaseDataItem(const TZVInfo& info);
  TZVBaseDataItem* AddDataStream(const TMemoryStream& data, int sourceSize, const TZVInfo& info);
  TZVBaseDataItem* AddDataBuffer(TByteView bytes, const TZVInfo& info);
};

// An item is found by GUIDFrom and key, where key 0 matches any. User data, files and commands are
// also kept apart by GUIDTo and GUIDGroup, since their events name the addressee.
//
// Any thread. Hold the lock for as long as you use an item; it is recursive. The list is its own
// lock: TLockGuard lock(list).
class VIDPACK_CAPABILITY("mutex") VIDPACK_EXPORT TZVDataList {
 public:
  using TItems = std::vector<std::unique_ptr<TZVDataItem>>;

  void LockList() VIDPACK_ACQUIRE() { FMutex.lock(); }
  void UnlockList() VIDPACK_RELEASE() { FMutex.unlock(); }
  // For TLockGuard.
  void lock() VIDPACK_ACQUIRE() { LockList(); }
  void unlock() VIDPACK_RELEASE() { UnlockList(); }

  // In the order of creation.
  TItems& List() VIDPACK_REQUIRES(this) { return FItems; }
  void DeleteIndex(int index) VIDPACK_REQUIRES(this);

  void Clear();
  // Each acts on the first item that matches; clearing leaves it in the list.
  void ClearKey(int key);
  void DeleteKey(int key);
  void ClearData(const TZVHeaderPack& headerPack, int key);
  void DeleteGUID(const TZVHeaderPack& headerPack, int key);
  TZVDataItem* GetGUID(const TZVHeaderPack& headerPack, int key);
  // Makes the media index's buffer when the item lacks it; null without an item.
  TZVBaseDataItem* GetItemByGUID(const TZVHeaderPack& headerPack, int key, int mediaIndex);

  // Each gives the buffer that took the bytes; null when there were none. These two always append
  // a new item...
  TZVBaseDataItem* AddGUID(const TZVHeaderPack& headerPack, const TMemoryStream& data,
                           int sourceSize, int key, const TZVInfo& info);
  TZVBaseDataItem* AddGUID2(const TZVHeaderPack& headerPack, TByteView bytes, int key,
                            const TZVInfo& info);
  // ...and these only when none matches.
  TZVBaseDataItem* AddDataGUID(const TZVHeaderPack& headerPack, const TMemoryStream& data,
                               int sourceSize, int key, const TZVInfo& info);
  TZVBaseDataItem* AddBufGUID(const TZVHeaderPack& headerPack, TByteView bytes, int key,
                              const TZVInfo& info);
  TZVBaseDataItem* AddDataGUIDByItem(const TZVHeaderPack& headerPack, int key,
                                     const TZVBaseDataItem& source);

 private:
  TItems::iterator Find(int key, const TZVHeaderPack* headerPack = nullptr) VIDPACK_REQUIRES(this);
  TZVBaseDataItem* AddTo(TZVDataItem& item, TByteView bytes, const TZVInfo& info)
      VIDPACK_REQUIRES(this);
  void DropOldestStreams(const TZVDataItem& kept) VIDPACK_REQUIRES(this);

  std::recursive_mutex FMutex;
  TItems FItems VIDPACK_GUARDED_BY(this);
};

}  // namespace vidpack
