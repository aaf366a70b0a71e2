// The device that belongs to the camera's DeviceType, and the calls that are passed on to it.
#include <vidpack/camera/MZVDesktop.h>
#include <vidpack/camera/MZVUserVideoPlayer.h>
#include <vidpack/camera/internal/MZVCameraState.h>
#include <vidpack/devices/MZVFilePlayer.h>
#include <vidpack/devices/MZVWebCamera.h>
#include <vidpack/platform/MainThread.h>
#include <vidpack/platform/internal/ScopeExit.h>

namespace vidpack {

void TZVCamera::SetDeviceType(TZVDeviceType value) {
  if (value != DeviceType()) ChangeSource(value, VideoFormat());
}

void TZVCamera::SetVideoFormat(TZVVideoFormat value) {
  if (value != VideoFormat()) ChangeSource(DeviceType(), value);
}

void TZVCamera::SetSourceFileName(const std::string& value) {
  if (FState->FSourceFileName.Exchange(value) != value && DeviceType() == zvdtFile)
    ChangeSource(zvdtFile, VideoFormat());
}

void TZVCamera::ChangeSource(TZVDeviceType deviceType, TZVVideoFormat videoFormat) {
  if (!IsDesigning() && !IsLoading()) return InitDevice(deviceType, videoFormat);
  FState->FDeviceType = deviceType;
  FState->FVideoFormat = videoFormat;
}

void TZVCamera::InitDevice(TZVDeviceType deviceType, TZVVideoFormat videoFormat) {
  if (IsVideoPlaying()) Abort();
  {
    // A handler of the end must not start the old source again.
    const TScopeExit done([this, was = FAborting.exchange(true)] { FAborting = was; });
    WaitForReader();
    DestroyDevice();
  }
  FState->FDeviceType = deviceType;
  FState->FVideoFormat = videoFormat;
  ResetAbort();
  CreateDevice();
}

void TZVCamera::CreateDevice() {
  const auto prepared = [this](std::unique_ptr<TZVCustomBase> source) {
    source->SetZoomPercent(DesktopZoomPercent());
    source->CreateVideoDeviceList();
    return source;
  };
  switch (DeviceType()) {
    case zvdtDesktop:
      FState->FDevice = prepared(std::make_unique<TZVDesktop>(*this));
      SetDesktopMode(DesktopMode());
      break;
    case zvdtUserData:
      FState->FDevice = prepared(std::make_unique<TZVUserVideoPlayer>(*this, OnNewImage));
      break;
    case zvdtRTSP:
    case zvdtHTTP:
      return CreateGStreamer();
    case zvdtWebCamera:
      return CreateWebCam();
    default:
      return;  // a file makes its player when it plays
  }
  FState->FDevice->SetVideoResolution(VideoResolution());
  FState->FDevice->SetFramePerSec(FramePerSec());
  StartThread(*FState->FDevice);
}

void TZVCamera::CreateWebCam() {
  auto webCam = std::make_shared<TZVWebCam>(*this);
  webCam->OnStoppingDevice = [this](TObject*) { FState->FStoppingDevice = true; };
  webCam->OnStopDevice = [this](TObject*) {
    FState->FStoppingDevice = false;
    WakeWaiters();
  };
  webCam->SetFramePerSec(FramePerSec());
  webCam->SetVideoResolution(VideoResolution());
  webCam->CreateVideoDeviceList();
  StartThread(*webCam);
  FState->FDevice = webCam;
  webCam->SetVideoDevice(FState->FVideoDeviceIndex);
}

void TZVCamera::CreatePlayer() {
  std::unique_ptr<TZVMFFMPEG> engine;
  if (IsFFmpegUsable()) {
    engine = std::make_unique<TZVMFFMPEG>(this);
    FFMpegProperty().AssignToFFmpegObject(*engine);
    engine->OnGetVideoStreamIndex = OnGetVideoStreamIndex;
    if (TZVCamSound* sound = CamSound(); sound && FFMpegProperty().Audio()) {
      sound->InitFFmpegObject(*engine);
    }
  }
  // Without FFmpeg the file plays through GStreamer.
  std::unique_ptr<TZVFileGraph> graph;
  if (!engine && TZVFileGraph::IsSupported()) graph = std::make_unique<TZVFileGraph>();
  auto player =
      std::make_shared<TZVPlayer>(*this, SourceFileName(), std::move(engine), std::move(graph));
  player->CreateVideoDevice();
  StartThread(*player);
  FState->FDevice = std::move(player);
}

TZVPlayer* TZVCamera::Player() const {
  return DeviceType() == zvdtFile ? DeviceAs<TZVPlayer>() : nullptr;
}

TZVCustomWebCam* TZVCamera::WebCamDevice() const {
  return DeviceType() == zvdtWebCamera ? DeviceAs<TZVCustomWebCam>() : nullptr;
}

std::string TZVCamera::GetVideoDeviceIdList(int index) const {
  auto* webCam = WebCamDevice();
  return webCam ? webCam->GetVideoDeviceIdList(index) : "";
}

int TZVCamera::GetCamVideoModeCount() const {
  auto* webCam = WebCamDevice();
  return webCam ? webCam->GetCamVideoModeCount() : 0;
}

int TZVCamera::GetCamVideoModeIndex() const {
  auto* webCam = WebCamDevice();
  return webCam ? webCam->GetCamVideoModeIndex() : -1;
}

bool TZVCamera::GetCamCurrentVideoMode(TZVCamVideoMode& mode) const {
  mode = {};
  auto* webCam = WebCamDevice();
  return webCam && webCam->GetCamCurrentVideoMode(mode);
}

bool TZVCamera::GetCamVideoMode(int index, TZVCamVideoMode& mode) const {
  mode = {};
  auto* webCam = WebCamDevice();
  return webCam && webCam->GetCamVideoMode(index, mode);
}

bool TZVCamera::SetCamVideoMode(int index) {
  auto* webCam = WebCamDevice();
  return webCam && webCam->SetCamVideoMode(index);
}

void TZVCamera::DestroyDevice() {
  // Whoever is calling the device further up the stack still holds it, and frees it later.
  const std::shared_ptr<TZVDeviceThread> device = std::move(FState->FDevice);
  FState->FStoppingDevice = false;  // a stop that its thread had not served yet goes with it
  if (auto* player = dynamic_cast<TZVMGstreamer*>(device.get())) UnhookGStreamer(*player);
  if (!device || device->WaitFinish()) return;
  // This is inside one of its own events; it can only end after that.
  device->OnTerminate = [device](TObject*) { device->OnTerminate = nullptr; };
}

void TZVCamera::UpdateVideoDeviceList() {
  if (!FState->FDevice || DeviceType() == zvdtRTSP || DeviceType() == zvdtHTTP) return;
  DestroyDevice();
  CreateDevice();
}

// --- Choosing among monitors or web cameras

int TZVCamera::GetVideoDeviceCount() const {
  IVideoDeviceChoice* choice = DeviceChoice();
  return choice ? choice->GetVideoDeviceCount() : -1;
}

std::string TZVCamera::GetVideoDeviceList(int index) const {
  IVideoDeviceChoice* choice = DeviceChoice();
  return choice ? choice->GetVideoDeviceList(index) : "";
}

void TZVCamera::FillVideoDeviceList(TStrings& list) const {
  if (IVideoDeviceChoice* choice = DeviceChoice()) choice->FillVideoDeviceList(list);
}

int TZVCamera::GetVideoDeviceIndex() const {
  IVideoDeviceChoice* choice = DeviceChoice();
  return choice ? choice->GetVideoDeviceIndex() : FState->FVideoDeviceIndex;
}

void TZVCamera::SetVideoDeviceIndex(int value) {
  FState->FVideoDeviceIndex = value;
  if (IVideoDeviceChoice* choice = DeviceChoice()) choice->SetVideoDeviceIndex(value);
}

// The model takes the chosen device's name as the camera's alias.
void TZVCamera::SetVideoDevice(int index) {
  IVideoDeviceChoice* const choice = DeviceChoice();
  if (IsDesigning() || !choice) return;
  choice->SetVideoDevice(index);
  FState->FParameters->SetAliasFromAPI(choice->GetVideoDeviceList(choice->GetVideoDeviceIndex()));
}

IVideoDeviceChoice* TZVCamera::DeviceChoice() const {
  return DeviceType() == zvdtUserData ? nullptr : DeviceAs<IVideoDeviceChoice>();
}

// --- The desktop

void TZVCamera::SetDesktopMode(TZVDesktopMode value) {
  FState->FDesktopMode = value;
  if (auto* desktop = DeviceAs<TZVDesktop>()) desktop->SetMode(value);
}

void TZVCamera::SetDesktopZoomPercent(int value) {
  if (!TZVDesktop::IsValidZoom(value)) return;
  FState->FDesktopZoomPercent = value;
  if (auto* desktop = DeviceAs<TZVDesktop>()) desktop->SetZoomPercent(value);
}

TRect TZVCamera::GetDesktopRect() const {
  const auto* desktop = DeviceAs<TZVDesktop>();
  return desktop ? desktop->SourceRect() : TRect();
}

void TZVCamera::SetDesktopRect(const TRect& rect) {
  if (auto* desktop = DeviceAs<TZVDesktop>()) desktop->SetSourceRect(rect);
}

TWindowHandle TZVCamera::GetDesktopWindowHandle() const {
  const auto* desktop = DeviceAs<TZVDesktop>();
  return desktop ? desktop->WindowHandle() : ~TWindowHandle{0};
}

void TZVCamera::SetDesktopWindowHandle(TWindowHandle handle) {
  if (auto* desktop = DeviceAs<TZVDesktop>()) desktop->SetWindowHandle(handle);
}

TRect TZVCamera::GetDesktopVideoRect() const {
  auto* desktop = DeviceAs<TZVDesktop>();
  return desktop ? desktop->VideoRect() : TRect();
}

int TZVCamera::GetDesktopVideoModeCount() const {
  auto* desktop = DeviceAs<TZVDesktop>();
  return desktop ? desktop->GetDesktopVideoModeCount() : 0;
}

int TZVCamera::GetDesktopVideoModeIndex() const {
  auto* desktop = DeviceAs<TZVDesktop>();
  return desktop ? desktop->GetDesktopVideoModeIndex() : -1;
}

bool TZVCamera::GetDesktopVideoMode(int index, TZVDesktopVideoMode& mode) const {
  auto* desktop = DeviceAs<TZVDesktop>();
  return desktop && desktop->GetDesktopVideoMode(index, mode);
}

bool TZVCamera::GetDesktopCurrentVideoMode(TZVDesktopVideoMode& mode) const {
  return GetDesktopVideoMode(GetDesktopVideoModeIndex(), mode);
}

bool TZVCamera::SetDesktopVideoMode(int index) {
  auto* desktop = DeviceAs<TZVDesktop>();
  return desktop && desktop->SetDesktopVideoMode(index);
}

}  // namespace vidpack
