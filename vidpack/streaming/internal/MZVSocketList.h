// Receive buffers, one for each connection or for each sender on it, in which bytes wait until they
// make a packet. Peers choose the keys, so a list drops its oldest entry beyond kMostStreams.
#pragma once

#include <vidpack/platform/Export.h>

#include <vidpack/foundation/MZVSenderTiming.h>
#include <vidpack/platform/Guarded.h>
#include <vidpack/streaming/internal/MZVInputRoom.h>
#include <vidpack/streaming/internal/MZVPacketParser.h>

#include <algorithm>

namespace vidpack {

// One thread at a time.
class VIDPACK_INTERNAL TZVSocketItem {
 public:
  explicit TZVSocketItem(int64_t key = kNoSocket, const TGUID& guidFrom = {})
      : Key(key), GUIDFrom(guidFrom) {}

  const int64_t Key;
  const TGUID GUIDFrom;
  TMemoryStream RecvStream;  // what lies before its position has been used
  TZVPacketParser Parser;
  int64_t MinIndex = -1;  // the window of AddBlock
  int64_t MaxIndex = -1;

  // False, with nothing appended, when the process's input budget has no room for the bytes: the
  // connection is to be refused.
  [[nodiscard]] bool Append(TByteView bytes);
  void Skip(size_t count) { RecvStream.SetPosition(RecvStream.Position() + count); }
  // Good until the next call on this item. The call that finds no further packet gives back the
  // room that the packets before took.
  std::optional<TZVPacket> NextPacket();
  bool IsIdle() const { return Parser.IsBetweenPackets() && RecvStream.Remaining() == 0; }
  // The packets that it gave are done with: it keeps only the room that the bytes still to come
  // need.
  void GiveBackRoom() {
    Compact(0);
    Parser.GiveBackRoom();
  }
  void Clear();

  // Puts a block at its place in a window of at most 1000 indices, which wrap. One that lies far
  // from the newest starts a new window.
  void PlaceBlock(TByteView block, uint16_t index, int blockSize);

 private:
  // Drops the bytes before the position, and the room that they and `more` bytes do not need.
  bool Compact(size_t more);

  TZVInputRoom FRoom;  // of RecvStream
};

// Any thread; an item stays valid while it is held. Without a GUID, the first item with the key
// counts.
class VIDPACK_INTERNAL TZVKeyList {
 public:
  using TItem = std::shared_ptr<TZVSocketItem>;
  using TSender = std::optional<TGUID>;

  std::vector<TItem> Items() const { return FItems.Get(); }
  // nullptr when there is none.
  TItem Get(int64_t key, const TSender& guid = {}) const;
  // Makes the item when there is none.
  TItem Create(int64_t key, const TSender& guid = {});
  // Appends to that item; nullptr, and no new item, for no bytes. Also nullptr when the input
  // budget refuses them: the connection is to be refused.
  TItem AddData(int64_t key, TByteView bytes, const TSender& guid = {});
  TItem AddBlock(int64_t key, const TGUID& guid, TByteView bytes, uint16_t index, int blockSize);

  // Clearing empties items and leaves them in the list; no thread may be using them.
  void Clear();
  void ClearData(int64_t key, const TSender& guid = {});
  // Without a GUID, every item with the key.
  void Delete(int64_t key, const TSender& guid = {});

 private:
  TGuarded<std::vector<TItem>> FItems;
};

// The keys are socket numbers. The list never closes one.
using TZVSocketList = TZVKeyList;

}  // namespace vidpack
