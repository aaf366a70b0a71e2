// The threads behind a receiver's connections. Sound has one of its own, so that no picture delays
// it; the decode thread turns bytes into frames, user data and files; the draw thread hands the
// frames out when they are due.
#pragma once

#include <vidpack/foundation/MZVBaseThread.h>
#include <vidpack/foundation/MZVTypesThreads.h>
#include <vidpack/streaming/MZVMediaServerItems.h>
#include <vidpack/streaming/internal/MZVCustomReceiverCore.h>
#include <vidpack/streaming/internal/MZVFileProgress.h>
#include <vidpack/streaming/internal/MZVImageCoders.h>
#include <vidpack/streaming/internal/MZVPacketParser.h>
#include <vidpack/streaming/internal/MZVReceiverCore.h>

#include <deque>
#include <list>
#include <map>
#include <optional>
#include <set>
#include <tuple>
#include <unordered_map>

namespace vidpack {

// Counts the bytes that were read and not yet dealt with, wherever they wait. Any thread.
class TZVBacklog {
 public:
  using THold = std::shared_ptr<const void>;

  // The bytes count for as long as a copy of the result lives, which may outlive this object.
  THold Hold(size_t size);
  bool IsFull() const { return *FSize > kLimit; }

 private:
  static constexpr size_t kLimit = 32 << 20;

  const std::shared_ptr<std::atomic<size_t>> FSize = std::make_shared<std::atomic<size_t>>(0);
};

// The senders' streams of a stage, the least recently fed first, found through a hash: a packet
// costs the same beside one stream or thousands.
class TZVStreamList {
 public:
  using TSenders = std::list<std::unique_ptr<TZVDataItem>>;

  // The item of the pack's sender and type, made when missing, and now the most recently fed.
  TZVDataItem& Touch(const TZVHeaderPack& pack, uint16_t key);
  // After the item gained or lost media indices.
  void Recount(const TZVDataItem& item, size_t before);
  void EraseFront();
  const TSenders& Senders() const { return FSenders; }
  bool IsEmpty() const { return FSenders.empty(); }
  // Each sender counts one at least.
  size_t StreamCount() const { return FStreamCount; }

 private:
  struct TKey {
    TGUID From;
    TGUID To;
    TGUID Group;
    uint16_t Type = 0;
    bool operator==(const TKey&) const = default;
  };
  struct TKeyHash {
    size_t operator()(const TKey& key) const;
  };
  static TKey KeyOf(const TZVHeaderPack& pack, uint16_t key);

  TSenders FSenders;
  std::unordered_map<TKey, TSenders::iterator, TKeyHash> FIndex;
  size_t FStreamCount = 0;
};

// Gathers the bytes of each stream until they make whole frames or blocks. What the streams hold of
// frames and blocks not yet whole is bounded in total; the least recently fed go first, and all go
// once nothing has been added to them for a while.
//
// A frame may come in many datagrams. The thread is woken for the one that may finish it, and for
// the rest only when it has nothing to wait for or a good deal has piled up; what came meanwhile
// waits in the input and is read with the bytes that finish it.
class TZVStreamStage : public TZVBaseThread {
 public:
  explicit TZVStreamStage(size_t mostPartialBytes) : FMostPartialBytes(mostPartialBytes) {}

  // Any thread.
  void CopyFrom(const TZVHeaderPack& pack, const TZVPacket& packet, TZVBacklog::THold hold);

  // The longest that unfinished bytes wait for the rest.
  static constexpr int64_t kPartialLifeMs = 5000;
  // Four of the largest frames, and four of the largest sound packets.
  static constexpr size_t kMostPartialVideoBytes = size_t{40} << 20;
  static constexpr size_t kMostPartialSoundBytes = size_t{4} << 20;

