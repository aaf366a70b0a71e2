// The camera's plain settings and store-only values, each a forward to its state.
#include <vidpack/camera/internal/MZVCameraState.h>
#include <vidpack/platform/MainThread.h>

namespace vidpack {

TZVDeviceType TZVCamera::DeviceType() const { return FState->FSource.DeviceType; }

TZVVideoFormat TZVCamera::VideoFormat() const { return FState->FSource.VideoFormat; }

std::string TZVCamera::URL() const { return FState->FURL.Get(); }

void TZVCamera::SetURL(std::string value) { FState->FURL.Set(std::move(value)); }

std::string TZVCamera::SourceFileName() const { return FState->FSourceFileName.Get(); }

std::string TZVCamera::CameraHost() const { return FState->FCameraHost.Get(); }

void TZVCamera::SetCameraHost(std::string value) { FState->FCameraHost.Set(std::move(value)); }

uint16_t TZVCamera::CameraPort() const { return FState->FCameraPort; }

void TZVCamera::SetCameraPort(uint16_t value) { FState->FCameraPort = value; }

uint16_t TZVCamera::RTSPPort() const { return FState->FRTSPPort; }

void TZVCamera::SetRTSPPort(uint16_t value) { FState->FRTSPPort = value; }

uint16_t TZVCamera::CameraChannel() const { return FState->FCameraChannel; }

void TZVCamera::SetCameraChannel(uint16_t value) { FState->FCameraChannel = value; }

bool TZVCamera::CycleVideoImages() const { return FState->FCycleVideoImages; }

void TZVCamera::SetCycleVideoImages(bool value) { FState->FCycleVideoImages = value; }

TStrings TZVCamera::VideoImagesURLs() const { return FState->FVideoImages.Get().URLs; }

int TZVCamera::VideoImageIndex() const { return FState->FVideoImages.Get().Index; }

std::string TZVCamera::Agent() const { return FState->FAgent.Get(); }

void TZVCamera::SetAgent(std::string value) { FState->FAgent.Set(std::move(value)); }

std::string TZVCamera::UserName() const { return FState->FUserName.Get(); }

void TZVCamera::SetUserName(std::string value) { FState->FUserName.Set(std::move(value)); }

std::string TZVCamera::UserPassword() const { return FState->FUserPassword.Get(); }

void TZVCamera::SetUserPassword(std::string value) { FState->FUserPassword.Set(std::move(value)); }

bool TZVCamera::LoginPrompt() const { return FState->FLoginPrompt; }

void TZVCamera::SetLoginPrompt(bool value) { FState->FLoginPrompt = value; }

TZVMLanguage TZVCamera::Language() const { return FState->FLanguage; }

void TZVCamera::SetLanguage(TZVMLanguage value) { FState->FLanguage = value; }

TZVTimeOut TZVCamera::SearchHTTPTimeOut() const { return FState->FSearchHTTPTimeOut; }

void TZVCamera::SetSearchHTTPTimeOut(TZVTimeOut value) { FState->FSearchHTTPTimeOut = value; }

TZVTimeOut TZVCamera::SearchRTSPTimeOut() const { return FState->FSearchRTSPTimeOut; }

void TZVCamera::SetSearchRTSPTimeOut(TZVTimeOut value) { FState->FSearchRTSPTimeOut = value; }

TZVTimeOut TZVCamera::MJPEGTimeOut() const { return FState->FMJPEGTimeOut; }

void TZVCamera::SetMJPEGTimeOut(TZVTimeOut value) { FState->FMJPEGTimeOut = value; }

TZVProxyProperty& TZVCamera::ProxyProperty() { return FState->FProxyProperty; }

void TZVCamera::SetProxyProperty(const TZVProxyProperty& value) {
  FState->FProxyProperty.Assign(value);
}

TZVFFMpegProperty& TZVCamera::FFMpegProperty() { return FState->FFFMpegProperty; }

void TZVCamera::SetFFMpegProperty(const TZVFFMpegProperty& value) {
  FState->FFFMpegProperty.Assign(value);
}

TZVGStreamerProperty& TZVCamera::GStreamerProperty() { return FState->FGStreamerProperty; }

void TZVCamera::SetGStreamerProperty(const TZVGStreamerProperty& value) {
  FState->FGStreamerProperty.Assign(value);
}

TZVCamSound* TZVCamera::CamSound() const { return FState->FCamSound; }

TZVJpegIntegrity TZVCamera::JpegIntegrity() const { return FState->FJpegIntegrity; }

void TZVCamera::SetJpegIntegrity(TZVJpegIntegrity value) { FState->FJpegIntegrity = value; }

uint16_t TZVCamera::Latency() const { return FState->FLatency; }

void TZVCamera::SetLatency(uint16_t value) { FState->FLatency = value; }

bool TZVCamera::SmoothImage() const { return FState->FSmoothImage; }

void TZVCamera::SetSmoothImage(bool value) { FState->FSmoothImage = value; }

TZVRotation TZVCamera::Rotation() const { return FState->FRotation; }

void TZVCamera::SetRotation(TZVRotation value) { FState->FRotation = value; }

TZVGlobalMotionDetectorProperties& TZVCamera::MotionDetectorProperties() {
  return FState->FMotionDetectorProperties;
}

void TZVCamera::SetMotionDetectorProperties(const TZVGlobalMotionDetectorProperties& value) {
  FState->FMotionDetectorProperties.Assign(value);
}

TZVGlobalMotionDetectorProperties& TZVCamera::GetMotionDetectorProperties() {
  return FState->FMotionDetectorProperties;
}

std::string TZVCamera::Filename() const { return FState->FFilename.Get(); }

void TZVCamera::SetFilename(std::string value) { FState->FFilename.Set(std::move(value)); }

bool TZVCamera::ToFile() const { return FState->FToFile; }

TZVVideoResolution TZVCamera::VideoResolution() const { return FState->FPicture.VideoResolution; }

bool TZVCamera::GetFlipHorizontally() const {
  return (FState->FPicture.Flip & TState::TPicture::kFlipHorizontally) != 0;
}

bool TZVCamera::GetFlipVertically() const {
  return (FState->FPicture.Flip & TState::TPicture::kFlipVertically) != 0;
}

TZVDesktopMode TZVCamera::DesktopMode() const { return FState->FDesktopMode; }

int TZVCamera::DesktopZoomPercent() const { return FState->FDesktopZoomPercent; }

void TZVCamera::LockCommands() { FState->FCommands.Lock(); }

void TZVCamera::UnlockCommands() { FState->FCommands.Unlock(); }

bool TZVCamera::AreCommandsLocked() const { return FState->FCommands.IsLocked(); }

TZVSendMode TZVCamera::CommandMode() const { return FState->FCommands.Mode(); }

void TZVCamera::SetCommandMode(TZVSendMode value) { FState->FCommands.SetMode(value); }

TZVCameraTypes TZVCamera::IPCameraTypes() const { return FState->FIPCameraTypes.Get(); }

void TZVCamera::DoSetIPCameraTypes(TZVCameraTypes value) { FState->FIPCameraTypes.Set(value); }

TZVProtocolVersion TZVCamera::ProtocolVersion() const { return FState->FProtocolVersion; }

void TZVCamera::DoSetProtocolVersion(TZVProtocolVersion value) { FState->FProtocolVersion = value; }

TZVUserAccess TZVCamera::UserAccess() const { return FState->FUserAccess; }

bool TZVCamera::IsControllableCamera() const { return FState->FIsControllableCamera; }

int TZVCamera::DLinkModelIndex() const { return FState->FDLinkModelIndex; }

void TZVCamera::DoSetDLinkModelIndex(int value) { FState->FDLinkModelIndex = value; }

std::string TZVCamera::AxisParamScriptName() const { return FState->FAxisParamScriptName.Get(); }

void TZVCamera::DoSetAxisParamScriptName(std::string value) {
  FState->FAxisParamScriptName.Set(std::move(value));
}

int TZVCamera::MaxUsers() const { return FState->FMaxUsers; }

void TZVCamera::DoSetMaxUsers(int value) { FState->FMaxUsers = value; }

bool TZVCamera::LastResult() const { return FState->FCommands.Result(); }

void TZVCamera::DoSetVideoResolution(TZVVideoResolution value) {
  FState->FPicture.VideoResolution = value;
}

void TZVCamera::DoSetQuality(int value) { FState->FPicture.Quality = value; }

void TZVCamera::DoSetFocusType(int value) { FState->FPicture.FocusType = value; }

void TZVCamera::DoSetFocusDistance(int value) { FState->FPicture.FocusDistance = value; }

void TZVCamera::DoSetVideoMode(TZVVideoMode value) { FState->FPicture.VideoMode = value; }

void TZVCamera::DoSetBrightness(int value) {
  FState->FPicture.ColorControls[zvccpBrightness] = value;
}

void TZVCamera::DoSetContrast(int value) { FState->FPicture.ColorControls[zvccpContrast] = value; }

void TZVCamera::DoSetHue(int value) { FState->FPicture.ColorControls[zvccpHue] = value; }

void TZVCamera::DoSetSaturation(int value) {
  FState->FPicture.ColorControls[zvccpSaturation] = value;
}

void TZVCamera::DoSetSharpness(int value) {
  FState->FPicture.ColorControls[zvccpSharpness] = value;
}

void TZVCamera::DoSetFlip(int value) { FState->FPicture.Flip = value; }

int TZVCamera::Flip() const { return FState->FPicture.Flip; }

int TZVCamera::Quality() const { return FState->FPicture.Quality; }

TZVVideoMode TZVCamera::VideoMode() const { return FState->FPicture.VideoMode; }

int TZVCamera::FocusType() const { return FState->FPicture.FocusType; }

const TZVCustomCameraAnimationCounter* TZVCamera::SearchAnimationCounter(bool newStyle) const {
  AssertMainThread();
  return FState->FSearch.AnimationCounter(newStyle);
}

int TZVCamera::CameraSearchTimeOut() const { return FState->FSearch.TimeOut; }

void TZVCamera::SetCameraSearchTimeOut(int value) { FState->FSearch.TimeOut = value; }

int TZVCamera::MaxCameraSearchThreadCount() const { return FState->FSearch.MaxThreadCount; }

void TZVCamera::SetMaxCameraSearchThreadCount(int value) { FState->FSearch.MaxThreadCount = value; }

TZVCameraParameters& TZVCamera::Parameters() { return *FState->FParameters; }

void TZVCamera::SetCameraParameters(const TZVCameraParameters& value) {
  FState->FParameters->Assign(value);
}

TZVCamUserCollection& TZVCamera::Users() { return FState->FUsers; }

void TZVCamera::SetUsers(const TZVCamUserCollection& value) { FState->FUsers.Assign(value); }

ICameraControl* TZVCamera::CameraControl() const { return FState->FCameraControl; }

const TZVDataReadDebugEvent& TZVCamera::DebugDataRead() const { return FState->FDebugDataRead; }

void TZVCamera::SetDebugDataRead(const TZVDataReadDebugEvent& value) {
  FState->FDebugDataRead = value;
}

}  // namespace vidpack
