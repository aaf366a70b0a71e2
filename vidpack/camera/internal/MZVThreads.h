// The frame pipeline that a camera owns for its whole life:
//
//   reader -> TZVGetData -> TZVDecodeImage -> TZVDrawImage -> OnGetImage, views, senders, recorders
//              collects       decodes           hands out
//
// Each stage keeps only the newest picture, so a slow consumer never builds a backlog. Engines and
// devices bring finished frames, and enter at the last stage.
#pragma once

#include <vidpack/camera/internal/MZVCameraWorkerHost.h>
#include <vidpack/camera/internal/MZVJpegScanner.h>
#include <vidpack/camera/internal/MZVStageInput.h>
#include <vidpack/foundation/MZVBaseThread.h>
#include <vidpack/imaging/MZVImg.h>

#include <deque>

namespace vidpack {

class TZVCamera;

// The settings of all three stages are the camera's own, read as each frame passes.
class TZVDrawImage : public TZVBaseThread {
 public:
  explicit TZVDrawImage(TZVCamera& camera);
  ~TZVDrawImage() override { StopAndWait(); }

  // Any thread: queues a frame for this stage's thread; with `epoch`, unless that is past.
  void AddToBuffer(const TZVMBitmap& frame, std::optional<TEpoch> epoch = {});
  // Hands a frame out on the calling thread.
  void OutputImageProtected(const TZVMBitmap& frame);
  // A device thread that hands over a batch of frames with a latency set holds the queue from the
  // first to the last, so that this stage's thread takes them together. The stage remembers that
  // it is held, since the latency may change before the batch ends.
  void HoldQueue();
  void ReleaseQueue();
  bool IsQueueHeld() const { return FQueueHeld; }

  // Drops the queue, and waits for a hand-out in progress.
  void Clear(TEpoch epoch);
  bool IsIdle();
  void Abort() override;

  // The last frame that entered, not turned, and its stamp.
  TZVMBitmap LastFrame();
  int FrameIndex();
  int64_t LastFrameTickCount();

  // Switching on makes the file anew, unless one is open; that may throw EStreamError.
  void SetFileInfo(const std::string& fileName, bool toFile);

  // Guards the queue and the last frame. Never held during a hand-out.
  TZVCriticalSection Section;

 private:
  struct TQueuedFrame {
    TZVMBitmap Image;
    int64_t DiffTime;
  };

  void Execute() override;
  void DisplayFrames(std::deque<TQueuedFrame>& frames, TEpoch epoch);
  // A hand-out holds the camera's display lock.
  void OutputImage(const TZVMBitmap& source, int64_t diffTime) VIDPACK_REQUIRES(FDisplayLock);
  void HandOut(const TZVMBitmap& source, int64_t diffTime) VIDPACK_REQUIRES(FDisplayLock);
  void DetectMotion() VIDPACK_REQUIRES(FDisplayLock);
  void SaveImageToFile() VIDPACK_REQUIRES(FDisplayLock);
  void Pace(int64_t diffTime) VIDPACK_REQUIRES(FDisplayLock);
  void DoOutputImage() VIDPACK_REQUIRES(FDisplayLock);
  int64_t GetDiffTime() VIDPACK_REQUIRES(Section);

  TZVCamera& FCamera;
  // The camera's: its consumers are called under it.
  TZVCriticalSection& FDisplayLock;

  std::deque<TQueuedFrame> FQueue VIDPACK_GUARDED_BY(Section);
  TZVMBitmap FLastFrame VIDPACK_GUARDED_BY(Section);
  int64_t FLastTickCount VIDPACK_GUARDED_BY(Section) = 0;
  bool FIsBusy VIDPACK_GUARDED_BY(Section) = false;
  std::atomic<TEpoch> FEpoch = 0;
  std::atomic<bool> FQueueHeld = false;

  TZVMBitmap FFrame VIDPACK_GUARDED_BY(FDisplayLock);
  TZVMBitmap FSmoothed VIDPACK_GUARDED_BY(FDisplayLock);
  int64_t FLastTickDraw VIDPACK_GUARDED_BY(FDisplayLock);
  // Cuts a hand-out's pause short.
  TWaitEvent FEndPause;

  TMutex FFileMutex;
  std::optional<TFileStream> FFile VIDPACK_GUARDED_BY(FFileMutex);
};

class TZVDecodeImage : public TZVBaseThread {
 public:
  explicit TZVDecodeImage(ICameraWorkerHost& host)
      : Paint(host.Camera()), FHost(host), FCamera(host.Camera()) {}
  ~TZVDecodeImage() override { StopAndWait(); }

  void CopyFrom(TStageData& data);
  void Clear(TEpoch epoch);
  void Abort() override;

  TZVDrawImage Paint;
  TStageInput Input;

  // Every picture is decoded and handed out, not only the newest.
  std::atomic<bool> FileMode = false;
  // OnStartVideoStream has been raised for this stream.
  std::atomic<bool> IsStartVideo = false;
  // A damaged picture has come; whoever counts those clears it.
  std::atomic<bool> IsImgError = false;
  // The whole pictures that were decoded, or would have been had anyone been watching.
  std::atomic<int64_t> DecodedCount = 0;

 private:
  void Execute() override;
  void DecodeStream(TStageData& data);
  void DecodeBitmap(const TStageData& data);
  void LoadJPEGStream(TByteView jpeg);
  void Pace();
  void QueueFrame();
  bool IsCancelled() const { return Terminated() || FScannedEpoch != FEpoch; }

  ICameraWorkerHost& FHost;
  TZVCamera& FCamera;
  std::atomic<TEpoch> FEpoch = 0;
  TWaitEvent FEndPause;

  // This thread's own.
  TEpoch FScannedEpoch = 0;
  TJpegScanner FScanner;
  TZVImageWrapper FCoder;
  int64_t FLastPacing = 0;
  TStreamPixelLimit FPixelLimit;  // of this epoch
};

// The pipeline as a whole. Producers may be on any thread; Run and Clear are the main thread's.
class TZVGetData : public TZVBaseThread {
 public:
  explicit TZVGetData(ICameraWorkerHost& host) : Decode(host) {}
  ~TZVGetData() override { StopAndWait(); }

  // Starts the three threads, once.
  void Run();

  void CopyFromBuffer(TByteView bytes) { Put(bytes, std::nullopt); }
  // Rows from the top, each padded to four bytes.
  void CopyFromBitmap(TByteView bytes, int bitsPerPixel, int width, int height) {
    Put(bytes, TRawFormat{bitsPerPixel, width, height});
  }

  // No frame that entered before this call is handed out after it.
  void Clear();

  // More than 512 KiB wait at a stage; a producer that can, should wait.
  bool IsBacklogged() const;
  // All that entered has been handed out.
  bool IsIdle();

  TZVDecodeImage Decode;

 private:
  void Execute() override;
  void Put(TByteView bytes, std::optional<TRawFormat> raw);

  TStageInput FInput;
  TEpoch FEpoch = 0;
};

}  // namespace vidpack