 protected:
  // Until new bytes come, or unfinished ones are due to go. False when the thread is to end.
  bool AwaitBytes();
  // Calls Consume for every stream that has new bytes.
  void ConsumeStreams();
  // Any thread. True when `bytes`, the newest of a stream, may end one of its frames or blocks, or
  // finish the marker that does. A wrong yes only costs a wake-up.
  virtual bool MayFinish(uint16_t key, const TZVInfo& info, TByteView bytes) const = 0;
  // Leaves in `bytes` what it cannot use yet; `seen` is how much it left the last time.
  virtual void Consume(const TZVHeaderPack& pack, TZVBaseDataItem& stream, TByteView& bytes,
                       size_t seen) = 0;
  // The stream is about to be forgotten.
  virtual void Dropping(const TZVBaseDataItem& /*stream*/) {}
  void DropAllStreams();

 private:
  // Packets of one stream in one format that came one after another, joined. A change of format
  // starts another, so that the bytes before it are read in their own.
  struct TArrival {
    TZVHeaderPack Pack;
    uint16_t Key;
    TZVInfo Info;
    TBytes Bytes;
    int64_t Time;  // of its newest bytes
  };

  // Unread bytes beyond this wake the thread, whatever they are.
  static constexpr size_t kMostUnreadBytes = size_t{1} << 20;
  // Input buffers kept for the next arrivals, so that a frame's datagrams do not grow a new one
  // each time; a few frames of datagrams fit.
  static constexpr size_t kSpareInputs = 2;
  static constexpr size_t kLargestSpareInput = size_t{256} << 10;

  void ConsumeArrival(TArrival& arrival);
  // Walks the streams only when some may be due to go.
  void DropPartialBytes();
  void DropOldestSender();
  // Counts again what the streams hold, which the running counts never tell as less.
  void CountHeldBytes();

  const size_t FMostPartialBytes;
  TMutex FInputMutex;
  std::vector<TArrival> FInput VIDPACK_GUARDED_BY(FInputMutex);
  // The index of each stream's last arrival in FInput.
  std::map<std::tuple<TGUID, uint16_t, uint16_t>, size_t> FLastArrivals
      VIDPACK_GUARDED_BY(FInputMutex);
  std::vector<TZVBacklog::THold> FHolds VIDPACK_GUARDED_BY(FInputMutex);
  size_t FUnreadBytes VIDPACK_GUARDED_BY(FInputMutex) = 0;
  std::vector<TBytes> FSpareInputs VIDPACK_GUARDED_BY(FInputMutex);
  // Set while the thread has nothing to wait for but new bytes.
  bool FWakesForAny VIDPACK_GUARDED_BY(FInputMutex) = false;
  // Only the stage's own thread uses these.
  TZVStreamList FStreams;
  int64_t FHeldBytes = 0;                // of all streams, frames not yet whole and pictures
  int64_t FPartialBytes = 0;             // of frames and blocks not yet whole
  std::optional<int64_t> FPartialDueAt;  // when the oldest unfinished bytes go
};

class TZVMultiGetData final : public TZVStreamStage {
 public:
  explicit TZVMultiGetData(TZVCustomReceiverCore& owner);
  ~TZVMultiGetData() override { StopAndWait(); }

 private:
  void Execute() override;
  void Consume(const TZVHeaderPack& pack, TZVBaseDataItem& stream, TByteView& bytes,
               size_t seen) override;
  bool MayFinish(uint16_t key, const TZVInfo& info, TByteView bytes) const override;
  void Dropping(const TZVBaseDataItem& stream) override;

  TZVCustomReceiverCore& FOwner;
};

// A frame in the draw thread's schedule. A whole frame waits as it was coded and is decoded only
// when it is shown; a change frame has been drawn onto its stream's picture already.
struct TZVWaitingFrame {
  TZVHeaderPack HeaderPack;
  uint16_t VideoIndex = 0;
  TZVFrameTimes Times;
  TZVMBitmap Image;
  uint8_t ImageType = 0;  // of Coded
  TBytes Coded;

