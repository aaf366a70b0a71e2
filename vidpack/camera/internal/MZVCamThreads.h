// The threads with which a camera reads a network stream or an MJPEG file. The camera makes one
// for each play and owns it until its end, which it is told of on the main thread.
#pragma once

#include <vidpack/camera/internal/MZVCameraWorkerHost.h>
#include <vidpack/foundation/MZVBaseThread.h>
#include <vidpack/foundation/MZVBitmap.h>
#include <vidpack/foundation/MZVPixelBuffer.h>
#include <vidpack/foundation/MZVProxyProperty.h>
#include <vidpack/netclient/MZVInet.h>

#include <optional>

namespace vidpack {

class TZVCamera;
class TZVGetData;
class TZVMFFMPEG;

class TZVCamReader : public TZVBaseThread {
 public:
  // An abort is a good end. A stream has no other, since it is opened again when it closes.
  bool Result() const { return Terminated() || FHasSucceeded; }

 protected:
  TZVCamReader(ICameraWorkerHost& host, TZVGetData& pipeline)
      : FHost(host), FCamera(host.Camera()), FPipeline(pipeline) {}

  // Raises events on the main thread and waits for that; after an abort it does nothing.
  void RaiseOnMainThread(const std::function<void()>& raise);

  ICameraWorkerHost& FHost;
  TZVCamera& FCamera;
  TZVGetData& FPipeline;
  std::atomic<bool> FHasSucceeded = false;
};

// Plays an address through FFmpeg when it may, and otherwise with the derived class's own reading.
class TZVCamThreadWithFFMPEG : public TZVCamReader {
 public:
  ~TZVCamThreadWithFFMPEG() override;
  void Abort() override;

 protected:
  // Main thread: takes the camera's settings. A login in `address` goes before the camera's own.
  TZVCamThreadWithFFMPEG(ICameraWorkerHost& host, TZVGetData& pipeline, const std::string& address,
                         bool mayUseFFmpeg);

  virtual void Run() = 0;

  bool HasTriedFFmpeg() const { return FFFmpeg != nullptr; }
  // The logins that FFmpeg has asked for in this play; the own reading asks only for the rest.
  int FFmpegLogins() const { return FFFmpegLogins; }
  void Progress(int64_t bytesRead);

  const std::string FURL;  // without a login
  std::string FUserName;
  std::string FPassword;
  // The own reading has got in, or has reported the refusal.
  bool FIsLoginSettled = false;

 private:
  void Execute() final;
  void CreateFFmpegObject();
  void RunFFmpeg();
  bool NewFFmpegImage(const TZVMBitmap& frame);
  void ReportFFmpegBytes();

  std::unique_ptr<TZVMFFMPEG> FFFmpeg;
  std::atomic<int64_t> FFFmpegPictures = 0;
  std::atomic<int> FFFmpegLogins = 0;
  std::string FExpandedURL;
  const std::string FShownURL;                                         // for the debug-data hook
  int64_t FBytesReported = 0;                                          // of the current play
  std::optional<std::pair<TObject*, std::string>> FFFmpegLoginFailed;  // its sender and address
};

// Its own reading takes an MJPEG stream, or still pictures in turn.
class TZVCamHTTPGetThread : public TZVCamThreadWithFFMPEG {
 public:
  TZVCamHTTPGetThread(ICameraWorkerHost& host, TZVGetData& pipeline, const std::string& address);

 private:
  enum TNext { NextRequest, NextSession, Finish };

  void Run() override;
  TNext RunSession();
  TNext Request(PInet inet);
  bool LogIn(PInet inet, bool atProxy);
  TNext ReadReply(PInet inet);
  size_t ReadRestOfPicture(PInet inet, size_t count);
  bool ShowedPicture(int64_t decodedBefore);
  TNext Failed(TNext next, const std::string& how);
  void Pace();
  bool IsTooDamaged();

  const bool FCycleVideoImages;
  std::string FHostName;
  std::string FPath;
  uint16_t FPort = 0;
  TZVProxySettings FProxy;
  std::optional<TPooledBytes> FBlock;  // for as long as the thread runs
  int FLoginsLeft = 0;
  int FFailures = 0;
  int FDamageCount = 0;
  std::optional<int64_t> FLastDamage;
  std::optional<int64_t> FLastPacing;
};

// Its own reading only keeps a session with the camera; frames come through FFmpeg alone.
class TZVCamRTSPGetThread : public TZVCamThreadWithFFMPEG {
 public:
  TZVCamRTSPGetThread(ICameraWorkerHost& host, TZVGetData& pipeline, const std::string& address)
      : TZVCamThreadWithFFMPEG(host, pipeline, address, true) {}

  // Only a channel with a client port is set up; the camera leaves all four at 0.
  int VideoClientPort = 0;
  int AudioClientPort = 0;
  int VideoChannel = 0;
  int AudioChannel = 0;

 private:
  void Run() override;
  void SetUpChannels(PInet inet) const;
  void PlayChannels(PInet inet);
};

// Feeds a file of JPEG pictures to the pipeline, and ends when the last has been handed out.
class TZVMJPEGMedia : public TZVCamReader {
 public:
  TZVMJPEGMedia(ICameraWorkerHost& host, TZVGetData& pipeline, std::string fileName)
      : TZVCamReader(host, pipeline), FFileName(std::move(fileName)) {}

  void Abort() override;

 private:
  void Execute() override;
  void PlayFile(TStream& file);

  const std::string FFileName;
};

}  // namespace vidpack
