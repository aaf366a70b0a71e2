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

void TZVCamera::PlayVideoStream() {
  if (IsDesigning() || IsDestroying()) return;
  // A camera known only by its stream address cannot be controlled.
  if (!URL().empty() && CameraHost().empty()) DoSetUserAccess(uaNone);
  FState->FPipeline->Run();
  ResetAbort();
  if (FState->FDeviceType == zvdtHTTP && FindText(URL(), "rtsp://") != std::string::npos)
    FState->FDeviceType = zvdtRTSP;

  switch (DeviceType()) {
    case zvdtIPCamera:
      return StartHTTPOrRTSP();
    case zvdtHTTP:
      if (FAborting) return CallClearLastFrame();
      if (CycleVideoImages() || IsFFmpegUsable()) return StartHTTPOrRTSP();
      if (IsGStreamerUsable()) return SetGStreamer(true);
      return StartHTTPOrRTSP();  // the camera's own MJPEG reader
    case zvdtRTSP:
      if (FAborting) return CallClearLastFrame();
      if (IsFFmpegUsable()) return StartHTTPOrRTSP();
      if (IsGStreamerUsable()) return SetGStreamer(true);
      return CallClearLastFrame();
    default:
      return PlayDevice();
  }
}

void TZVCamera::PlayDevice() {
  if (DeviceType() == zvdtFile && !FAborting && !HasReader()) {
    InitDevice(zvdtFile, VideoFormat());
    CreatePlayer();
  }
  if (FAborting || HasReader() || !FState->FDevice) return CallClearLastFrame();
  std::shared_ptr(FState->FDevice)->PlayVideoStream();
}

void TZVCamera::StartHTTPOrRTSP() {
  if (FAborting || HasReader()) return;
  std::string address = URL();
  // Without an address of its own, the camera plays what its maker offers (for an IP camera of a
  // known maker; for any other source the maker interface offers nothing).
  if (address.empty()) {
    address = VideoFormat() == zvvfMJPEG ? TZVIPCameraAPI::GetMJpegURL(this)
                                         : TZVIPCameraAPI::GetH264URL(this);
  }
  if (address.empty()) return;
  DoOnVideoStart();
  if (StartsText(address, "rtsp://")) {
    StartReader(std::make_unique<TZVCamRTSPGetThread>(*FState, *FState->FPipeline, address));
  } else {
    StartReader(std::make_unique<TZVCamHTTPGetThread>(*FState, *FState->FPipeline, address));
  }
}

void TZVCamera::PlayVideoFile(const std::string& fileName) {
  if (FAborting || HasReader() || IsDesigning()) return;
  DoOnVideoStart();
  ResetAbort();
  FState->FPipeline->Run();
  StartReader(std::make_unique<TZVMJPEGMedia>(*FState, *FState->FPipeline, fileName));
}

void TZVCamera::StartReader(std::unique_ptr<TZVCamReader> reader) {
  FState->FPipeline->Decode.IsStartVideo = false;
  CallBeginVideoStream();
  if (HasReader()) return;  // a handler has started one meanwhile
  FState->FReaderPlaysFile = dynamic_cast<TZVMJPEGMedia*>(reader.get()) != nullptr;
  FState->FReaders.Start(std::move(reader),
                         [this](TZVCamReader& ended, int) { ThreadDoneVideo(ended); });
}

void TZVCamera::ThreadDoneVideo(const TZVCamReader& reader) {
  if (IsDestroying()) return;
  if (reader.Terminated())
    FState->FPipeline->Clear();  // what it delivered while the abort was on its way
  ResetAbort();
  const int status = reader.Result() ? kStatusSuccess : kStatusFailure;
  (FState->FReaderPlaysFile ? OnEndVideoFile : OnEndVideoStream)(this, status);
  // When the handler has started again, the views must not take the new stream for ended.
  if (!HasReader()) CallDoneVideoStream(status);
}

