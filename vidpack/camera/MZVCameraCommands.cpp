// The camera's commands to an IP camera: the command threads, their ends, the accounts and what
// the camera offers. Main thread.
#include <vidpack/camera/MZVCamera.h>
#include <vidpack/camera/control/MZVIPCamAPI.h>
#include <vidpack/camera/internal/MZVCamCommandThread.h>
#include <vidpack/camera/internal/MZVSearchCamThreads.h>

namespace vidpack {

void TZVCamera::InitCommands() {
  FParameters = std::make_unique<TZVCameraParameters>(this);
  FUsers.OnAppend = [this](TZVCamUser& user) { HookAppendUser(user); };
  FUsers.OnModify = [this](TZVCamUser& user) { HookModifyUser(user); };
  FUsers.OnRemove = [this](TZVCamUser& user) { HookRemoveUser(user); };
  if (IsDesigning()) return;
  FTimerMove = std::make_unique<TTimer>(kMoveRepeatMs, [this](TObject*) { DoTimerMove(); });
  FTimerMove->SetEnabled(false);
  FTimerSearchAnimation =
      std::make_unique<TTimer>(kSearchAnimationMs, [this](TObject*) { DoTimerSearchAnimation(); });
  FTimerSearchAnimation->SetEnabled(false);
}

void TZVCamera::DoSetUserAccess(TZVUserAccess value) {
  FUserAccess = value;
  FIsControllableCamera = value == uaOperator || value == uaAdmin;
}

bool TZVCamera::MultiExecute(const std::string& url, TZVCamCommand command,
                             const TCommandDone& done) {
  return MultiExecutePair(url, "", command, done);
}

bool TZVCamera::MultiExecutePair(const std::string& url1, const std::string& url2,
                                 TZVCamCommand command, const TCommandDone& done,
                                 bool ignoreCommandLock) {
  if (!CanCommand(ignoreCommandLock) || IsDestroying()) return false;
  return StartCommand(std::make_unique<TZVCamCommandThread>(*this, url1, url2, command), done);
}

bool TZVCamera::MultiExecuteVideoProperty(const std::string& url, TZVCamCommand command) {
  return MultiExecute(url, command,
                      [this](TZVCamCommandThread& thread) { ThreadDoneVideoProperty(thread); });
}

// Each waiter keeps its own thread; the list lets Abort and the destructor reach them all.
bool TZVCamera::StartCommand(std::unique_ptr<TZVCamCommandThread> thread, const TCommandDone& done,
                             bool holdsLock) {
  if (holdsLock) LockCommands();
  TZVCamCommandThread* const started = thread.get();
  FThreadExecute = started;
  FCommandThreads.push_back(started);
  const TCommandDone handler =
      done ? done : [this](TZVCamCommandThread& ended) { ThreadExecuteDone(ended); };
  started->OnTerminate = [this, handler, started](TObject*) {
    std::erase(FCommandThreads, started);
    if (IsDestroying()) {
      if (FThreadExecute == started) FThreadExecute = nullptr;
      return;
    }
    handler(*started);
  };
  if (CommandMode() == zvsmNoWait) {
    StartSelfFreeing(std::move(thread));
    return true;
  }
  StartThread(*thread);
  thread->WaitFor();
  if (FThreadExecute == started) FThreadExecute = nullptr;
  return thread->Result();
}

void TZVCamera::CommandEnded(TZVCamCommandThread& thread) {
  FResult = thread.Result();
  if (CommandMode() == zvsmNoWait && FThreadExecute == &thread) FThreadExecute = nullptr;
  UnlockCommands();
}

void TZVCamera::ThreadExecuteDone(TZVCamCommandThread& thread) {
  CommandEnded(thread);
  SendPendingStops();
}

void TZVCamera::ThreadDoneVideoProperty(TZVCamCommandThread& thread) {
  CommandEnded(thread);
  try {
    if (FResult) GetVideoProperty();
  } catch (const EConvertError&) {
  }
  // A picture setting is no move: only the host hears of it, not the joystick, views or senders.
  OnMoved(this, FResult ? kStatusSuccess : kStatusFailure);
  SendPendingStops();
}

void TZVCamera::SetProperty(TZVCamPropertyGroup group, const std::string& url) {
  if (!CanCommand() || IPCameraTypes().IsEmpty() || url.empty() || IsDestroying()) return;
  StartCommand(
      std::make_unique<TZVCamCommandThread>(*this, url, "", zvcmdNone),
      [this, group](TZVCamCommandThread& thread) { ThreadDoneSetProperty(thread, group); }, false);
}

void TZVCamera::ThreadDoneSetProperty(TZVCamCommandThread& thread, TZVCamPropertyGroup group) {
  FResult = thread.Result();
  if (CommandMode() == zvsmNoWait && FThreadExecute == &thread) FThreadExecute = nullptr;
  if (FResult) {
    // A reply that cannot be read must not escape the termination handler.
    try {
      if (group == zvcpAll) {
        PrepareAgain();
      } else if (TZVBaseProperty* object = FParameters->GroupObject(group)) {
        object->GetProperties();
      }
    } catch (const EConvertError&) {
    }
  }
  EndApplyProperties(FResult);
}

void TZVCamera::WaitThreadExecute() {
  while (!FCommandThreads.empty()) {
    TZVCamCommandThread* const running = FCommandThreads.back();
    if (running->IsCaller()) return;
    running->WaitFor();
  }
}

void TZVCamera::StopCommandThreads() {
  for (TZVCamCommandThread* running : FCommandThreads) running->Abort();
  for (TZVBaseCamThread* running : FSearchWorkers) running->Abort();
  WaitThreadExecute();
  while (!FSearchWorkers.empty()) {
    TZVBaseCamThread* const running = FSearchWorkers.back();
    if (running->IsCaller()) break;
    running->WaitFor();
  }
}

bool TZVCamera::CallIPCameraMethod(TZVCamMethod method, const std::string& param1) {
  if (DeviceType() != zvdtIPCamera) return false;
  std::string reply;
  return TZVIPCameraAPI::CallMethod(this, method, param1, reply);
}

bool TZVCamera::GetVideoProperty() {
  return DeviceType() == zvdtIPCamera && TZVIPCameraAPI::GetFromCamera(this, zvcpImageSettings);
}

void TZVCamera::EndApplyProperties(bool success) {
  if (!AreCommandsLocked()) OnSetProperty(this, success ? kStatusSuccess : kStatusFailure);
}

// --- Accounts

void TZVCamera::HookAppendUser(TZVCamUser& user) {
  if (DeviceType() == zvdtIPCamera) TZVIPCameraAPI::ChangeUsers(this, zvcioAdd, user.Index());
}

void TZVCamera::HookModifyUser(TZVCamUser& user) {
  if (DeviceType() == zvdtIPCamera) TZVIPCameraAPI::ChangeUsers(this, zvcioModify, user.Index());
}

void TZVCamera::HookRemoveUser(TZVCamUser& user) {
  if (DeviceType() == zvdtIPCamera) TZVIPCameraAPI::ChangeUsers(this, zvcioDelete, user.Index());
}

void TZVCamera::AddUser(const std::string& userName, const std::string& password,
                        TZVUserAccess access) {
  FUsers.AddUser(userName, password, access);
}

// The hook runs while the Old values still name the account as the camera has it.
void TZVCamera::ModifyUser(int index, const std::string& userName, const std::string& password,
                           TZVUserAccess access) {
  TZVCamUser& user = FUsers[index];
  FUsers.BeginUpdate();
  user.SetUserName(userName);
  user.SetPassword(password);
  user.SetAccess(access);
  FUsers.EndUpdate();
  HookModifyUser(user);
  user.SyncOldValues();
}

bool TZVCamera::RefreshUsers() { return TZVIPCameraAPI::GetFromCamera(this, zvcpUsers); }

// --- What the camera offers

namespace {

constexpr TZVCamMethods kStreamMethods{zvcm_VideoStream, zvcm_SnapShot};
constexpr TZVCamProperties kLocalPictureProperties{zvcp_FlipHorizontally, zvcp_FlipVertically,
                                                   zvcp_VideoResolution, zvcp_Brightness,
                                                   zvcp_Contrast};
constexpr std::array kCameraGroups{zvcpImageSettings, zvcpUsers, zvcpNone};

template <class TSetOf, class TGetter>
TSetOf UnionOverGroups(const TZVCamera& camera, TGetter getter) {
  TSetOf all;
  for (const TZVCamPropertyGroup group : kCameraGroups) all = all | getter(&camera, group);
  return all;
}

}  // namespace

// Each is the parameter model's set, and what the camera has by its source.
TZVCamProperties TZVCamera::GetAvailableCamProperties() const {
  return FParameters->GetAvailableCamProperties() |
         SourceCamProperties(TZVIPCameraAPI::GetAvailableProperties);
}

TZVCamMethods TZVCamera::GetAvailableCamMethods() const {
  return FParameters->GetAvailableCamMethods() |
         SourceCamMethods(TZVIPCameraAPI::GetAvailableMethods);
}

TZVCamProperties TZVCamera::GetAccessibleCamProperties() const {
  return FParameters->GetAccessibleCamProperties() |
         SourceCamProperties(TZVIPCameraAPI::GetAccessibleProperties);
}

TZVCamMethods TZVCamera::GetAccessibleCamMethods() const {
  return FParameters->GetAccessibleCamMethods() |
         SourceCamMethods(TZVIPCameraAPI::GetAccessibleMethods);
}

TZVCamProperties TZVCamera::SourceCamProperties(TPropertiesOfGroup ofGroup) const {
  switch (DeviceType()) {
    case zvdtIPCamera:
      return UnionOverGroups<TZVCamProperties>(*this, ofGroup);
    case zvdtDesktop:
    case zvdtFile:
      return kLocalPictureProperties;
    case zvdtWebCamera:
      return WebCamProperties();
    default:
      return {};
  }
}

TZVCamMethods TZVCamera::SourceCamMethods(TMethodsOfGroup ofGroup) const {
  if (DeviceType() == zvdtIPCamera) return UnionOverGroups<TZVCamMethods>(*this, ofGroup);
  if (DeviceType() == zvdtWebCamera) return WebCamMethods();
  return kStreamMethods;
}

// Computed afresh: the device's controls are known only once it is open.
TZVCamProperties TZVCamera::WebCamProperties() const {
  TZVCamProperties properties;
  TZVCustomWebCam* const webCam = WebCamDevice();
  if (!webCam) return properties;
  const TZVWebCamProperties offered = webCam->GetAvailableProperties();
  constexpr std::pair<TZVWebCamProperty, TZVCamProperty> kPicture[] = {
      {zvwcpBrightness, zvcp_Brightness},
      {zvwcpContrast, zvcp_Contrast},
      {zvwcpSaturation, zvcp_Saturation},
      {zvwcpSharpness, zvcp_Sharpness}};
  for (const auto& [control, property] : kPicture) {
    if (offered.Contains(control)) properties.Include(property);
  }
  return properties;
}

TZVCamMethods TZVCamera::WebCamMethods() const {
  TZVCamMethods methods = kStreamMethods;
  TZVCustomWebCam* const webCam = WebCamDevice();
  if (!webCam) return methods;
  const TZVWebCamProperties offered = webCam->GetAvailableProperties();
  if (offered.Contains(zvwcpPan) || offered.Contains(zvwcpTilt)) methods.Include(zvcm_Move);
  return methods;
}

}  // namespace vidpack
