// The camera's life, its plain settings and its links to other components.
#include <vidpack/camera/internal/MZVCamCommandThread.h>
#include <vidpack/camera/internal/MZVCamThreads.h>
#include <vidpack/camera/internal/MZVCameraState.h>
#include <vidpack/camera/internal/MZVSearchCamThreads.h>
#include <vidpack/camera/internal/MZVThreads.h>
#include <vidpack/foundation/MZVLogon.h>
#include <vidpack/foundation/MZVMessages.h>
#include <vidpack/foundation/MZVUtils.h>
#include <vidpack/foundation/Mzvstr.h>
#include <vidpack/platform/Timer.h>

namespace vidpack {

TZVCamera::TZVCamera(TComponent* owner)
    : TZVVideoSource(owner), FState(std::make_unique<TState>(*this)) {
  FState->Init();
}

TZVCamera::~TZVCamera() {
  BeginDestroy();
  FState->FSearch.FinishAnimation();
  ZVMessages().UnRegister2(this);
}

void TZVCamera::StopThreads() {
  FAborting = true;
  FState->FRequests.StopAll();
  FState->StopWorkers();
  LockCommands();
  FState->FPanTilt.StopTimer();
  FState->FSource.Stop();
  SetCameraControl(nullptr);
}

void TZVCamera::Loaded() {
  TZVVideoSource::Loaded();
  if (!IsDesigning()) FState->FSource.InitDevice(DeviceType(), VideoFormat());
}

void TZVCamera::Notification(TComponent* component) {
  if (FState->FCameraControl && component == &FState->FCameraControl->AsComponent())
    SetCameraControl(nullptr);
}

void TZVCamera::SetCamSound(TZVAudioSource* value) {
  auto* sound = dynamic_cast<TZVCamSound*>(value);
  if (value && !sound) throw EZVMediaError(mzvmsgErrorTZVCamSoundExpected);
  if (sound && FState->FCamSound && FState->FCamSound != sound) {
    throw EZVMediaError(mzvmsgErrorTZVCamSoundAlreadyAssigned);
  }
  FState->FCamSound = sound;
}

void TZVCamera::SetCameraControl(ICameraControl* value) {
  if (value == FState->FCameraControl) return;
  if (ICameraControl* old = std::exchange(FState->FCameraControl, value)) {
    RemoveFreeNotification(&old->AsComponent());
    old->UnRegisterCamera(*this);
  }
  if (!value) return;
  FreeNotification(&value->AsComponent());
  value->RegisterCamera(*this);
}

std::string TZVCamera::GetExtractCameraHost() const {
  std::string host = CameraHost();
  std::string path;
  uint16_t port = 0;
  if (host.empty()) ParseURL2(URL(), host, path, port, 0);
  return host;
}

uint16_t TZVCamera::GetExtractCameraPort() const {
  std::string host;
  std::string path;
  uint16_t port = CameraPort();
  if (const std::string url = URL(); port == 0 && !url.empty()) ParseURL2(url, host, path, port, 0);
  return port;
}

void TZVCamera::SetVideoImagesURLs(TStrings value) {
  FState->FVideoImages.With([&](TState::TVideoImages& images) { images.URLs = std::move(value); });
}

void TZVCamera::SetVideoImageIndex(int value) {
  FState->FVideoImages.With([value](TState::TVideoImages& images) {
    images.Index = std::clamp(value, 0, static_cast<int>(images.URLs.size()));
  });
}

std::string TZVCamera::TState::NextVideoImage() const {
  return FVideoImages.With([](TState::TVideoImages& images) {
    const int count = static_cast<int>(images.URLs.size());
    if (count == 0) return std::string();
    return images.URLs[std::exchange(images.Index, (images.Index + 1) % count) % count];
  });
}

TInetHandle TZVCamera::TState::OpenSession(TZVTimeOut timeOut, const TInterrupt* interrupt) const {
  const TZVProxySettings proxy = FProxyProperty.Settings();
  const std::string port = proxy.Port != 0 ? ":" + std::to_string(proxy.Port) : "";
  TInetHandle inet(InternetOpen(Owner.Agent(),
                                proxy.ProxyMode == zvmNoProxy ? "" : proxy.Host + port, interrupt));
  SetInetTimeOut(inet, timeOut);
  return inet;
}

void TZVCamera::DoGetLogin(TObject* sender, const std::string& realm, std::string& userName,
                           std::string& password, bool& proceed) {
  if (OnLogin) return OnLogin(sender, realm, userName, password, proceed);
  proceed = ShowLoginDialog(realm, userName, password);
}

bool TZVCamera::ShowLoginDialog(const std::string& realm, std::string& userName,
                                std::string& password) {
  if (!HasWidgetApplication()) return false;
  TfrmZVLogin form;
  form.Localize(Language());
  form.SetCaption(HideSecretsInURL(realm));  // an engine's realm is the address
  form.txtUsername.SetText(userName);
  form.txtPassword.SetText(password);
  if (form.ShowModal() != mrOk) return false;
  userName = form.txtUsername.Text();
  password = form.txtPassword.Text();
  return true;
}

void TZVCamera::DoPostMessage(int msg, uintptr_t wParam, intptr_t lParam) {
  ZVMessages().PostMessage2(this, msg, wParam, lParam);
}

void TZVCamera::TState::PostDataRead(int64_t size, const std::string& text) const {
  if (!FDebugDataRead) return;
  TZVCamera* const camera = &Owner;
  ZVMessages().PostCall(camera, [camera, size, text] { camera->ReportDataRead(size, text); });
}

void TZVCamera::ReportDataRead(int64_t size, const std::string& text) {
  if (!IsDestroying()) FState->FDebugDataRead(this, size, text);
}

// --- The state

void TZVCamera::TState::Init() {
  FFPS.With(ZVInitFPS);
  FParameters = std::make_unique<TZVCameraParameters>(&Owner);
  FCommands.HookUsers(FUsers);
  FCommands.AfterCommand = [this] { FPanTilt.SendPendingStops(); };
  FCommands.PrepareAgain = [this] { FSearch.PrepareAgain(); };
}

void TZVCamera::TState::StopWorkers() {
  FCommands.Abort();
  FSearch.Abort();
  FCommands.Join();
  FSearch.Join();
}

}  // namespace vidpack
