// Starting and stopping, and the notices of both.
#include <vidpack/camera/control/MZVIPCamAPI.h>
#include <vidpack/camera/internal/MZVCamCommandThread.h>
#include <vidpack/camera/internal/MZVCamThreads.h>
#include <vidpack/camera/internal/MZVCameraState.h>
#include <vidpack/camera/internal/MZVSearchCamThreads.h>
#include <vidpack/camera/internal/MZVThreads.h>
#include <vidpack/devices/MZVFilePlayer.h>
#include <vidpack/engines/Mzvffmpeg.h>
#include <vidpack/platform/MainThread.h>
#include <vidpack/platform/internal/ScopeExit.h>

namespace vidpack {

namespace {

void RaiseOnMainThread(TZVCamera& camera, const std::function<void()>& raise) {
  Synchronize([&] {
    if (!camera.IsDestroying()) raise();
  });
}

}  // namespace

void TZVCamera::PlayVideoStream() {
  AssertMainThread();
  if (IsDesigning() || IsDestroying()) return;
  // A camera known only by its stream address cannot be controlled.
  if (!URL().empty() && CameraHost().empty()) DoSetUserAccess(uaNone);
  FState->FSource.Play();
}

void TZVCamera::PlayVideoFile(const std::string& fileName) { FState->FSource.PlayFile(fileName); }

void TZVCamera::Abort() {
  if (FAborting || FAbort) return;
  FAborting = true;
  const TScopeExit done([this] { FAborting = IsDestroying(); });
  FAbort =
      FState->FSource.HasWork();  // first, since an end reported during the calls below clears it
  FState->FCommands.Abort();
  FState->FSearch.Abort();
  FState->FRequests.StopAll();
  FState->FSource.Abort();
  ClearVideo();
}

void TZVCamera::ClearVideo() {
  FState->FSource.Pipeline().Clear();
  CallClearLastFrame();
}

bool TZVCamera::IsVideoPlaying() const { return FState->FSource.IsPlaying(); }

bool TZVCamera::IsStreamPlaying() const {
  return FState->FSource.HasReader() && !FState->FSource.ReaderPlaysFile();
}

bool TZVCamera::IsFilePlaying() const {
  return FState->FSource.HasReader() && FState->FSource.ReaderPlaysFile();
}

void TZVCamera::WaitForVideoStream() { FState->FSource.WaitForStream(); }

void TZVCamera::WaitForVideoFile() {
  if (IsFilePlaying()) FState->FSource.WaitForReader();
}

void TZVCamera::WaitForVideo() { FState->FSource.WaitForReader(); }

void TZVCamera::SetFramePerSec(double value) {
  TZVVideoSource::SetFramePerSec(value);
  SetVideoResolution(VideoResolution());
  // GStreamer plays at the stream's own rate.
  if (const auto device = FState->FSource.Device(); device && !FState->FSource.GStreamerPlayer())
    device->SetFramePerSec(FramePerSec());
  // An Axis camera is asked for its rate in the stream's address.
  if (DeviceType() == zvdtIPCamera && IPCameraTypes().Contains(zvctAxis) && IsStreamPlaying()) {
    Abort();
    WaitForVideoStream();
    PlayVideoStream();
  }
}

bool TZVCamera::IsSupportedFFMPEG() const { return !IsDesigning() && IsSupportedFFmpeg(); }

// --- Notices

void TZVCamera::DoOnVideoStart() {
  RaiseOnMainThread(*this, [this] { OnVideoStart(this); });
}

void TZVCamera::DoOnStartVideoStream() {
  RaiseOnMainThread(*this, [this] { OnStartVideoStream(this); });
}

void TZVCamera::DoOnEndVideoStream(int status) {
  RaiseOnMainThread(*this, [&] { OnEndVideoStream(this, status); });
}

void TZVCamera::CallBeginVideoStream() {
  RaiseOnMainThread(*this, [this] {
    CamViews().Notify([this](IVideoViewer& view) { view.ViewerBeginVideoStream(this); });
    CamSenders().Notify([this](IMediaSender& sender) { sender.SenderBeginVideoStream(this); });
  });
}

void TZVCamera::CallDoneVideoStream(int status) {
  RaiseOnMainThread(*this, [&] {
    CamViews().Notify([&](IVideoViewer& view) { view.ViewerDoneVideoStream(this, status); });
    CamSenders().Notify([&](IMediaSender& sender) { sender.SenderDoneVideoStream(this, status); });
  });
}

void TZVCamera::CallClearLastFrame() {
  RaiseOnMainThread(
      *this, [this] { CamViews().Notify([](IVideoViewer& view) { view.ClearLastFrame(true); }); });
}

}  // namespace vidpack
