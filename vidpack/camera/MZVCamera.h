// The hub of the library: it plays an IP camera, a web camera, a file, the screen or frames that
// the host paints, and hands every frame to its views, senders and recorders. See docs/camera.md.
//
// Call it on the main thread; the calls that play, search, prepare, move or send a command, and
// the waits for them, throw EAssertionFailed on any other. The plain settings may also be read on
// any other thread, and the calls marked so may be made there.
#pragma once

#include <vidpack/camera/MZVCamUsers.h>
#include <vidpack/camera/MZVFFMpegProperty.h>
#include <vidpack/camera/MZVGStreamerProperty.h>
#include <vidpack/camera/control/MZVCameraParameters.h>
#include <vidpack/devices/MZVCamSound.h>
#include <vidpack/devices/MZVCustomWebCam.h>
#include <vidpack/foundation/MZVAnimationCounter.h>
#include <vidpack/foundation/MZVDeviceThread.h>
#include <vidpack/foundation/MZVLocalize.h>
#include <vidpack/foundation/MZVMediaSource.h>
#include <vidpack/imaging/MZVFuncImg.h>
#include <vidpack/imaging/MZVImg.h>
#include <vidpack/netclient/MZVInet.h>
#include <vidpack/platform/Export.h>
#include <vidpack/platform/Screen.h>
#include <vidpack/platform/Timer.h>

