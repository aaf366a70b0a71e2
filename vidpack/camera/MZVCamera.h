// The hub of the library: it plays an IP camera, a web camera, a file, the screen or frames that
// the host paints, and hands every frame to its views, senders and recorders. See docs/camera.md.
//
// Call it on the main thread. The plain settings may also be read on any other.
#pragma once

#include <vidpack/camera/MZVFFMpegProperty.h>
#include <vidpack/devices/MZVCustomWebCam.h>
#include <vidpack/foundation/MZVDeviceThread.h>
#include <vidpack/foundation/MZVLocalize.h>
#include <vidpack/foundation/MZVMediaSource.h>
#include <vidpack/imaging/MZVFuncImg.h>
#include <vidpack/imaging/MZVImg.h>
#include <vidpack/netclient/MZVInet.h>
#include <vidpack/platform/Screen.h>

namespace vidpack {

class TZVCamReader;
class TZVGetData;

class TZVCamera : public TZVVideoSource,
                  public IDeviceOwner,
                  public IGlobalMotionDetectorProperties {
 public:
  explicit TZVCamera(TComponent* owner = nullptr);
  ~TZVCamera() override;

  // --- Where the video comes from. A change of either of the first two stops what plays.

  TZVDeviceType DeviceType() const { return FDeviceType; }
  void SetDeviceType(TZVDeviceType value);
  TZVVideoFormat VideoFormat() const { return FVideoFormat; }
  void SetVideoFormat(TZVVideoFormat value);

  // A login in the address, percent-encoded, goes before UserName and UserPassword.
  std::string URL() const { return FURL.Get(); }
  void SetURL(std::string value) { FURL.Set(std::move(value)); }
  // What zvdtFile plays.
  std::string SourceFileName() const { return FSourceFileName.Get(); }
  void SetSourceFileName(const std::string& value);

  std::string CameraHost() const { return FCameraHost.Get(); }
  void SetCameraHost(std::string value) { FCameraHost.Set(std::move(value)); }
  // For addresses that name no port; 0 is the protocol's usual one.
  uint16_t CameraPort() const { return FCameraPort; }
  void SetCameraPort(uint16_t value) { FCameraPort = value; }
  uint16_t RTSPPort() const { return FRTSPPort; }
  void SetRTSPPort(uint16_t value) { FRTSPPort = value; }
  uint16_t CameraChannel() const { return FCameraChannel; }
  void SetCameraChannel(uint16_t value) { FCameraChannel = value; }
  // CameraHost and CameraPort, or else those of URL.
  std::string GetExtractCameraHost() const;
  uint16_t GetExtractCameraPort() const;

  // With this on, an HTTP source is a run of still pictures: URL followed by each entry in turn.
  bool CycleVideoImages() const { return FCycleVideoImages; }
  void SetCycleVideoImages(bool value) { FCycleVideoImages = value; }
  TStrings VideoImagesURLs() const { return FVideoImages.Get().URLs; }
  void SetVideoImagesURLs(TStrings value);
  // The entry that is fetched next.
  int VideoImageIndex() const { return FVideoImages.Get().Index; }
  void SetVideoImageIndex(int value);

  // --- Connecting

  std::string Agent() const { return FAgent.Get(); }
  void SetAgent(std::string value) { FAgent.Set(std::move(value)); }
  std::string UserName() const { return FUserName.Get(); }
  void SetUserName(std::string value) { FUserName.Set(std::move(value)); }
  std::string UserPassword() const { return FUserPassword.Get(); }
  void SetUserPassword(std::string value) { FUserPassword.Set(std::move(value)); }

  // Whether a refused login asks for another, through OnLogin or else a dialog in this language.
  bool LoginPrompt() const { return FLoginPrompt; }
  void SetLoginPrompt(bool value) { FLoginPrompt = value; }
  TZVMLanguage Language() const { return FLanguage; }
  void SetLanguage(TZVMLanguage value) { FLanguage = value; }
  // False on Cancel, and when the host has no QApplication.
  bool ShowLoginDialog(const std::string& realm, std::string& userName, std::string& password);
  void DoGetLogin(TObject* sender, const std::string& realm, std::string& userName,
                  std::string& password, bool& proceed);

  // The profiles for commands and parameters, for RTSP, and for MJPEG streams.
  TZVTimeOut SearchHTTPTimeOut() const { return FSearchHTTPTimeOut; }
  void SetSearchHTTPTimeOut(TZVTimeOut value) { FSearchHTTPTimeOut = value; }
  TZVTimeOut SearchRTSPTimeOut() const { return FSearchRTSPTimeOut; }
  void SetSearchRTSPTimeOut(TZVTimeOut value) { FSearchRTSPTimeOut = value; }
  TZVTimeOut MJPEGTimeOut() const { return FMJPEGTimeOut; }
  void SetMJPEGTimeOut(TZVTimeOut value) { FMJPEGTimeOut = value; }

  // A change counts from the next connection on.
  TZVProxyProperty& ProxyProperty() { return FProxyProperty; }
  void SetProxyProperty(const TZVProxyProperty& value) { FProxyProperty.Assign(value); }

  TZVFFMpegProperty& FFMpegProperty() { return FFFMpegProperty; }
  void SetFFMpegProperty(const TZVFFMpegProperty& value) { FFFMpegProperty.Assign(value); }
  // The first call loads the libraries.
  bool IsSupportedFFMPEG() const;

  // --- Playing

  // Does nothing while an earlier stream still runs; after Abort, call WaitForVideoStream first.
  void PlayVideoStream();
  // A file of JPEG pictures one after another, such as ToFile writes.
  void PlayVideoFile(const std::string& fileName);
  // Stops whatever the camera does, without waiting for the network.
  void Abort() override;
  void ResetAbort() { FAbort = false; }
  // Drops the frames that are on their way, and the views' pictures.
  void ClearVideo();

  bool IsVideoPlaying() const;
  bool IsStreamPlaying() const;
  bool IsFilePlaying() const;
  // Each returns when what plays now has ended and its event has been raised.
  void WaitForVideoStream();
  void WaitForVideoFile();
  void WaitForVideo();

  void SetFramePerSec(double value) override;

  // --- What happens to each frame, in this order

  TZVJpegIntegrity JpegIntegrity() const { return FJpegIntegrity; }
  void SetJpegIntegrity(TZVJpegIntegrity value) { FJpegIntegrity = value; }
  // Above 0, frames are handed out on a thread of the camera, and bursts of up to this many
  // milliseconds are spread out and not dropped. It delays nothing.
  uint16_t Latency() const { return FLatency; }
  void SetLatency(uint16_t value) { FLatency = value; }
  bool SmoothImage() const { return FSmoothImage; }
  void SetSmoothImage(bool value) { FSmoothImage = value; }
  TZVRotation Rotation() const { return FRotation; }
  void SetRotation(TZVRotation value) { FRotation = value; }

  // Motion is looked for while OnGetRegions has a handler.
  TZVGlobalMotionDetectorProperties& MotionDetectorProperties() {
    return FMotionDetectorProperties;
  }
  void SetMotionDetectorProperties(const TZVGlobalMotionDetectorProperties& value) {
    FMotionDetectorProperties.Assign(value);
  }
  TZVGlobalMotionDetectorProperties& GetMotionDetectorProperties() override {
    return FMotionDetectorProperties;
  }

  // Switching ToFile on makes Filename anew, or throws EStreamError, and records MJPEG into it.
  std::string Filename() const { return FFilename.Get(); }
  void SetFilename(std::string value) { FFilename.Set(std::move(value)); }
  bool ToFile() const { return FToFile; }
  void SetToFile(bool value);

  // --- The last frame, turned by Rotation; empty before the first. Any thread.

  std::unique_ptr<TZVImageWrapper> GetSnapShot();
  std::unique_ptr<TBitmap> GetCurrentImage();
  int FrameIndex() const override;
  int64_t LastFrameTickCount() const override;
  // The frames of the last second.
  double GetFPS();

  // --- The picture. docs/camera.md says which source takes which setting.

  TZVVideoResolution VideoResolution() const { return FVideoResolution; }
  void SetVideoResolution(TZVVideoResolution value);

  int GetColorControlProperty(TZVColorControlProperty control) const;
  void SetColorControlProperty(TZVColorControlProperty control, int value);
  int GetBrightness() const { return GetColorControlProperty(zvccpBrightness); }
  void SetBrightness(int value) { SetColorControlProperty(zvccpBrightness, value); }
  int GetContrast() const { return GetColorControlProperty(zvccpContrast); }
  void SetContrast(int value) { SetColorControlProperty(zvccpContrast, value); }
  int GetSaturation() const { return GetColorControlProperty(zvccpSaturation); }
  void SetSaturation(int value) { SetColorControlProperty(zvccpSaturation, value); }
  int GetHue() const { return GetColorControlProperty(zvccpHue); }
  void SetHue(int value) { SetColorControlProperty(zvccpHue, value); }
  int GetSharpness() const { return GetColorControlProperty(zvccpSharpness); }
  void SetSharpness(int value) { SetColorControlProperty(zvccpSharpness, value); }

  // False when the source names no range for the control.
  bool GetColorControlPropertyRange(TZVColorControlProperty control, int& minValue, int& maxValue,
                                    int& defValue, int& step);
  bool ResetColorControlProperty(TZVColorControlProperty control);
  bool ResetImageSetting();

  bool GetFlipHorizontally() const { return (FFlip & kFlipHorizontally) != 0; }
  void SetFlipHorizontally(bool value) {
    SetFlipHorizontallyFlipVertically(value, GetFlipVertically());
  }
  bool GetFlipVertically() const { return (FFlip & kFlipVertically) != 0; }
  void SetFlipVertically(bool value) {
    SetFlipHorizontallyFlipVertically(GetFlipHorizontally(), value);
  }
  bool SetFlipHorizontallyFlipVertically(bool horizontally, bool vertically);

  // --- The monitors of zvdtDesktop, or the cameras of zvdtWebCamera

  // -1 for any other source.
  int GetVideoDeviceCount() const;
  std::string GetVideoDeviceList(int index) const;
  void FillVideoDeviceList(TStrings& list) const;
  int GetVideoDeviceIndex() const;
  void SetVideoDeviceIndex(int value);
  void SetVideoDevice(int index);
  // Makes the device anew, so that it reads the list again.
  void UpdateVideoDeviceList();

  // --- The web camera of zvdtWebCamera: its capture modes and pan/tilt. Null, 0, -1 or false for
  // any other source.

  TZVCustomWebCam* WebCamDevice() const;
  // The web camera's stable name of a device; empty outside the list.
  std::string GetVideoDeviceIdList(int index) const;
  int GetCamVideoModeCount() const;
  int GetCamVideoModeIndex() const;
  bool GetCamCurrentVideoMode(TZVCamVideoMode& mode) const;
  bool GetCamVideoMode(int index, TZVCamVideoMode& mode) const;
  // Throws EListError for an index outside the modes; the video goes on.
  bool SetCamVideoMode(int index);
  // One step; the camera's views repeat it while a direction is held.
  bool Move(TZVCamMovementEx direction);
  bool CanMove(TZVCamMovementEx direction);

  // --- The desktop. Rectangle and window belong to the grabber: set DeviceType first.

  TZVDesktopMode DesktopMode() const { return FDesktopMode; }
  void SetDesktopMode(TZVDesktopMode value);
  // A value outside 1 to 10000 is ignored.
  int DesktopZoomPercent() const { return FDesktopZoomPercent; }
  void SetDesktopZoomPercent(int value);
  TRect GetDesktopRect() const;
  void SetDesktopRect(const TRect& rect);
  // 0 is the host's main window; all bits are set when there is no grabber.
  TWindowHandle GetDesktopWindowHandle() const;
  void SetDesktopWindowHandle(TWindowHandle handle);
  // What is captured now.
  TRect GetDesktopVideoRect() const;

  int GetDesktopVideoModeCount() const;
  int GetDesktopVideoModeIndex() const;
  bool GetDesktopVideoMode(int index, TZVDesktopVideoMode& mode) const;
  bool GetDesktopCurrentVideoMode(TZVDesktopVideoMode& mode) const;
  bool SetDesktopVideoMode(int index);

  // --- Commands. While they are locked none is sent, and OnSetProperty stays silent.

  void LockCommands() { ++FCommandLockCount; }
  void UnlockCommands() { --FCommandLockCount; }
  bool AreCommandsLocked() const { return FCommandLockCount != 0; }
  void EndApplyProperties(bool success);

  // --- Other components

  ICameraControl* CameraControl() const override { return FCameraControl; }
  void SetCameraControl(ICameraControl* value) override;

  // Told of each block of bytes that is read. It has one owner at a time.
  const TZVDataReadDebugEvent& DebugDataRead() const { return FDebugDataRead; }
  virtual void SetDebugDataRead(const TZVDataReadDebugEvent& value) { FDebugDataRead = value; }
  void DoPostMessage(int msg, uintptr_t wParam, intptr_t lParam);

  void Loaded() override;

  // --- Events on the main thread

  TNotifyEvent OnVideoStart;         // a start was asked for
  TNotifyEvent OnStartVideoStream;   // the first frame has come
  TZVCamDoneEvent OnEndVideoStream;  // 0 after Abort, 1 after a failure
  TNotifyEvent OnStartVideoFile;
  TZVCamDoneEvent OnEndVideoFile;
  TZVCamProgressEvent OnProgress;  // its sender is the reading thread
  TZVOnLoginEvent OnLogin;
  TZVCamDoneEvent OnSetProperty;
  // Never raised.
  TZVCamDownloadEvent OnDownload;
  TZVCamDoneEvent OnDownloaded;

  // --- Events on a worker thread. The first two come under the display lock, so they must not wait
  // for the main thread; what they draw on the frame is what the consumers get.

  TZVGetRegionsEvent OnGetRegions;
  TZVImageEvent OnGetImage;
  TZVImageEvent OnNewImage;  // zvdtUserData: paint the next frame
  TZVOnLoginFailedEvent OnLoginFailed;
  TZVGetMediaStreamIndexEvent OnGetVideoStreamIndex;

  // --- What engines and devices call; see IDeviceOwner

  TObject* AsSender() override { return this; }
  void CamDrawImage(const TZVMBitmap& frame) override;
  void BeforeCamDrawImageFromWebCam() override;
  void AfterCamDrawImageFromWebCam() override;
  void ReportDataRead(int64_t size, const std::string& text) override;
  void DoOnVideoStart() override;
  void DoOnStartVideoStream() override;
  void DoOnEndVideoStream(int status) override;
  void CallBeginVideoStream() override;
  void CallDoneVideoStream(int status) override;
  void CallClearLastFrame() override;

 protected:
  void StopThreads() override;
  void Notification(TComponent* component) override;

 private:
  friend class TZVCamHTTPGetThread;
  friend class TZVCamRTSPGetThread;
  friend class TZVCamThreadWithFFMPEG;
  friend class TZVDecodeImage;
  friend class TZVFFMpegProperty;

  static constexpr int kFlipVertically = 1;
  static constexpr int kFlipHorizontally = 2;

  struct TVideoImages {
    TStrings URLs;
    int Index = 0;
  };

  // For the camera's threads.
  TInetHandle OpenSession(TZVTimeOut timeOut, const TInterrupt* interrupt) const;
  void PostDataRead(int64_t size, const std::string& text);
  std::string NextVideoImage();
  bool HasFrameConsumers() const;
  void CountFrame();

  bool IsFFmpegUsable() const;
  void StartHTTPOrRTSP();
  void StartReader(std::unique_ptr<TZVCamReader> reader);
  void ThreadDoneVideo();
  void WaitForReader();
  void RestartVideoStream();
  void RaiseOnMainThread(const std::function<void()>& raise);

  void ChangeSource(TZVDeviceType deviceType, TZVVideoFormat videoFormat);
  void InitDevice(TZVDeviceType deviceType, TZVVideoFormat videoFormat);
  void CreateDevice();
  void CreateWebCam();
  void CreatePlayer();
  void DestroyDevice();
  void PlayDevice();
  IVideoDeviceChoice* DeviceChoice() const;
  // Null unless the device is one of that kind.
  template <class TKind>
  TKind* DeviceAs() const {
    return dynamic_cast<TKind*>(FDevice.get());
  }

  std::atomic<TZVDeviceType> FDeviceType = zvdtIPCamera;
  std::atomic<TZVVideoFormat> FVideoFormat = zvvfMJPEG;
  TGuarded<std::string> FURL;
  TGuarded<std::string> FSourceFileName;
  TGuarded<std::string> FCameraHost;
  std::atomic<uint16_t> FCameraPort = 0;
  std::atomic<uint16_t> FRTSPPort = 0;
  std::atomic<uint16_t> FCameraChannel = 1;
  std::atomic<bool> FCycleVideoImages = false;
  TGuarded<TVideoImages> FVideoImages;

  TGuarded<std::string> FAgent{"IP Camera"};
  TGuarded<std::string> FUserName;
  TGuarded<std::string> FUserPassword;
  std::atomic<bool> FLoginPrompt = false;
  std::atomic<TZVMLanguage> FLanguage = zvmlEnglish;
  std::atomic<TZVTimeOut> FSearchHTTPTimeOut = zvtMedium;
  std::atomic<TZVTimeOut> FSearchRTSPTimeOut = zvtMedium;
  std::atomic<TZVTimeOut> FMJPEGTimeOut = zvtMedium;
  TZVProxyProperty FProxyProperty{*this};
  TZVFFMpegProperty FFFMpegProperty{this};

  std::atomic<TZVJpegIntegrity> FJpegIntegrity = zvjiNone;
  std::atomic<uint16_t> FLatency = 0;
  std::atomic<bool> FSmoothImage = false;
  std::atomic<TZVRotation> FRotation = zvrNone;
  TZVGlobalMotionDetectorProperties FMotionDetectorProperties{this};
  TGuarded<std::string> FFilename;
  std::atomic<bool> FToFile = false;
  TGuarded<TZVFPS> FFPS;

  // What an IP camera was last known to have. The controls go by TZVColorControlProperty.
  std::atomic<TZVVideoResolution> FVideoResolution = zvDefault;
  std::array<std::atomic<int>, 5> FColorControls = {96, 4, 50, 50, 50};
  std::atomic<int> FFlip = 0;

  int FVideoDeviceIndex = -1;
  std::atomic<TZVDesktopMode> FDesktopMode = zvdmFull;
  std::atomic<int> FDesktopZoomPercent = 100;

  std::atomic<int> FCommandLockCount = 0;
  ICameraControl* FCameraControl = nullptr;
  TZVDataReadDebugEvent FDebugDataRead;

  std::unique_ptr<TZVGetData> FPipeline;
  std::atomic<bool> FWebCamHoldsQueue = false;
  TZVCamReader* FReader = nullptr;  // frees itself
  bool FReaderPlaysFile = false;
  // Take a copy around a call that raises events, since a handler may change the device.
  std::shared_ptr<TZVDeviceThread> FDevice;
};

// Fills a stream address's placeholders from the camera, in any letter case: IPADDRESS, [WIDTH],
// [HEIGHT], [CHANNEL], [FPS], [USERNAME], [PASSWORD] and [AUTH]. Any thread.
std::string PrepareURL(const TZVCamera& camera, std::string_view urlTemplate);

// For showing an address to people: without its login, and with the passwords in its query masked.
std::string HideSecretsInURL(std::string_view url);

}  // namespace vidpack
