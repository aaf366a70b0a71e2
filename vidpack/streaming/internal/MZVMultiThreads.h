// The threads behind a receiver's connections. Sound has one of its own, so that no picture delays
// it; the decode thread turns bytes into frames, user data and files; the draw thread hands the
// frames out when they are due.
#pragma once

#include <vidpack/foundation/MZVBaseThread.h>
#include <vidpack/foundation/MZVTypesThreads.h>
#include <vidpack/streaming/MZVReceiver.h>
#include <vidpack/streaming/internal/MZVFileProgress.h>
#include <vidpack/streaming/internal/MZVImageCoders.h>
#include <vidpack/streaming/internal/MZVPacketParser.h>

#include <map>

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

// Gathers the bytes of each stream until they make whole frames or blocks.
class TZVStreamStage : public TZVBaseThread {
 public:
  // Any thread.
  void CopyFrom(const TZVHeaderPack& pack, const TZVPacket& packet, TZVBacklog::THold hold);

 protected:
  // Calls Consume for every stream that has new bytes.
  void ConsumeStreams();
  // Leaves in `bytes` what it cannot use yet; `seen` is how much it left the last time.
  virtual void Consume(const TZVHeaderPack& pack, TZVBaseDataItem& stream, TByteView& bytes,
                       size_t seen) = 0;
  // The stream is about to be forgotten.
  virtual void Dropping(const TZVBaseDataItem& /*stream*/) {}
  void DropAllStreams();

 private:
  void ConsumeStream(const TZVDataItem& sender, TZVBaseDataItem& arrived);
  void DropOldestSender();

  TZVDataList FInput;
  std::vector<TZVBacklog::THold> FHolds;  // under the lock of FInput
  TZVDataList FStreams;
};

class TZVMultiGetData final : public TZVStreamStage {
 public:
  explicit TZVMultiGetData(TCustomZVReceiver& owner) : FOwner(owner) {}
  ~TZVMultiGetData() override { StopAndWait(); }

 private:
  void Execute() override;
  void Consume(const TZVHeaderPack& pack, TZVBaseDataItem& stream, TByteView& bytes,
               size_t seen) override;
  void Dropping(const TZVBaseDataItem& stream) override;

  TCustomZVReceiver& FOwner;
};

class TZVMultiDrawImage final : public TZVBaseThread {
 public:
  explicit TZVMultiDrawImage(TZVCamReceiver& owner) : FOwner(owner) {}
  ~TZVMultiDrawImage() override { StopAndWait(); }

  // Any thread.
  void Draw(const TZVHeaderPack& pack, const TZVMBitmap& image, const TZVFrameTimes& times,
            uint16_t videoIndex);

 private:
  using TStream = std::pair<TGUID, uint16_t>;

  void Execute() override;
  // `waitMs` gets the time until the next one is due.
  std::vector<TZVImageItem> TakeDueFrames(int64_t& waitMs);
  void HandOut(TZVImageItem& frame);
  TZVMBitmap Smoothed(const TZVImageItem& frame);

  TZVCamReceiver& FOwner;
  TZVImageList FImages;
  std::map<TStream, TZVMBitmap> FSmooth;
};

class TZVMultiDecode final : public TZVStreamStage {
 public:
  TZVMultiDecode(TZVCamReceiver& owner, TZVSessionKey key, TZVMultiDrawImage& paint)
      : FOwner(owner), FKey(key), FPaint(paint) {}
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
  void DecodeFullFrames(const TZVHeaderPack& pack, const TZVVideoDataItem& stream, TByteView& bytes,
                        size_t seen);
  bool ApplyChangeFrame(TZVVideoDataItem& stream, const TZVChangeFrame& frame);
  TZVMBitmap DecodeImage(uint8_t imageType, TByteView image);
  void Show(const TZVHeaderPack& pack, const TZVMBitmap& image, const TZVFrameTimes& times,
            uint16_t videoIndex);
  bool IsWatched() const;

  TZVCamReceiver& FOwner;
  const TZVSessionKey FKey;
  TZVMultiDrawImage& FPaint;
  TZVImageCoders FCoders;
  TGuarded<std::vector<TQueued>> FQueue;
  TZVFileProgress FFiles;
};

}  // namespace vidpack