namespace vidpack {

class TZVPlayer;

class TZVCamCommandThread;

class VIDPACK_EXPORT TZVCamera : public TZVVideoSource,
                                 public IDeviceOwner,
                                 public IGlobalMotionDetectorProperties,
                                 public ICamSoundHost {
 public:
  explicit TZVCamera(TComponent* owner = nullptr);
  ~TZVCamera() override;

  // --- Where the video comes from. A change of either of the first two stops what plays.

  TZVDeviceType DeviceType() const;
  void SetDeviceType(TZVDeviceType value);
  TZVVideoFormat VideoFormat() const;
  void SetVideoFormat(TZVVideoFormat value);

  // A login in the address, percent-encoded, goes before UserName and UserPassword.
  std::string URL() const;
  void SetURL(std::string value);
  // What zvdtFile plays.
  std::string SourceFileName() const;
  void SetSourceFileName(const std::string& value);

  std::string CameraHost() const;
  void SetCameraHost(std::string value);
  // For addresses that name no port; 0 is the protocol's usual one.
  uint16_t CameraPort() const;
  void SetCameraPort(uint16_t value);
  uint16_t RTSPPort() const;
  void SetRTSPPort(uint16_t value);
  uint16_t CameraChannel() const;
  void SetCameraChannel(uint16_t value);
  // CameraHost and CameraPort, or else those of URL.
  std::string GetExtractCameraHost() const;
  uint16_t GetExtractCameraPort() const;

  // With this on, an HTTP source is a run of still pictures: URL followed by each entry in turn.
  bool CycleVideoImages() const;
  void SetCycleVideoImages(bool value);
  TStrings VideoImagesURLs() const;
  void SetVideoImagesURLs(TStrings value);
  // The entry that is fetched next.
  int VideoImageIndex() const;
  void SetVideoImageIndex(int value);

  // --- Connecting

  std::string Agent() const;
  void SetAgent(std::string value);
  std::string UserName() const;
  void SetUserName(std::string value);
  std::string UserPassword() const;
  void SetUserPassword(std::string value);

  // Whether a refused login asks for another, through OnLogin or else a dialog in this language.
  bool LoginPrompt() const;
  void SetLoginPrompt(bool value);
  TZVMLanguage Language() const;
  void SetLanguage(TZVMLanguage value);
  // False on Cancel, and when the host has no QApplication.
  bool ShowLoginDialog(const std::string& realm, std::string& userName, std::string& password);
  void DoGetLogin(TObject* sender, const std::string& realm, std::string& userName,
                  std::string& password, bool& proceed);

  // The profiles for commands and parameters, for RTSP, and for MJPEG streams.
  TZVTimeOut SearchHTTPTimeOut() const;
  void SetSearchHTTPTimeOut(TZVTimeOut value);
  TZVTimeOut SearchRTSPTimeOut() const;
  void SetSearchRTSPTimeOut(TZVTimeOut value);
  TZVTimeOut MJPEGTimeOut() const;
  void SetMJPEGTimeOut(TZVTimeOut value);

  // A change counts from the next connection on.
  TZVProxyProperty& ProxyProperty();
  void SetProxyProperty(const TZVProxyProperty& value);

  TZVFFMpegProperty& FFMpegProperty();
  void SetFFMpegProperty(const TZVFFMpegProperty& value);
  // The first call loads the libraries.
  bool IsSupportedFFMPEG() const;

  // An RTSP or HTTP camera plays through GStreamer when FFmpeg is off or missing.
  TZVGStreamerProperty& GStreamerProperty();
  void SetGStreamerProperty(const TZVGStreamerProperty& value);
  // The first call loads the libraries.
  bool IsSupportedGStreamer() const;
  // Sets the player up from the camera's settings and, with `start`, plays.
  void SetGStreamer(bool start);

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
  void WaitForVideoStream() override;

  // The camera sound that carries the stream's sound; set through TZVCamSound::SetCamera. Throws
  // EZVMediaError for a source that is no TZVCamSound, or when another one is linked.
  TZVCamSound* CamSound() const;
  void SetCamSound(TZVAudioSource* value) override;
  TComponent& CamSoundHostComponent() override { return *this; }
  void WaitForVideoFile();
  void WaitForVideo();

  void SetFramePerSec(double value) override;

  // --- What happens to each frame, in this order

  TZVJpegIntegrity JpegIntegrity() const;
  void SetJpegIntegrity(TZVJpegIntegrity value);
  // Above 0, frames are handed out on a thread of the camera, and bursts of up to this many
  // milliseconds are spread out and not dropped. It delays nothing.
  uint16_t Latency() const;
  void SetLatency(uint16_t value);
  bool SmoothImage() const;
  void SetSmoothImage(bool value);
  TZVRotation Rotation() const;
  void SetRotation(TZVRotation value);

  // Motion is looked for while OnGetRegions has a handler.
  TZVGlobalMotionDetectorProperties& MotionDetectorProperties();
  void SetMotionDetectorProperties(const TZVGlobalMotionDetectorProperties& value);
  TZVGlobalMotionDetectorProperties& GetMotionDetectorProperties() override;

  // Switching ToFile on makes Filename anew, or throws EStreamError, and records MJPEG into it.
  std::string Filename() const;
  void SetFilename(std::string value);
  bool ToFile() const;
  void SetToFile(bool value);

  // --- The last frame, turned by Rotation; empty before the first. Any thread.

  std::unique_ptr<TZVImageWrapper> GetSnapShot();
  std::unique_ptr<TBitmap> GetCurrentImage();
  int FrameIndex() const override;
  int64_t LastFrameTickCount() const override;
  int GetFrameIndex() const { return FrameIndex(); }
  int64_t GetLastFrameTickCount() const { return LastFrameTickCount(); }
  // The frames of the last second.
  double GetFPS();

  // --- The picture. docs/camera.md says which source takes which setting.

  TZVVideoResolution VideoResolution() const;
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

  bool GetFlipHorizontally() const;
  void SetFlipHorizontally(bool value) {
    SetFlipHorizontallyFlipVertically(value, GetFlipVertically());
  }
  bool GetFlipVertically() const;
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

  // The file player of zvdtFile, with the file's length, position, speed, volume, balance and
  // sound streams; null for any other source and before the first play. Each PlayVideoStream
  // makes a new one, so take it from OnVideoStart or OnStartVideoStream (or after the end) and
  // keep it no longer than until the next play, change of source or WaitForVideoStream. Main
  // thread.
  TZVPlayer* Player() const;

  // --- The web camera of zvdtWebCamera: its capture modes and pan/tilt. Null, 0, -1 or false for
  // any other source.

  TZVCustomWebCam* WebCamDevice() const;
  // What the open web camera offers, as camera properties and methods.
  TZVCamProperties WebCamProperties() const;
  TZVCamMethods WebCamMethods() const;
  // The web camera's stable name of a device; empty outside the list.
  std::string GetVideoDeviceIdList(int index) const;
  int GetCamVideoModeCount() const;
  int GetCamVideoModeIndex() const;
  bool GetCamCurrentVideoMode(TZVCamVideoMode& mode) const;
  bool GetCamVideoMode(int index, TZVCamVideoMode& mode) const;
  // Throws EListError for an index outside the modes; the video goes on.
  bool SetCamVideoMode(int index);

  // --- The desktop. Rectangle and window belong to the grabber: set DeviceType first.

  TZVDesktopMode DesktopMode() const;
  void SetDesktopMode(TZVDesktopMode value);
  // A value outside 1 to 10000 is ignored.
  int DesktopZoomPercent() const;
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

  // --- Commands to an IP camera. docs/camera-control.md tells the whole story.
  // While they are locked none is sent, and OnSetProperty stays silent.

  void LockCommands();
  void UnlockCommands();
  bool AreCommandsLocked() const;
  void EndApplyProperties(bool success);

  // zvsmWait: a command returns its result. zvsmNoWait: it returns at once, and its event follows.
  // While commands are locked the mode stays as it is.
  TZVSendMode CommandMode() const;
  void SetCommandMode(TZVSendMode value);

  // What the search found, or what the host knows: the maker, its interface's generation, and what
  // the login may do.
  TZVCameraTypes IPCameraTypes() const;
  void DoSetIPCameraTypes(TZVCameraTypes value);
  TZVProtocolVersion ProtocolVersion() const;
  void DoSetProtocolVersion(TZVProtocolVersion value);
  TZVUserAccess UserAccess() const;
  void DoSetUserAccess(TZVUserAccess value);
  bool IsControllableCamera() const;
  // Which of D-Link's model groups the camera is in; 0 for none.
  int DLinkModelIndex() const;
  void DoSetDLinkModelIndex(int value);
  // The Axis script that lists the parameters: "param" or "view/param".
  std::string AxisParamScriptName() const;
  void DoSetAxisParamScriptName(std::string value);
  // How many account slots the camera has.
  int MaxUsers() const;
  void DoSetMaxUsers(int value);

  // Any thread. One GET, and the reply's body: empty when none came, an error page when the
  // camera sent one. Stops at `sizeLimit` bytes (the block that crossed it stays), at a "404 not
  // found", at 16 MiB, and at once when `interrupt` is set or, without one, when the camera is
  // aborted or destroyed. Every request below ends in the same way.
  static constexpr uint64_t kNoSizeLimit = UINT64_MAX;
  std::string ExecuteStr(const std::string& url, bool ignoreCommandLock = false,
                         uint64_t sizeLimit = kNoSizeLimit,
                         const TInterrupt* interrupt = nullptr) const;
  // Any thread. As ExecuteStr, but nothing when no reply came or its status is 400 or above: an
  // error page is no answer.
  std::optional<std::string> ExecuteAnswer(const std::string& url, bool ignoreCommandLock = false,
                                           uint64_t sizeLimit = kNoSizeLimit,
                                           const TInterrupt* interrupt = nullptr) const;
  std::string EncodeAndExecuteStr(const std::string& url) const;
  // Any thread. True when the camera answered with neither an error nor a refusal.
  bool ExecuteURL(const std::string& url, const TInterrupt* interrupt = nullptr) const;
  // Any thread. For a reboot or a reset, after which a camera may go before it answers: true once
  // the request went out, unless the camera refused it with an error.
  bool SendURL(const std::string& url) const;
  // Appends the body to `received` and writes it to `fileName` as it comes, when `toFile`; false
  // for an error status, no byte, a body of more than 16 MiB or an abort, and then the file is
  // removed again. Throws EStreamError when the file cannot be made or written.
  bool GetFileHTTP(const std::string& url, const std::string& user, const std::string& password,
                   TBytes* received, const std::string& fileName, bool toFile) const;
  // Never downloads anything.
  bool DownloadFile(const std::string& url, const std::string& fileName) const;
  // "&usr=" and "&pwd=", each value percent-encoded.
  std::string GetFoscamUserAndPasswordCGI() const;
  // Whether the address sends JPEG data, or a page that says it does.
  bool CheckConnectMJPEG(const std::string& url, const TInterrupt* interrupt = nullptr) const;
  // The templates of the rows that name one of `cameraTypes` (all rows when it is empty).
  void FillCamURLs(TStrings& list, std::span<const TZVCamFormat> table,
                   TZVCameraTypes cameraTypes) const;
  // Fills `list` from the MJPEG or the other table, and gives the first address that answers.
  std::string CheckURLs(TStrings& list, TZVCameraTypes cameraTypes, TZVVideoFormat videoFormat,
                        const TInterrupt* interrupt = nullptr) const;

  // Runs one request (or two, the second after the first succeeded) on a command thread, which
  // holds the command lock. `done` replaces the usual end of a command.
  using TCommandDone = std::function<void(TZVCamCommandThread&)>;
  bool MultiExecute(const std::string& url, TZVCamCommand command,
                    const TCommandDone& done = nullptr);
  bool MultiExecute2(const std::string& url1, const std::string& url2, TZVCamCommand command,
                     const TCommandDone& done = nullptr, bool ignoreCommandLock = false);
  // Reads the image settings again after it succeeded, then raises OnMoved.
  bool MultiExecuteVideoProperty(const std::string& url, TZVCamCommand command);
  // That end of a command, for those who send two requests as one.
  void ThreadDoneVideoPropertyFor(TZVCamCommandThread& thread);
  // Waits until no command thread runs.
  void WaitThreadExecute();
  void WaitForExecuteCmd() { WaitThreadExecute(); }
  // A device operation of the camera's maker; false for any other source.
  bool CallIPCameraMethod(TZVCamMethod method, const std::string& param1 = "");
  // Reads the image settings from the camera.
  bool GetVideoProperty();
  // The result of the last command that ended.
  bool LastResult() const;

  // What the camera offers, and what its login may use.
  TZVCamProperties GetAvailableCamProperties() const;
  TZVCamMethods GetAvailableCamMethods() const;
  TZVCamProperties GetAccessibleCamProperties() const;
  TZVCamMethods GetAccessibleCamMethods() const;

  // Store only: what a camera reported.
  void DoSetVideoResolution(TZVVideoResolution value);
  void DoSetQuality(int value);
  void DoSetFocusType(int value);
  void DoSetFocusDistance(int value);
  void DoSetVideoMode(TZVVideoMode value);
  void DoSetBrightness(int value);
  void DoSetContrast(int value);
  void DoSetHue(int value);
  void DoSetSaturation(int value);
  void DoSetSharpness(int value);
  void DoSetFlip(int value);
  int Flip() const;
  int Quality() const;
  TZVVideoMode VideoMode() const;
  int FocusType() const;
  int GetFocusDistance() const;
  void SetQuality(int value);
  void SetFocusType(int value);
  void SetFocusDistance(int value);
  void SetVideoMode(TZVVideoMode value);
  // An IP camera's is its decoder group's; below 0 counts as 0.
  int GetBitrate() const;
  void SetBitrate(int value);
  bool SwitchLEDOn();
  bool SwitchLEDOff();

  // --- Finding out which camera answers at CameraHost and CameraPort. In zvsmNoWait each returns
  // at once with nothing, and its event brings the outcome.

  // Probes the makers, then the model table's addresses; a maker found is read into the model.
  bool SearchCamera(TZVCameraTypes cameraTypes = {});
  // Only probes; a model-table address found becomes URL, and the host and port are cleared.
  TZVCameraTypes SearchCameraToIP(const std::string& ip, uint16_t port,
                                  TZVCameraTypes cameraTypes = {});
  bool IsFoscam(const std::string& ip, uint16_t port);
  bool IsPanasonic(const std::string& ip, uint16_t port);
  bool IsDLink(const std::string& ip, uint16_t port);
  bool IsAxis(const std::string& ip, uint16_t port);
  // The first model-table address of those makers that plays; its row's models and makers.
  std::string IsCamDevices(TZVCameraTypes cameraTypes, TZVCameraTypes& devices,
                           std::string& models);
  bool IsSearchCamera() const;
  void WaitForSearch();
  // Main thread. While a search runs, where its animation stands in the classic look (false) or
  // the modern one (true); nullptr otherwise. The views draw it on each ViewerSearchAnimationTimer.
  const TZVCustomCameraAnimationCounter* SearchAnimationCounter(bool newStyle) const;
  // Reads every group of the maker the camera is known to be, or of the one named.
  bool Prepare();
  bool PrepareFoscam();
  bool PreparePanasonic();
  bool PrepareDLink();
  bool PrepareAxis();
  int CameraSearchTimeOut() const;
  void SetCameraSearchTimeOut(int value);
  // How many addresses of the model table are tried at once, at most glZVInetMaxConnect.
  int MaxCameraSearchThreadCount() const;
  void SetMaxCameraSearchThreadCount(int value);
  // Any thread: what the model-table search found.
  void FoundStreamURL(const std::string& url, const std::string& models);

  // --- The camera's own configuration, as it last reported it. See MZVCameraParameters.h.

  TZVCameraParameters& Parameters();
  // Copies another model's identity and groups into this camera's, and sends nothing.
  void SetCameraParameters(const TZVCameraParameters& value);
  // Requests one set-URL of a group on a thread of its own, even while another runs; the camera
  // then reads the group back and raises OnSetProperty.
  void SetProperty(TZVCamPropertyGroup group, const std::string& url);

  // --- The camera's accounts. A change of the list changes the account on an IP camera.

  TZVCamUserCollection& Users();
  void SetUsers(const TZVCamUserCollection& value);
  void AddUser(const std::string& userName, const std::string& password, TZVUserAccess access);
  void ModifyUser(int index, const std::string& userName, const std::string& password,
                  TZVUserAccess access);
  // Reads the accounts from the camera.
  bool RefreshUsers();

  // --- Pan and tilt. Mirroring is taken into account; the flags go by the direction as called.

  bool Move(TZVCamMovementEx direction);
  // A stop that comes while the move is still being sent goes after it.
  bool MoveStop(TZVCamMovementEx direction);
  bool MoveStop();
  bool CanMove(TZVCamMovementEx direction) const;
  bool MoveLeft() { return Move(zvdLeft); }
  bool MoveRight() { return Move(zvdRight); }
  bool MoveUp() { return Move(zvdUp); }
  bool MoveDown() { return Move(zvdDown); }
  bool MoveLeftUp() { return Move(zvdUpLeft); }
  bool MoveLeftDown() { return Move(zvdDownLeft); }
  bool MoveRightUp() { return Move(zvdUpRight); }
  bool MoveRightDown() { return Move(zvdDownRight); }
  bool MoveHPatrol() { return Move(zvdHPatrol); }
  bool MoveVPatrol() { return Move(zvdVPatrol); }
  bool MoveCenter() { return Move(zvdHome); }
  bool MoveLeftStop() { return MoveStop(zvdLeft); }
  bool MoveRightStop() { return MoveStop(zvdRight); }
  bool MoveUpStop() { return MoveStop(zvdUp); }
  bool MoveDownStop() { return MoveStop(zvdDown); }
  bool MoveHPatrolStop() { return MoveStop(zvdHPatrol); }
  bool MoveVPatrolStop() { return MoveStop(zvdVPatrol); }
  static TZVCamCommand DirectionToCommand(TZVCamMovementEx direction);
  static TZVCamMovementEx CommandToDirection(TZVCamCommand command);

  // --- Other components

  ICameraControl* CameraControl() const override;
  void SetCameraControl(ICameraControl* value) override;

  // Told of each block of bytes that is read. It has one owner at a time.
  const TZVDataReadDebugEvent& DebugDataRead() const;
  virtual void SetDebugDataRead(const TZVDataReadDebugEvent& value);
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
  TZVCamDoneEvent OnMoved;  // a move, a stop or a picture setting has ended
  TZVCamDoneEvent OnSearchComplete;
  TZVCamDoneEvent OnCommandStart;  // a single probe has ended
  TZVCamDoneEvent OnPrepared;
  // Raised after OnMoved; for the joystick that the camera registered with.
  TZVCamDoneEvent CtrlDoneControlEvent;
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
  TZVMGStreamerLogEvent OnGStreamerLog;  // what GStreamer reports, line by line
  // A memory source of GStreamer asks for its next frame. See TZVGNeedData.
  TZVGNeedData OnNeedData;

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
  struct TState;
  // The camera's machinery: vidpack/camera/internal/MZVCameraState.h.
  const std::unique_ptr<TState> FState;
};

// Fills a stream address's placeholders from the camera, in any letter case: IPADDRESS, [WIDTH],
// [HEIGHT], [CHANNEL], [FPS], [USERNAME], [PASSWORD] and [AUTH]. Any thread.
VIDPACK_EXPORT std::string PrepareURL(const TZVCamera& camera, std::string_view urlTemplate);

// For showing an address to people: without its login, and with the passwords in its query masked.
VIDPACK_EXPORT std::string HideSecretsInURL(std::string_view url);

}  // namespace vidpack