  int64_t Size() const { return Image.GetSize() + std::ssize(Coded); }
};

class TZVMultiDrawImage final : public TZVBaseThread {
 public:
  explicit TZVMultiDrawImage(TZVReceiverCore& core) : FCore(core), FOwner(core.Receiver) {}
  ~TZVMultiDrawImage() override;

  // Any thread. A change frame, drawn already.
  void Draw(const TZVHeaderPack& pack, const TZVMBitmap& image, const TZVFrameTimes& times,
            uint16_t videoIndex);
  // Any thread. A whole frame, as it was coded.
  void DrawCoded(const TZVHeaderPack& pack, uint8_t imageType, TByteView coded,
                 const TZVFrameTimes& times, uint16_t videoIndex);
  // Any thread, with coders of its own. The host's OnDecodeVideo sees the bytes first; it is
  // never called on two threads at once.
  TZVMBitmap Decode(TZVImageCoders& coders, uint8_t imageType, TByteView image);

 private:
  using TStream = std::pair<TGUID, uint16_t>;

  void Schedule(TZVWaitingFrame frame);
  void DropOverBounds(const TStream& stream) VIDPACK_REQUIRES(FMutex);
  void Execute() override;
  // `waitMs` gets the time until the next one is due.
  std::vector<TZVWaitingFrame> TakeDueFrames(int64_t& waitMs);
  void HandOut(TZVWaitingFrame& frame);
  TZVMBitmap Smoothed(const TStream& stream, const TZVMBitmap& image);

  TZVReceiverCore& FCore;
  TZVCamReceiver& FOwner;
  TMutex FMutex;
  std::deque<TZVWaitingFrame> FFrames VIDPACK_GUARDED_BY(FMutex);  // the oldest first
  std::set<TGUID> FTimed VIDPACK_GUARDED_BY(FMutex);  // the senders whose timing it reported
  std::map<TStream, TZVMBitmap> FSmooth;
  TZVImageCoders FCoders;
  TMutex FDecodeHookMutex;  // the host's OnDecodeVideo runs under it
};

class TZVMultiDecode final : public TZVStreamStage {
 public:
  TZVMultiDecode(TZVReceiverCore& core, TZVSessionKey key, TZVMultiDrawImage& paint);
  ~TZVMultiDecode() override { StopAndWait(); }

  // Any thread: user data, or a portion of a file.
  void Queue(const TZVHeaderPack& pack, const TZVPacket& packet, TZVBacklog::THold hold);

 private:
  struct TQueued {
    uint16_t DataType;
    TZVHeaderPack Pack;
    TZVInfo Info;
    TMemoryStream Data;
    bool IsLast;
    TZVBacklog::THold Hold;
  };

  void Execute() override;
  void DecodeUser(TQueued item);
  void DecodeFile(TQueued& item);
  void PostFileNotice(const TZVFileEvent& event, const TQueued& item);

  void Consume(const TZVHeaderPack& pack, TZVBaseDataItem& stream, TByteView& bytes,
               size_t seen) override;
  bool MayFinish(uint16_t key, const TZVInfo& info, TByteView bytes) const override;
  void DecodeFullFrames(const TZVHeaderPack& pack, const TZVVideoDataItem& stream, TByteView& bytes,
                        size_t seen);
  bool ApplyChangeFrame(TZVVideoDataItem& stream, const TZVChangeFrame& frame);
  void Show(const TZVHeaderPack& pack, const TZVMBitmap& image, const TZVFrameTimes& times,
            uint16_t videoIndex);
  bool IsWatched() const;

  TZVReceiverCore& FCore;
  TZVCamReceiver& FOwner;
  const TZVSessionKey FKey;
  TZVMultiDrawImage& FPaint;
  TZVImageCoders FCoders;
  TGuarded<std::vector<TQueued>> FQueue;
  TZVFileProgress FFiles;
};

}  // namespace vidpack
