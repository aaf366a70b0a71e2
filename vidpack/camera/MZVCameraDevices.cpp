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
  if (value != DeviceType()) FState->FSource.Change(value, VideoFormat());
}

void TZVCamera::SetVideoFormat(TZVVideoFormat value) {
  if (value != VideoFormat()) FState->FSource.Change(DeviceType(), value);
}

void TZVCamera::SetSourceFileName(const std::string& value) {
  if (FState->FSourceFileName.Exchange(value) != value && DeviceType() == zvdtFile)
    FState->FSource.Change(zvdtFile, VideoFormat());
}

TZVPlayer* TZVCamera::Player() const {
  AssertMainThread();
  return DeviceType() == zvdtFile ? FState->FSource.DeviceAs<TZVPlayer>() : nullptr;
}

TZVCustomWebCam* TZVCamera::WebCamDevice() const {
  return DeviceType() == zvdtWebCamera ? FState->FSource.DeviceAs<TZVCustomWebCam>() : nullptr;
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

void TZVCamera::UpdateVideoDeviceList() { FState->FSource.UpdateDeviceList(); }

// --- Choosing among monitors or web cameras

int TZVCamera::GetVideoDeviceCount() const {
  IVideoDeviceChoice* choice = FState->FSource.DeviceChoice();
  return choice ? choice->GetVideoDeviceCount() : -1;
}

std::string TZVCamera::GetVideoDeviceList(int index) const {
  IVideoDeviceChoice* choice = FState->FSource.DeviceChoice();
  return choice ? choice->GetVideoDeviceList(index) : "";
}

void TZVCamera::FillVideoDeviceList(TStrings& list) const {
  if (IVideoDeviceChoice* choice = FState->FSource.DeviceChoice())
    choice->FillVideoDeviceList(list);
}

int TZVCamera::GetVideoDeviceIndex() const {
  IVideoDeviceChoice* choice = FState->FSource.DeviceChoice();
  return choice ? choice->GetVideoDeviceIndex() : FState->FSource.VideoDeviceIndex();
}

void TZVCamera::SetVideoDeviceIndex(int value) {
  FState->FSource.SetVideoDeviceIndex(value);
  if (IVideoDeviceChoice* choice = FState->FSource.DeviceChoice())
    choice->SetVideoDeviceIndex(value);
}

// The model takes the chosen device's name as the camera's alias.
void TZVCamera::SetVideoDevice(int index) {
  IVideoDeviceChoice* const choice = FState->FSource.DeviceChoice();
  if (IsDesigning() || !choice) return;
  choice->SetVideoDevice(index);
  FState->FParameters->SetAliasFromAPI(choice->GetVideoDeviceList(choice->GetVideoDeviceIndex()));
}

// --- The desktop

void TZVCamera::SetDesktopMode(TZVDesktopMode value) {
  FState->FDesktopMode = value;
  if (auto* desktop = FState->FSource.DeviceAs<TZVDesktop>()) desktop->SetMode(value);
}

void TZVCamera::SetDesktopZoomPercent(int value) {
  if (!TZVDesktop::IsValidZoom(value)) return;
  FState->FDesktopZoomPercent = value;
  if (auto* desktop = FState->FSource.DeviceAs<TZVDesktop>()) desktop->SetZoomPercent(value);
}

TRect TZVCamera::GetDesktopRect() const {
  const auto* desktop = FState->FSource.DeviceAs<TZVDesktop>();
  return desktop ? desktop->SourceRect() : TRect();
}

void TZVCamera::SetDesktopRect(const TRect& rect) {
  if (auto* desktop = FState->FSource.DeviceAs<TZVDesktop>()) desktop->SetSourceRect(rect);
}

TWindowHandle TZVCamera::GetDesktopWindowHandle() const {
  const auto* desktop = FState->FSource.DeviceAs<TZVDesktop>();
  return desktop ? desktop->WindowHandle() : ~TWindowHandle{0};
}

void TZVCamera::SetDesktopWindowHandle(TWindowHandle handle) {
  if (auto* desktop = FState->FSource.DeviceAs<TZVDesktop>()) desktop->SetWindowHandle(handle);
}

TRect TZVCamera::GetDesktopVideoRect() const {
  auto* desktop = FState->FSource.DeviceAs<TZVDesktop>();
  return desktop ? desktop->VideoRect() : TRect();
}

int TZVCamera::GetDesktopVideoModeCount() const {
  auto* desktop = FState->FSource.DeviceAs<TZVDesktop>();
  return desktop ? desktop->GetDesktopVideoModeCount() : 0;
}

int TZVCamera::GetDesktopVideoModeIndex() const {
  auto* desktop = FState->FSource.DeviceAs<TZVDesktop>();
  return desktop ? desktop->GetDesktopVideoModeIndex() : -1;
}

bool TZVCamera::GetDesktopVideoMode(int index, TZVDesktopVideoMode& mode) const {
  auto* desktop = FState->FSource.DeviceAs<TZVDesktop>();
  return desktop && desktop->GetDesktopVideoMode(index, mode);
}

bool TZVCamera::GetDesktopCurrentVideoMode(TZVDesktopVideoMode& mode) const {
  return GetDesktopVideoMode(GetDesktopVideoModeIndex(), mode);
}

bool TZVCamera::SetDesktopVideoMode(int index) {
  auto* desktop = FState->FSource.DeviceAs<TZVDesktop>();
  return desktop && desktop->SetDesktopVideoMode(index);
}

}  // namespace vidpack
