#include <vidpack/camera/MZVCamera.h>
#include <vidpack/camera/internal/MZVCamThreads.h>
#include <vidpack/camera/internal/MZVCameraLog.h>
#include <vidpack/camera/internal/MZVThreads.h>
#include <vidpack/engines/MZVFFMPEGObject.h>
#include <vidpack/foundation/MZVUtils.h>
#include <vidpack/platform/Application.h>

#include <climits>

namespace vidpack {

void TZVCamReader::RaiseOnMainThread(const std::function<void()>& raise) {
  Synchronize([&] {
    if (!Terminated()) CallAndReport(raise);
  });
}

TZVCamThreadWithFFMPEG::TZVCamThreadWithFFMPEG(ICameraWorkerHost& host, TZVGetData& pipeline,
                                               const std::string& address, bool mayUseFFmpeg)
    : TZVCamReader(host, pipeline),
      FURL(DeleteUserFromURL(address)),
      FUserName(host.Camera().UserName()),
      FPassword(host.Camera().UserPassword()),
      FShownURL(HideSecretsInURL(FURL)) {
  if (FURL != address) {
    ExtractUserFromURL(address, FUserName, FPassword);
    FUserName = PercentDecode(FUserName);
    FPassword = PercentDecode(FPassword);
  }
  if (mayUseFFmpeg && host.IsFFmpegUsable()) CreateFFmpegObject();
}

TZVCamThreadWithFFMPEG::~TZVCamThreadWithFFMPEG() = default;

void TZVCamThreadWithFFMPEG::Abort() {
  TZVCamReader::Abort();
  if (FFFmpeg) FFFmpeg->Abort();
}

void TZVCamThreadWithFFMPEG::Progress(int64_t bytesRead) {
  if (!FCamera.OnProgress) return;
  // A stream that runs for days passes what the event can count; it then starts again from 0.
  RaiseOnMainThread([&] { FCamera.OnProgress(this, static_cast<int>(bytesRead & INT_MAX)); });
}

void TZVCamThreadWithFFMPEG::Execute() {
  if (FFFmpeg) RunFFmpeg();
  const bool fallsBack = !FFFmpeg || (FFFmpeg->Err != 0 && FCamera.VideoFormat() == zvvfMJPEG);
  if (fallsBack && !Terminated()) Run();
  // The own reading may ask for the login again and report its own refusal: one refusal, one
  // event.
  if (FFFmpegLoginFailed && !FIsLoginSettled && !Terminated())
    FCamera.OnLoginFailed(FFFmpegLoginFailed->first, FFFmpegLoginFailed->second);
}

void TZVCamThreadWithFFMPEG::CreateFFmpegObject() {
  FExpandedURL = PrepareURL(FCamera, FURL);
  FFFmpeg = std::make_unique<TZVMFFMPEG>(&FCamera);
  TZVMFFMPEG& engine = *FFFmpeg;
  FCamera.FFMpegProperty().AssignToFFmpegObject(engine);

  engine.UserName = FUserName;
  engine.UserPassword = FPassword;
  engine.HTTPPort = FCamera.CameraPort();
  engine.RTSPPort = FCamera.RTSPPort();
  engine.MaxCountFrame = FCamera.FramePerSecInt();
  const TZVProxySettings proxy = FCamera.ProxyProperty().Settings();
  engine.ProxyMode = proxy.ProxyMode;
  engine.ProxyHost = proxy.Host;
  engine.ProxyPort = proxy.Port;
  engine.ProxyUsername = proxy.Username;
  engine.ProxyPassword = proxy.Password;

  engine.OnNewImage = [this](TObject*, TZVMBitmap& frame) { return NewFFmpegImage(frame); };
  if (FCamera.LoginPrompt()) {
    engine.OnLogin = [this](TObject* sender, const std::string& realm, std::string& userName,
                            std::string& password, bool& proceed) {
      ++FFFmpegLogins;
      RaiseOnMainThread([&] { FCamera.DoGetLogin(sender, realm, userName, password, proceed); });
    };
  }
  engine.OnError = [this](TObject*, int code, const std::string& text) {
    if (!Terminated()) LogCameraFailure(FURL, text + " (" + std::to_string(code) + ")");
  };
  engine.OnLoginFailed = [this](TObject* sender, const std::string& url) {
    FFFmpegLoginFailed.emplace(sender, url);
  };
  engine.OnGetVideoStreamIndex = FCamera.OnGetVideoStreamIndex;
  if (TZVCamSound* sound = FCamera.CamSound(); sound && FCamera.FFMpegProperty().Audio()) {
    sound->InitFFmpegObject(engine);
  }
}

// A stream that ends is opened again, once a frame interval has passed (an address that gives one
// picture each time is thereby fetched at the frame rate); so is an RTSP camera that has shown
// pictures in this play and then fails, since no other reader can take it over. An opening that
// shows no picture fails, and each failure in a row doubles the wait before the next; the fifth
// gives the stream up (to the own reader, for MJPEG).
void TZVCamThreadWithFFMPEG::RunFFmpeg() {
  constexpr int kMostFailures = 5;
  constexpr int64_t kFirstBackOffMs = 250;
  const bool isRTSP = StartsText(FExpandedURL, "rtsp://");
  int failures = 0;
  for (bool again = !Terminated(); again;) {
    const int64_t shownBefore = FFFmpegPictures;
    int64_t nextOpening = ZVMGetTickCount() + FrameInterval(FCamera.FramePerSec());
    FBytesReported = 0;
    FFFmpeg->PlayVideo(FExpandedURL);
    ReportFFmpegBytes();
    failures = FFFmpegPictures == shownBefore ? failures + 1 : 0;
    if (failures > 0) nextOpening += kFirstBackOffMs << (failures - 1);
    const bool reopens = FFFmpeg->Err == kAVErrorEOF || (isRTSP && FFFmpegPictures > 0);
    again = reopens && failures < kMostFailures && Pause(nextOpening - ZVMGetTickCount());
  }
}

// What FFmpeg has read from the host since the last report goes to the debug-data hook, as the
// own readers report each block.
void TZVCamThreadWithFFMPEG::ReportFFmpegBytes() {
  const int64_t read = FFFmpeg->InputBytes();
  if (read <= FBytesReported) return;
  FHost.PostDataRead(read - FBytesReported, FShownURL);
  FBytesReported = read;
}

// The stream starts with its first picture, once for the play, however often it is opened.
bool TZVCamThreadWithFFMPEG::NewFFmpegImage(const TZVMBitmap& frame) {
  ReportFFmpegBytes();
  ++FFFmpegPictures;
  if (Terminated()) return false;
  if (!FPipeline.Decode.IsStartVideo.exchange(true) && FCamera.OnStartVideoStream)
    RaiseOnMainThread([this] { FCamera.DoOnStartVideoStream(); });
  if (FHost.HasFrameConsumers()) {
    FCamera.CamDrawImage(frame);
    Progress(0);
  }
  return true;
}

}  // namespace vidpack
