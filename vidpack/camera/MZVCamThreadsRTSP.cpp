#include <vidpack/camera/MZVCamera.h>
#include <vidpack/camera/internal/MZVCamThreads.h>
#include <vidpack/camera/internal/MZVCameraLog.h>

namespace vidpack {
namespace {

int ChannelCount(PInet inet) { return static_cast<int>(GetRTSPChannels(inet).size()); }

bool SendForChannel(PInet inet, int channel, std::string_view method) {
  SetRTSPChannel(inet, channel);
  return SendRTSPCmd(inet, method);
}

}  // namespace

// The session carries no media: frames come through FFmpeg alone. So one round only, whether FFmpeg
// has failed or is not there; to idle on would leave the camera dark with nothing said.
void TZVCamRTSPGetThread::Run() {
  std::string host;
  std::string path;
  uint16_t port = FCamera.RTSPPort() != 0 ? FCamera.RTSPPort() : kDefaultRTSPPort;
  ParseURL2(FURL, host, path, port, port);
  const TInetHandle inet = FHost.OpenSession(FCamera.SearchRTSPTimeOut(), &Termination());
  if (host.empty() || !RtspInternetConnect(inet, host, port, path, FUserName, FPassword)) {
    if (!Terminated()) {
      LogCameraFailure(FURL, host.empty() ? "no host in the address"
                                          : "cannot connect: " + ZVMSocketErrorText());
    }
    return;
  }
  for (const char* method : {"OPTIONS", "DESCRIBE"}) {
    if (SendRTSPCmd(inet, method)) continue;
    if (!Terminated()) LogCameraFailure(FURL, std::string(method) + " failed");
    return;
  }
  SetUpChannels(inet);
  PlayChannels(inet);
  if (!HasTriedFFmpeg() && !Terminated()) {
    LogCameraFailure(
        FURL, "the camera answers, but RTSP plays only through FFmpeg, which is off or missing");
  }
}

void TZVCamRTSPGetThread::SetUpChannels(PInet inet) const {
  int videoCount = 0;
  int audioCount = 0;
  for (int i = 0; i < ChannelCount(inet); ++i) {
    TZVMChannelRTSP& channel = GetRTSPChannels(inet)[i];
    const bool isVideo = channel.TypeMedia == "video";
    const bool isAudio = channel.TypeMedia == "audio";
    channel.ClientPort = isVideo ? VideoClientPort : isAudio ? AudioClientPort : 0;
    channel.Index = isVideo ? videoCount++ : isAudio ? audioCount++ : -1;
    if (channel.ClientPort != 0) SendForChannel(inet, i, "SETUP");
  }
}

// Only video stays playing; it does so until the abort.
void TZVCamRTSPGetThread::PlayChannels(PInet inet) {
  // The client receives no media itself: a playing channel only keeps the session open.
  bool videoPlays = false;
  for (int i = 0; i < ChannelCount(inet); ++i) {
    const TZVMChannelRTSP channel = GetRTSPChannels(inet)[i];
    const bool isVideo = channel.TypeMedia == "video";
    if (channel.ClientPort == 0 || channel.Index != (isVideo ? VideoChannel : AudioChannel))
      continue;
    if (SendForChannel(inet, i, "PLAY") && isVideo) {
      GetRTSPChannels(inet)[i].IsPlay = true;
      videoPlays = true;
    } else {
      SendForChannel(inet, i, "TEARDOWN");
    }
  }
  if (!videoPlays) return;

  Termination().WaitFor(kInfinite);
  constexpr int kFarewellMs = 100;  // the abort must not wait long for the camera
  SetInetInterrupt(inet, nullptr);
  SetInetWaits(inet,
               {.ConnectTimeOut = kFarewellMs, .WaitSend = kFarewellMs, .WaitRecv = kFarewellMs});
  for (int i = 0; i < ChannelCount(inet); ++i) {
    if (GetRTSPChannels(inet)[i].IsPlay) SendForChannel(inet, i, "TEARDOWN");
  }
}

}  // namespace vidpack
