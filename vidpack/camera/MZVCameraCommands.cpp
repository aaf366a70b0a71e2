// The camera's commands to an IP camera: the command threads, their ends, the accounts and what
// the camera offers. Main thread.
#include <vidpack/camera/control/MZVIPCamAPI.h>
#include <vidpack/camera/internal/MZVCamCommandThread.h>
#include <vidpack/camera/internal/MZVCameraState.h>
#include <vidpack/camera/internal/MZVSearchCamThreads.h>

namespace vidpack {

void TZVCamera::InitCommands() {
  FState->FParameters = std::make_unique<TZVCameraParameters>(this);
  FState->FUsers.OnAppend = [this](TZVCamUser& user) { HookAppendUser(user); };
  FState->FUsers.OnModify = [this](TZVCamUser& user) { HookModifyUser(user); };
  FState->FUsers.OnRemove = [this](TZVCamUser& user) { HookRemoveUser(user); };
  if (IsDesigning()) return;
  FState->FTimerMove = std::make_unique<TTimer>(kMoveRepeatMs, [this](TObject*) { DoTimerMove(); });
  FState->FTimerMove->SetEnabled(false);
}

void TZVCamera::DoSetUserAccess(TZVUserAccess value) {
  FState->FUserAccess = value;
  FState->FIsControllableCamera = value == uaOperator || value == uaAdmin;
}

bool TZVCamera::MultiExecute(const std::string& url, TZVCamCommand command,
                             const TCommandDone& done) {
  return MultiExecutePair(url, "", command, done);
}

bool TZVCamera::MultiExecutePair(const std::string& url1, const std::string& url2,
                                 TZVCamCommand command, const TCommandDone& done,
                                 bool ignoreCommandLock) {
  if (!CanCommand(ignoreCommandLock) || IsDestroying()) return false;
  return StartCommand(std::make_unique<TZVCamCommandThread>(*FState, url1, url2, command), done);
}

bool TZVCamera::MultiExecuteVideoProperty(const std::string& url, TZVCamCommand command) {
  return MultiExecute(url, command,
                      [this](TZVCamCommandThread& thread) { ThreadDoneVideoProperty(thread); });
}

// The waited ones too belong to the set, so that Abort and the destructor reach them all.
bool TZVCamera::StartCommand(std::unique_ptr<TZVCamCommandThread> thread, const TCommandDone& done,
                             bool holdsLock) {
  if (holdsLock) LockCommands();
  const TCommandDone handler =
      done ? done : [this](TZVCamCommandThread& ended) { ThreadExecuteDone(ended); };
  auto ended = [this, handler](TZVCamCommandThread& thread, int) {
    if (!IsDestroying()) handler(thread);
  };
  if (CommandMode() == zvsmNoWait) {
    FState->FCommands.Start(std::move(thread), ended);
    return true;
  }
  return FState->FCommands.Run(std::move(thread), ended) == kStatusSuccess;
}

void TZVCamera::CommandEnded(TZVCamCommandThread& thread) {
  FState->FResult = thread.Result();
  UnlockCommands();
}

void TZVCamera::ThreadExecuteDone(TZVCamCommandThread& thread) {
  CommandEnded(thread);
  SendPendingStops();
}

void TZVCamera::ThreadDoneVideoProperty(TZVCamCommandThread& thread) {
  CommandEnded(thread);
  try {
    if (FState->FResult) GetVideoProperty();
  } catch (const EConvertError&) {
  }
  // A picture setting is no move: only the host hears of it, not the joystick, views or senders.
  OnMoved(this, FState->FResult ? kStatusSuccess : kStatusFailure);
  SendPendingStops();
}

void TZVCamera::SetProperty(TZVCamPropertyGroup group, const std::string& url) {
  if (!CanCommand() || IPCameraTypes().IsEmpty() || url.empty() || IsDestroying()) return;
  StartCommand(
      std::make_unique<TZVCamCommandThread>(*FState, url, "", zvcmdNone),
      [this, group](TZVCamCommandThread& thread) { ThreadDoneSetProperty(thread, group); }, false);
}

void TZVCamera::ThreadDoneSetProperty(TZVCamCommandThread& thread, TZVCamPropertyGroup group) {
  FState->FResult = thread.Result();
  if (FState->FResult) {
    // A reply that cannot be read must not escape the termination handler.
    try {
      if (group == zvcpAll) {
        PrepareAgain();
      } else if (TZVBaseProperty* object = FState->FParameters->GroupObject(group)) {
        object->GetProperties();
      }
    } catch (const EConvertError&) {
    }
  }
  EndApplyProperties(FState->FResult);
}

// Also those that the ends of the waited ones start.
void TZVCamera::WaitThreadExecute() {
  while (FState->FCommands.IsJoinable()) FState->FCommands.Join();
}

void TZVCamera::StopCommandThreads() {
  FState->FCommands.Abort();
  FState->FSearch.Abort();
  FState->FProbes.Abort();
  FState->FCommands.Join();
  FState->FSearch.Join();
  FState->FProbes.Join();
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
  FState->FUsers.AddUser(userName, password, access);
}

// The hook runs while the Old values still name the account as the camera has it.
void TZVCamera::ModifyUser(int index, const std::string& userName, const std::string& password,
                           TZVUserAccess access) {
  TZVCamUser& user = FState->FUsers[index];
  FState->FUsers.BeginUpdate();
  user.SetUserName(userName);
  user.SetPassword(password);
  user.SetAccess(access);
  FState->FUsers.EndUpdate();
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
  return FState->FParameters->GetAvailableCamProperties() |
         SourceCamProperties(TZVIPCameraAPI::GetAvailableProperties);
}

TZVCamMethods TZVCamera::GetAvailableCamMethods() const {
  return FState->FParameters->GetAvailableCamMethods() |
         SourceCamMethods(TZVIPCameraAPI::GetAvailableMethods);
}

TZVCamProperties TZVCamera::GetAccessibleCamProperties() const {
  return FState->FParameters->GetAccessibleCamProperties() |
         SourceCamProperties(TZVIPCameraAPI::GetAccessibleProperties);
}

TZVCamMethods TZVCamera::GetAccessibleCamMethods() const {
  return FState->FParameters->GetAccessibleCamMethods() |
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
