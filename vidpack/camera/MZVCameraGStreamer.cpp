// An RTSP or HTTP camera that plays through GStreamer: the player is the camera's device.
#include <vidpack/camera/internal/MZVCameraState.h>
#include <vidpack/camera/internal/MZVThreads.h>
#include <vidpack/engines/Mzvgstreamer.h>

namespace vidpack {

bool TZVCamera::IsSupportedGStreamer() const {
  return !IsDesigning() && vidpack::IsSupportedGStreamer();
}

void TZVCamera::SetGStreamer(bool start) { FState->FSource.SetGStreamer(start); }

bool TCameraSource::IsGStreamerUsable() const {
  TZVCamera& camera = Camera();
  return camera.GStreamerProperty().UseGStreamer() && GStreamerPlayer() &&
         camera.IsSupportedGStreamer();
}

void TCameraSource::CreateGStreamer() {
  TZVCamera& camera = Camera();
  if (!camera.GStreamerProperty().UseGStreamer() || !camera.IsSupportedGStreamer()) return;
  FDevice = std::make_shared<TZVMGstreamer>(&camera);
  SetGStreamer(false);
  StartThread(*FDevice);
}

void TCameraSource::SetGStreamer(bool start) {
  TZVMGstreamer* const player = GStreamerPlayer();
  if (!player || HasReader() || (start && player->IsPlaying())) return;

  TZVCamera& camera = Camera();
  const TZVVideoFormat videoFormat = VideoFormat;
  player->SourceVideoFormat.With([videoFormat](TZVGVideoFormat& format) {
    static constexpr TZVGFormat kFormats[] = {zvgfJPEG,     zvgfH264,     zvgfAVI_H264,
                                              zvgfMP4_H264, zvgfAVI_MPEG, zvgfMP4_MPEG};
    format.VideoType = kFormats[videoFormat];
  });
  const bool isRTSP = DeviceType == zvdtRTSP;
  player->SetSourceDevice(isRTSP ? zvgdsRTSP : videoFormat == zvvfMJPEG ? zvgdsMJPEG : zvgdsHTTP);
  player->SynchronizeNewImage = false;
  player->Reconnects = true;
  player->UserName = camera.UserName();
  player->UserPassword = camera.UserPassword();
  player->SetSourceName(camera.URL());
  player->SetSourcePort(isRTSP ? camera.RTSPPort() : camera.CameraPort());
  camera.GStreamerProperty().AssignToPlayer(*player);
  const TZVProxySettings proxy = camera.ProxyProperty().Settings();
  player->ProxyMode = proxy.ProxyMode;
  player->ProxyHost = proxy.Host;
  player->ProxyPort = proxy.Port;
  player->ProxyUsername = proxy.Username;
  player->ProxyPassword = proxy.Password;
  HookGStreamer(*player);
  if (start) player->PlayVideoStream();
}

void TCameraSource::HookGStreamer(TZVMGstreamer& player) {
  TZVCamera* const camera = &Camera();
  player.ZVCameraEventSender = camera;
  // The views learn of the end here, on the player's thread.
  // The camera's ends are 0 and 1 on every road; GStreamer's own code stays in ErrorCode() and its
  // text in OnGStreamerLog.
  player.OnChangeState = [camera, &player](TObject*, TZVGState state) {
    if (state == zvgsStopping || state == zvgsError)
      camera->CallDoneVideoStream(player.ErrorCode() == 0 ? kStatusSuccess : kStatusFailure);
  };
  player.OnLog = [camera](TObject*, const std::string& text) {
    camera->OnGStreamerLog(camera, text);
  };
  player.OnNewImage = [this, camera, &player](TObject*, TZVMBitmap& frame) {
    if (FAborting || !player.IsPlaying()) return;
    try {
      camera->CamDrawImage(frame);
    } catch (const std::exception&) {  // a consumer's fault must not stop the stream
    }
  };
  player.OnNewImageData = [this](TObject*, TByteView data, int bitsPerPixel, int width,
                                 int height) {
    FPipeline->CopyFromBitmap(data, bitsPerPixel, width, height);
  };
  player.OnNewData = [this, camera](TObject*, TByteView data, int, int) {
    if (camera->DebugDataRead())
      FHost.PostDataRead(static_cast<int64_t>(data.size()), HideSecretsInURL(camera->URL()));
  };
  player.OnNeedData = [camera](TObject*, std::span<uint8_t> buffer) {
    return camera->OnNeedData(camera, buffer);
  };
  player.OnStartVideoStream = [camera](TObject*) { camera->OnStartVideoStream(camera); };
  player.OnEndVideoStream = [camera](TObject*, int status) {
    camera->OnEndVideoStream(camera, status == 0 ? kStatusSuccess : kStatusFailure);
  };
  player.OnVideoStart = [camera](TObject*) { camera->OnVideoStart(camera); };
  player.OnLoginFailed = [camera](TObject* sender, const std::string& url) {
    camera->OnLoginFailed(sender, url);
  };
  if (camera->LoginPrompt()) {
    player.OnLogin = [camera](TObject* sender, const std::string& realm, std::string& userName,
                              std::string& password, bool& proceed) {
      camera->DoGetLogin(sender, realm, userName, password, proceed);
    };
  } else {
    player.OnLogin = nullptr;
  }
}

void TCameraSource::UnhookGStreamer(TZVMGstreamer& player) {
  player.OnChangeState = nullptr;
  player.OnLog = nullptr;
  player.OnNewImage = nullptr;
  player.OnNewImageData = nullptr;
  player.OnNewData = nullptr;
  player.OnNeedData = nullptr;
  player.OnStartVideoStream = nullptr;
  player.OnEndVideoStream = nullptr;
  player.OnVideoStart = nullptr;
  player.OnLogin = nullptr;
  player.OnLoginFailed = nullptr;
}

}  // namespace vidpack
