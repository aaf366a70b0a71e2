// An RTSP or HTTP camera that plays through GStreamer: the player is the camera's device.
#include <vidpack/camera/internal/MZVCameraState.h>
#include <vidpack/camera/internal/MZVThreads.h>
#include <vidpack/engines/Mzvgstreamer.h>

namespace vidpack {

bool TZVCamera::IsSupportedGStreamer() const {
  return !IsDesigning() && vidpack::IsSupportedGStreamer();
}

bool TZVCamera::IsGStreamerUsable() const {
  return FState->FGStreamerProperty.UseGStreamer() && GStreamerPlayer() && IsSupportedGStreamer();
}

void TZVCamera::CreateGStreamer() {
  if (!FState->FGStreamerProperty.UseGStreamer() || !IsSupportedGStreamer()) return;
  FState->FDevice = std::make_shared<TZVMGstreamer>(this);
  SetGStreamer(false);
  StartThread(*FState->FDevice);
}

void TZVCamera::SetGStreamer(bool start) {
  TZVMGstreamer* const player = GStreamerPlayer();
  if (!player || HasReader() || (start && player->IsPlaying())) return;

  player->SourceVideoFormat.With([this](TZVGVideoFormat& format) {
    static constexpr TZVGFormat kFormats[] = {zvgfJPEG,     zvgfH264,     zvgfAVI_H264,
                                              zvgfMP4_H264, zvgfAVI_MPEG, zvgfMP4_MPEG};
    format.VideoType = kFormats[VideoFormat()];
  });
  const bool isRTSP = DeviceType() == zvdtRTSP;
  player->SetSourceDevice(isRTSP ? zvgdsRTSP : VideoFormat() == zvvfMJPEG ? zvgdsMJPEG : zvgdsHTTP);
  player->SynchronizeNewImage = false;
  player->Reconnects = true;
  player->UserName = UserName();
  player->UserPassword = UserPassword();
  player->SetSourceName(URL());
  player->SetSourcePort(isRTSP ? RTSPPort() : CameraPort());
  FState->FGStreamerProperty.AssignToPlayer(*player);
  const TZVProxySettings proxy = FState->FProxyProperty.Settings();
  player->ProxyMode = proxy.ProxyMode;
  player->ProxyHost = proxy.Host;
  player->ProxyPort = proxy.Port;
  player->ProxyUsername = proxy.Username;
  player->ProxyPassword = proxy.Password;
  HookGStreamer(*player);
  if (start) player->PlayVideoStream();
}

void TZVCamera::HookGStreamer(TZVMGstreamer& player) {
  player.ZVCameraEventSender = this;
  // The views learn of the end here, on the player's thread.
  player.OnChangeState = [this, &player](TObject*, TZVGState state) {
    if (state == zvgsStopping || state == zvgsError) CallDoneVideoStream(player.ErrorCode());
  };
  player.OnLog = [this](TObject*, const std::string& text) { OnGStreamerLog(this, text); };
  player.OnNewImage = [this, &player](TObject*, TZVMBitmap& frame) {
    if (FAborting || !player.IsPlaying()) return;
    try {
      CamDrawImage(frame);
    } catch (const std::exception&) {  // a consumer's fault must not stop the stream
    }
  };
  player.OnNewImageData = [this](TObject*, TByteView data, int bitsPerPixel, int width,
                                 int height) {
    FState->FPipeline->CopyFromBitmap(data, bitsPerPixel, width, height);
  };
  player.OnNewData = [this](TObject*, TByteView data, int, int) {
    if (FState->FDebugDataRead)
      FState->PostDataRead(static_cast<int64_t>(data.size()), HideSecretsInURL(URL()));
  };
  player.OnNeedData = [this](TObject*, std::span<uint8_t> buffer) {
    return OnNeedData(this, buffer);
  };
  player.OnStartVideoStream = [this](TObject*) { OnStartVideoStream(this); };
  player.OnEndVideoStream = [this](TObject*, int status) { OnEndVideoStream(this, status); };
  player.OnVideoStart = [this](TObject*) { OnVideoStart(this); };
  player.OnLoginFailed = [this](TObject* sender, const std::string& url) {
    OnLoginFailed(sender, url);
  };
  if (LoginPrompt()) {
    player.OnLogin = [this](TObject* sender, const std::string& realm, std::string& userName,
                            std::string& password, bool& proceed) {
      DoGetLogin(sender, realm, userName, password, proceed);
    };
  } else {
    player.OnLogin = nullptr;
  }
}

void TZVCamera::UnhookGStreamer(TZVMGstreamer& player) {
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
