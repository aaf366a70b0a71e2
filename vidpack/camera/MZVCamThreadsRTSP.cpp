#include <vidpack/camera/MZVCamera.h>
#include <vidpack/camera/internal/MZVCamThreads.h>

namespace vidpack {
namespace {

constexpr int kIdleRoundPauseMs = 100;

bool SendForChannel(PInet inet, int channel, std::string_view method) {
  inet->CurChannel = channel;
  return SendRTSPCmd(inet, method);
}

}  // namespace

void TZVCamRTSPGetThread::Run() {
  std::string host;
  std::string path;
  uint16_t port = FCamera.RTSPPort() != 0 ? FCamera.RTSPPort() : kDefaultRTSPPort;
  ParseURL2(FURL, host, path, port, port);
  const TInetHandle inet = FHost.OpenSession(FCamera.SearchRTSPTimeOut(), &Termination());
  if (host.empty() || !RtspInternetConnect(inet, host, port, path, FUserName, FPassword)) return;

  // After FFmpeg has failed there is one round only: to idle on would hide that failure for ever.
  while (SendRTSPCmd(inet, "OPTIONS") && SendRTSPCmd(inet, "DESCRIBE")) {
    SetUpChannels(inet);
    PlayChannels(inet);
    if (HasTriedFFmpeg() || !Pause(kIdleRoundPauseMs)) return;
  }
}

void TZVCamRTSPGetThread::SetUpChannels(PInet inet) const {
  int videoCount = 0;
  int audioCount = 0;
  for (int i = 0; i < inet->ChannelCount(); ++i) {
    TZVMChannelRTSP& channel = inet->ChannelRTSP[i];
    const bool isVideo = channel.TypeMedia == "video";
    const bool isAudio = channel.TypeMedia == "audio";
    channel.ClientPort = isVideo ? VideoClientPort : isAudio ? AudioClientPort : 0;
    channel.Index = isVideo ? videoCount++ : isAudio ? audioCount++ : -1;
    if (channel.ClientPort != 0) SendForChannel(inet, i, "SETUP");
  }
}

// Only video stays playing; it does so until the abort.
void TZVCamRTSPGetThread::PlayChannels(PInet inet) {
  std::unique_ptr<TZVCamRTSPChannelThread> videoThread;
  for (int i = 0; i < inet->ChannelCount(); ++i) {
    const TZVMChannelRTSP channel = inet->ChannelRTSP[i];
    const bool isVideo = channel.TypeMedia == "video";
    if (channel.ClientPort == 0 || channel.Index != (isVideo ? VideoChannel : AudioChannel))
      continue;
    if (SendForChannel(inet, i, "PLAY") && isVideo) {
      inet->ChannelRTSP[i].IsPlay = true;
      videoThread = std::make_unique<TZVCamRTSPChannelThread>(channel);
      StartThread(*videoThread);
    } else {
      SendForChannel(inet, i, "TEARDOWN");
    }
  }
  if (!videoThread) return;

  Termination().WaitFor(kInfinite);
  constexpr int kFarewellMs = 100;  // the abort must not wait long for the camera
  inet->Interrupt = nullptr;
  inet->WaitSend = inet->WaitRecv = inet->ConnectTimeOut = kFarewellMs;
  for (int i = 0; i < inet->ChannelCount(); ++i) {
    if (inet->ChannelRTSP[i].IsPlay) SendForChannel(inet, i, "TEARDOWN");
  }
  ZVMFreeThread(videoThread);
}

}  // namespace vidpack
