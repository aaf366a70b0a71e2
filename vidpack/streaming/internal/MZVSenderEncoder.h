// Turns a stream's frames into payloads. For the change encodings it keeps the picture that the
// receivers have, and sends only what differs from it.
#pragma once

#include <vidpack/streaming/internal/MZVImageCoders.h>
#include <vidpack/streaming/internal/MZVSenderThread.h>

namespace vidpack {

// One frame's way through the encoder.
struct TZVEncodeJob {
  TZVMBitmap Frame;
  TZVEncoderSettings Settings;
  TZVFrameTimes Times;
  // May change a coded picture before it is sent.
  std::function<void(TBytes& image, uint8_t imageType)> Rewrite;
  std::function<TZVHandOver(TBytes payload, TZVEncodingType encoding)> Send;
};

// One stream. Any thread.
class TZVImageInfo {
 public:
  // Leaves in job.Frame the picture as it was coded, blurred when the settings say so.
  void Encode(TZVEncodeJob& job);
  void SetNeedSendFullFrame() { FIsNeedSendFullFrame = true; }

 private:
  struct TCoded {
    uint8_t ImageType = 0;
    TBytes Image;
  };

  TCoded Code(const TZVEncodeJob& job, const TZVMBitmap& picture) VIDPACK_REQUIRES(FMutex);
  void SendFullFrame(const TZVEncodeJob& job) VIDPACK_REQUIRES(FMutex);
  void SendChanges(const TZVEncodeJob& job) VIDPACK_REQUIRES(FMutex);
  bool IsSendFullImage(const TZVEncoderSettings& settings) VIDPACK_REQUIRES(FMutex);
  void SendKeyFrame(const TZVEncodeJob& job) VIDPACK_REQUIRES(FMutex);
  std::optional<TBytes> BreakImage(const TZVEncodeJob& job) VIDPACK_REQUIRES(FMutex);
  bool Send(const TZVEncodeJob& job, TBytes payload) VIDPACK_REQUIRES(FMutex);
  void IncCounter(const TZVEncoderSettings& settings) VIDPACK_REQUIRES(FMutex);

  std::atomic<bool> FIsNeedSendFullFrame = true;
  TMutex FMutex;
  TZVImageCoders FCoders VIDPACK_GUARDED_BY(FMutex);
  TZVMotionDetector FMotionDetector VIDPACK_GUARDED_BY(FMutex);
  TZVMBitmap FOldSendBt VIDPACK_GUARDED_BY(FMutex);  // what changes are looked for against
  // What a receiver has rebuilt; kept up only for difference images.
  TZVMBitmap FRealSendBt VIDPACK_GUARDED_BY(FMutex);
  uint8_t FNumFrame VIDPACK_GUARDED_BY(FMutex) = 0;
  size_t FKeyFrameSize VIDPACK_GUARDED_BY(FMutex) = 0;
  uint32_t FFullFrameCounter VIDPACK_GUARDED_BY(FMutex) = 0;
  uint16_t FFrameDifferenceCounter VIDPACK_GUARDED_BY(FMutex) = 0;
  int64_t FLastTime VIDPACK_GUARDED_BY(FMutex) = 0;
};

// A sender's streams, by its GUID and the media index. Any thread.
class TZVImageInfoList {
 public:
  std::shared_ptr<TZVImageInfo> GetImageInfo(const TGUID& guid, uint16_t mediaIndex);
  // For every stream without a GUID.
  void SetNeedSendFullFrame(const std::optional<TGUID>& guid = {});

 private:
  struct TEntry {
    TGUID GUID;
    std::shared_ptr<TZVImageInfo> Info;
  };

  TGuarded<std::map<uint16_t, TEntry>> FEntries;
};

// For each media index, the newest frame that came while its send thread was writing: it is coded
// only when the thread can take it, so that no frame is coded only to be replaced. Any thread.
class TZVWaitingFrames {
 public:
  struct TFrame {
    TZVMBitmap Picture;
    TZVFrameTimes Times;
  };
  struct TSlot {
    TMutex Mutex;  // held while a frame of the stream is offered, or coded on its source's thread
    std::optional<TFrame> Frame VIDPACK_GUARDED_BY(Mutex);
    // While the send thread codes the frame that waited, a newer one waits in its place: coded
    // now, it would replace that one before the thread took it.
    bool IsSendThreadCoding VIDPACK_GUARDED_BY(Mutex) = false;
  };

  // Stays valid as long as the list.
  TSlot& For(uint16_t mediaIndex) {
    const TLockGuard lock(FMutex);
    return FSlots[mediaIndex];
  }

  void Clear() {
    const TLockGuard lock(FMutex);
    for (auto& [index, slot] : FSlots) {
      const TLockGuard slotLock(slot.Mutex);
      slot.Frame.reset();
    }
  }

 private:
  TMutex FMutex;
  std::map<uint16_t, TSlot> FSlots VIDPACK_GUARDED_BY(FMutex);
};

// The frame in the largest size of its shape that fits the resolution; a frame of a lower class
// stays as it is.
TZVMBitmap ScaleToResolution(const TZVMBitmap& frame, TZVVideoResolution resolution);

}  // namespace vidpack
