// The camera's commands to an IP camera: the command threads, their ends, the accounts and what
// the camera offers. Main thread.
#include <vidpack/camera/control/MZVIPCamAPI.h>
#include <vidpack/camera/internal/MZVCamCommandThread.h>
#include <vidpack/camera/internal/MZVCamUserHooks.h>
#include <vidpack/camera/internal/MZVCameraState.h>
#include <vidpack/camera/internal/MZVSearchCamThreads.h>
#include <vidpack/platform/MainThread.h>
#include <vidpack/platform/internal/ScopeExit.h>

namespace vidpack {

void TZVCamera::DoSetUserAccess(TZVUserAccess value) {
  FState->FUserAccess = value;
  FState->FIsControllableCamera = value == uaOperator || value == uaAdmin;
}

bool TZVCamera::MultiExecute(const std::string& url, TZVCamCommand command,
                             const TCommandDone& done) {
  return MultiExecute2(url, "", command, done);
}

bool TZVCamera::MultiExecute2(const std::string& url1, const std::string& url2,
                              TZVCamCommand command, const TCommandDone& done,
                              bool ignoreCommandLock) {
  return FState->FCommands.Execute(url1, url2, command, done, ignoreCommandLock);
}

bool TZVCamera::MultiExecuteVideoProperty(const std::string& url, TZVCamCommand command) {
  return FState->FCommands.ExecuteVideoProperty(url, command);
}

void TZVCamera::ThreadDoneVideoPropertyFor(TZVCamCommandThread& thread) {
  FState->FCommands.EndedWithVideoProperty(thread);
}

void TZVCamera::SetProperty(TZVCamPropertyGroup group, const std::string& url) {
  FState->FCommands.SetProperty(group, url);
}

void TZVCamera::WaitThreadExecute() { FState->FCommands.WaitAll(); }

// --- The command threads

bool TCameraCommands::CanCommand(bool ignoreCommandLock) const {
  return (ignoreCommandLock || !IsLocked()) && Camera().DeviceType() == zvdtIPCamera;
}

bool TCameraCommands::Execute(const std::string& url1, const std::string& url2,
                              TZVCamCommand command, const TDone& done, bool ignoreCommandLock) {
  AssertMainThread();
  if (!CanCommand(ignoreCommandLock) || Camera().IsDestroying()) return false;
  return Start(std::make_unique<TZVCamCommandThread>(FHost, url1, url2, command), done, true);
}

bool TCameraCommands::ExecuteVideoProperty(const std::string& url, TZVCamCommand command) {
  return Execute(
      url, "", command, [this](TZVCamCommandThread& thread) { EndedWithVideoProperty(thread); },
      false);
}

bool TCameraCommands::Start(std::unique_ptr<TZVCamCommandThread> thread, const TDone& done,
                            bool holdsLock) {
  if (holdsLock) Lock();
  const TDone handler = done ? done : [this](TZVCamCommandThread& ended) {
    Ended(ended);
    RunAfterCommand();
  };
  auto ended = [this, handler](TZVCamCommandThread& thread, int) {
    if (!Camera().IsDestroying()) handler(thread);
  };
  if (Mode() == zvsmNoWait) {
    FThreads.Start(std::move(thread), ended);
    return true;
  }
  return FThreads.Run(std::move(thread), ended) == kStatusSuccess;
}

void TCameraCommands::Ended(const TZVCamCommandThread& thread) {
  FResult = thread.Result();
  Unlock();
}

void TCameraCommands::EndedWithVideoProperty(const TZVCamCommandThread& thread) {
  Ended(thread);
  TZVCamera& camera = Camera();
  try {
    if (FResult) camera.GetVideoProperty();
  } catch (const EConvertError&) {
  }
  // A picture setting is no move: only the host hears of it, not the joystick, views or senders.
  camera.OnMoved(&camera, FResult ? kStatusSuccess : kStatusFailure);
  RunAfterCommand();
}

void TCameraCommands::SetProperty(TZVCamPropertyGroup group, const std::string& url) {
  AssertMainThread();
  TZVCamera& camera = Camera();
  if (!CanCommand() || camera.IPCameraTypes().IsEmpty() || url.empty() || camera.IsDestroying())
    return;
  Start(
      std::make_unique<TZVCamCommandThread>(FHost, url, "", zvcmdNone),
      [this, group](TZVCamCommandThread& thread) { EndedWithSetProperty(thread, group); }, false);
}

void TCameraCommands::EndedWithSetProperty(const TZVCamCommandThread& thread,
                                           TZVCamPropertyGroup group) {
  FResult = thread.Result();
  TZVCamera& camera = Camera();
  if (FResult) {
    // A reply that cannot be read must not escape the termination handler.
    try {
      if (group == zvcpAll) {
        if (PrepareAgain) PrepareAgain();
      } else if (TZVBaseProperty* object = camera.Parameters().GroupObject(group)) {
        object->GetProperties();
      }
    } catch (const EConvertError&) {
    }
  }
  camera.EndApplyProperties(FResult);
}

void TCameraCommands::WaitAll() {
  AssertMainThread();
  while (FThreads.IsJoinable()) FThreads.Join();
}

// --- Accounts

namespace {

// Puts back the values that the camera still has, and runs no hook. A change that did not reach
// the camera must not become the account's old values, or the next change would name an account
// that the camera does not have.
void PutBack(TZVCamUserCollection& users, TZVCamUser& user) {
  users.BeginUpdate();
  const TScopeExit endUpdate([&] { users.EndUpdate(); });
  user.SetUserName(user.OldUserName());
  user.SetPassword(user.OldPassword());
  user.SetAccess(user.OldAccess());
}

}  // namespace

void TCameraCommands::HookUsers(TZVCamUserCollection& users) {
  const auto change = [this](TZVCollectionItemOperation operation) {
    return [this, operation](TZVCamUser& user) {
      TZVCamera& camera = Camera();
      if (camera.DeviceType() != zvdtIPCamera) return;
      // A camera whose maker writes no accounts keeps the edit in the list, as it always has.
      if (TZVIPCameraAPI::ChangeUsers(&camera, operation, user.Index()) ||
          !TZVIPCameraAPI::WritesUsers(&camera))
        return;
      // Otherwise the list keeps the accounts as the camera has them.
      if (operation == zvcioModify) return PutBack(user.Collection(), user);
      RefuseUserChange();
    };
  };
  users.OnAppend = change(zvcioAdd);
  users.OnModify = change(zvcioModify);
  users.OnRemove = change(zvcioDelete);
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
  if (FState->FUsers.OnModify) FState->FUsers.OnModify(user);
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

using TPropertiesOfGroup = TZVCamProperties (*)(const TZVCamera*, TZVCamPropertyGroup);
using TMethodsOfGroup = TZVCamMethods (*)(const TZVCamera*, TZVCamPropertyGroup);

// What the camera has by its source.
TZVCamProperties SourceCamProperties(const TZVCamera& camera, TPropertiesOfGroup ofGroup) {
  switch (camera.DeviceType()) {
    case zvdtIPCamera:
      return UnionOverGroups<TZVCamProperties>(camera, ofGroup);
    case zvdtDesktop:
    case zvdtFile:
      return kLocalPictureProperties;
    case zvdtWebCamera:
      return camera.WebCamProperties();
    default:
      return {};
  }
}

TZVCamMethods SourceCamMethods(const TZVCamera& camera, TMethodsOfGroup ofGroup) {
  if (camera.DeviceType() == zvdtIPCamera) return UnionOverGroups<TZVCamMethods>(camera, ofGroup);
  if (camera.DeviceType() == zvdtWebCamera) return camera.WebCamMethods();
  return kStreamMethods;
}

}  // namespace

// Each is the parameter model's set, and what the camera has by its source.
TZVCamProperties TZVCamera::GetAvailableCamProperties() const {
  return FState->FParameters->GetAvailableCamProperties() |
         SourceCamProperties(*this, TZVIPCameraAPI::GetAvailableProperties);
}

TZVCamMethods TZVCamera::GetAvailableCamMethods() const {
  return FState->FParameters->GetAvailableCamMethods() |
         SourceCamMethods(*this, TZVIPCameraAPI::GetAvailableMethods);
}

TZVCamProperties TZVCamera::GetAccessibleCamProperties() const {
  return FState->FParameters->GetAccessibleCamProperties() |
         SourceCamProperties(*this, TZVIPCameraAPI::GetAccessibleProperties);
}

TZVCamMethods TZVCamera::GetAccessibleCamMethods() const {
  return FState->FParameters->GetAccessibleCamMethods() |
         SourceCamMethods(*this, TZVIPCameraAPI::GetAccessibleMethods);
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