void TZVCamera::Abort() {
  if (FAborting || FAbort) return;
  FAborting = true;
  const TScopeExit done([this] { FAborting = IsDestroying(); });
  const bool hasWork = (HasReader() && !FState->FReaderPlaysFile) || FState->FDevice;
  FAbort = hasWork;  // first, since an end that is reported during the calls below clears it
  FState->FCommands.Abort();
  FState->FSearch.Abort();
  FState->FRequests.StopAll();
  FState->FReaders.Abort();
  if (const auto device = FState->FDevice) device->Stop();
  ClearVideo();
}

void TZVCamera::ClearVideo() {
  FState->FPipeline->Clear();
  CallClearLastFrame();
}

void TZVCamera::RestartVideoStream() {
  Abort();
  WaitForVideoStream();
  PlayVideoStream();
}

bool TZVCamera::IsVideoPlaying() const {
  return HasReader() || (FState->FDevice && FState->FDevice->IsVideoPlaying());
}

bool TZVCamera::IsStreamPlaying() const { return HasReader() && !FState->FReaderPlaysFile; }

bool TZVCamera::IsFilePlaying() const { return HasReader() && FState->FReaderPlaysFile; }

void TZVCamera::WaitForVideoStream() {
  // A web camera's thread serving a StopVideo.
  if (const auto device = FState->FDevice; device && FState->FStoppingDevice)
    WaitUntil([&] { return !FState->FStoppingDevice || device->IsFinished(); });
  if (IsStreamPlaying()) WaitForReader();
  // A file player ends on a thread of its own; the next play makes it anew.
  if (DeviceAs<TZVPlayer>()) DestroyDevice();
}

void TZVCamera::WaitForVideoFile() {
  if (IsFilePlaying()) WaitForReader();
}

void TZVCamera::WaitForVideo() { WaitForReader(); }

// Inside one of the reader's events the reader is the caller, and is not waited for.
void TZVCamera::WaitForReader() { FState->FReaders.Join(); }

void TZVCamera::SetFramePerSec(double value) {
  TZVVideoSource::SetFramePerSec(value);
  SetVideoResolution(VideoResolution());
  // GStreamer plays at the stream's own rate.
  if (FState->FDevice && !GStreamerPlayer()) FState->FDevice->SetFramePerSec(FramePerSec());
  // An Axis camera is asked for its rate in the stream's address.
  if (DeviceType() == zvdtIPCamera && IPCameraTypes().Contains(zvctAxis) && IsStreamPlaying()) {
    RestartVideoStream();
  }
}

bool TZVCamera::IsSupportedFFMPEG() const { return !IsDesigning() && IsSupportedFFmpeg(); }

bool TZVCamera::IsFFmpegUsable() const {
  return FState->FFFMpegProperty.UseFFMpeg() && IsSupportedFFMPEG();
}

// --- Notices

void TZVCamera::RaiseOnMainThread(const std::function<void()>& raise) {
  Synchronize([&] {
    if (!IsDestroying()) raise();
  });
}

void TZVCamera::DoOnVideoStart() {
  RaiseOnMainThread([this] { OnVideoStart(this); });
}

void TZVCamera::DoOnStartVideoStream() {
  RaiseOnMainThread([this] { OnStartVideoStream(this); });
}

void TZVCamera::DoOnEndVideoStream(int status) {
  RaiseOnMainThread([&] { OnEndVideoStream(this, status); });
}

void TZVCamera::CallBeginVideoStream() {
  RaiseOnMainThread([this] {
    CamViews().Notify([this](IVideoViewer& view) { view.ViewerBeginVideoStream(this); });
    CamSenders().Notify([this](IMediaSender& sender) { sender.SenderBeginVideoStream(this); });
  });
}

void TZVCamera::CallDoneVideoStream(int status) {
  RaiseOnMainThread([&] {
    CamViews().Notify([&](IVideoViewer& view) { view.ViewerDoneVideoStream(this, status); });
    CamSenders().Notify([&](IMediaSender& sender) { sender.SenderDoneVideoStream(this, status); });
  });
}

void TZVCamera::CallClearLastFrame() {
  RaiseOnMainThread(
      [this] { CamViews().Notify([](IVideoViewer& view) { view.ClearLastFrame(true); }); });
}

}  // namespace vidpack
