// Pan and tilt: the commands of a move and of its stop; TCameraMoves keeps the books. Main thread.
#include <vidpack/camera/control/MZVIPCamAPI.h>
#include <vidpack/camera/internal/MZVCamCommandThread.h>
#include <vidpack/camera/internal/MZVCameraState.h>
#include <vidpack/platform/MainThread.h>
#include <vidpack/platform/Timer.h>

namespace vidpack {

namespace {

constexpr std::array<TZVCamCommand, zvdDownRight + 1> kDirectionCommands{
    zvcmdNone,        zvcmdMoveHPatrol,  zvcmdMoveVPatrol,  zvcmdMoveLeft,
    zvcmdMoveUp,      zvcmdMoveRight,    zvcmdMoveDown,     zvcmdMoveLeftUp,
    zvcmdMoveRightUp, zvcmdMoveLeftDown, zvcmdMoveRightDown};

TZVCamMovementEx Mirror(TZVCamMovementEx direction, TZVCamMovementEx a, TZVCamMovementEx b) {
  if (direction == a) return b;
  if (direction == b) return a;
  return direction;
}

}  // namespace

TZVCamCommand TZVCamera::DirectionToCommand(TZVCamMovementEx direction) {
  return kDirectionCommands.at(direction);
}

TZVCamMovementEx TZVCamera::CommandToDirection(TZVCamCommand command) {
  const auto found = std::ranges::find(kDirectionCommands, command);
  if (command == zvcmdNone || found == kDirectionCommands.end()) return zvdLeft;
  return static_cast<TZVCamMovementEx>(found - kDirectionCommands.begin());
}

// --- The camera's calls

bool TZVCamera::Move(TZVCamMovementEx direction) { return FState->FPanTilt.Move(direction); }

bool TZVCamera::MoveStop(TZVCamMovementEx direction) {
  return FState->FPanTilt.MoveStop(direction);
}

bool TZVCamera::MoveStop() { return FState->FPanTilt.MoveStopAll(); }

bool TZVCamera::CanMove(TZVCamMovementEx direction) const {
  return FState->FPanTilt.CanMove(direction);
}

// --- Pan and tilt

TCameraPanTilt::TCameraPanTilt(TZVCamera& camera, TCameraCommands& commands, bool timed)
    : FCamera(camera), FCommands(commands) {
  if (!timed) return;
  FTimer = std::make_unique<TTimer>(kRepeatMs, [this](TObject*) { Repeat(); });
  FTimer->SetEnabled(false);
}

TZVCamMovementEx TCameraPanTilt::RealDirection(TZVCamMovementEx direction) const {
  if (FCamera.GetFlipHorizontally()) {
    direction = Mirror(direction, zvdLeft, zvdRight);
    direction = Mirror(direction, zvdUpLeft, zvdUpRight);
    direction = Mirror(direction, zvdDownLeft, zvdDownRight);
  }
  if (FCamera.GetFlipVertically()) {
    direction = Mirror(direction, zvdUp, zvdDown);
    direction = Mirror(direction, zvdUpLeft, zvdDownLeft);
    direction = Mirror(direction, zvdUpRight, zvdDownRight);
  }
  return direction;
}

bool TCameraPanTilt::Move(TZVCamMovementEx direction) {
  AssertMainThread();
  if (FCamera.DeviceType() == zvdtIPCamera) return MoveIPCamera(direction);
  if (FCamera.DeviceType() != zvdtWebCamera) return false;
  TZVCustomWebCam* const webCam = FCamera.WebCamDevice();
  if (!webCam || !FMoves.Begin(direction, false) || !webCam->Move(direction)) return false;
  if (direction >= zvdLeft && direction <= zvdDownRight) EnableTimer();
  return true;
}

bool TCameraPanTilt::MoveIPCamera(TZVCamMovementEx direction) {
  if (FCommands.IsLocked() || !FMoves.Begin(direction, true)) return false;
  std::string url1;
  std::string url2;
  TZVIPCameraAPI::GetMoveURLs(&FCamera, RealDirection(direction), url1, url2);
  const bool needsTimer = TZVIPCameraAPI::NeedsMoveTimer(&FCamera, direction);
  if (url1.empty()) {
    FMoves.Forget(direction);
    return false;
  }
  const bool result = FCommands.Execute(
      url1, url2, TZVCamera::DirectionToCommand(direction),
      [this](TZVCamCommandThread& thread) { CommandDone(thread); }, false);
  if (needsTimer) EnableTimer();
  return result;
}

bool TCameraPanTilt::MoveStop(TZVCamMovementEx direction) {
  AssertMainThread();
  if (FCamera.DeviceType() == zvdtIPCamera) return StopIPCamera(direction);
  // A web camera moves by steps of the repeat timer, which the stop ends.
  if (FCamera.DeviceType() == zvdtWebCamera &&
      (FMoves.IsStopDue(direction) || FMoves.MarkStopped(direction)))
    DisableTimer();
  return false;
}

bool TCameraPanTilt::StopIPCamera(TZVCamMovementEx direction) {
  if (!FMoves.IsStopDue(direction)) return false;
  TCameraMoves::TFlags& flags = FMoves[direction];
  if (flags.Executing) {
    flags.NeedStop = true;  // sent when the move's command ends
    if (FCommands.Mode() == zvsmNoWait) return true;
    FCommands.WaitAll();
    return FCommands.Result();
  }
  if (FCommands.IsLocked()) {
    flags.NeedStop = true;  // sent when the command that holds the lock ends
    return true;
  }
  if (!FMoves.MarkStopped(direction)) return false;
  const std::string url = TZVIPCameraAPI::GetStopURL(&FCamera, RealDirection(direction));
  const bool needsTimer = TZVIPCameraAPI::NeedsMoveTimer(&FCamera, direction);
  bool result = false;
  if (!url.empty()) {
    result = FCommands.Execute(
        url, "", TZVCamera::DirectionToCommand(direction),
        [this](TZVCamCommandThread& thread) { CommandDone(thread); }, false);
  }
  if (needsTimer) {
    result = true;
    DisableTimer();
  }
  return result;
}

bool TCameraPanTilt::MoveStopAll() {
  AssertMainThread();
  if (FCommands.IsLocked()) return false;
  FMoves.PrepareStopAll();
  for (const TZVCamMovementEx direction : {zvdLeft, zvdUp, zvdRight, zvdDown}) MoveStop(direction);
  return true;
}

bool TCameraPanTilt::CanMove(TZVCamMovementEx direction) const {
  if (!FCamera.IsVideoPlaying() || !FCamera.GetAccessibleCamMethods().Contains(zvcm_Move))
    return false;
  if (FCamera.DeviceType() != zvdtWebCamera) return true;
  TZVCustomWebCam* const webCam = FCamera.WebCamDevice();
  return webCam && webCam->CanMove(direction);
}

void TCameraPanTilt::CommandDone(const TZVCamCommandThread& thread) {
  FCommands.Ended(thread);
  const bool succeeded = FCommands.Result();
  RaiseMoved(succeeded ? kStatusSuccess : kStatusFailure);
  const TZVCamCommand command = thread.Command();
  if (command >= zvcmdMoveLeft && command <= zvcmdMoveVPatrol) {
    for (const TZVCamMovementEx part :
         TCameraMoves::Parts(TZVCamera::CommandToDirection(command))) {
      TCameraMoves::TFlags& flags = FMoves[part];
      flags.Executing = false;
      if (std::exchange(flags.NeedStop, false) && FCommands.Result()) MoveStop(part);
      // The stop above may have met the lock, and then waits; it must not be taken for stale.
      if (!flags.NeedStop) flags.Stopped = false;
    }
  }
  SendPendingStops();
}

void TCameraPanTilt::SendPendingStops() {
  for (int direction = zvdHPatrol; direction <= zvdDown; ++direction) {
    if (FCommands.IsLocked() || FCamera.IsDestroying()) return;
    TCameraMoves::TFlags& flags = FMoves[static_cast<TZVCamMovementEx>(direction)];
    if (!flags.NeedStop || flags.Executing) continue;
    flags.NeedStop = false;
    MoveStop(static_cast<TZVCamMovementEx>(direction));
  }
}

void TCameraPanTilt::RaiseMoved(int status) const {
  TZVCamera& camera = FCamera;
  camera.OnMoved(&camera, status);
  camera.CtrlDoneControlEvent(&camera, status);
  camera.CamViews().ForEach([&](IVideoViewer& view) { view.ViewerDoneControl(&camera, status); });
  camera.CamSenders().ForEach(
      [&](IMediaSender& sender) { sender.SenderDoneControl(&camera, status); });
}

void TCameraPanTilt::EnableTimer() {
  const TZVDeviceType type = FCamera.DeviceType();
  if (FTimer && !FTimer->Enabled() && (type == zvdtIPCamera || type == zvdtWebCamera))
    FTimer->SetEnabled(true);
}

void TCameraPanTilt::DisableTimer() {
  if (FTimer) FTimer->SetEnabled(false);
  FMoves.StopAll();
}

void TCameraPanTilt::StopTimer() {
  if (FTimer) FTimer->SetEnabled(false);
}

void TCameraPanTilt::Repeat() {
  const TZVDeviceType type = FCamera.DeviceType();
  if (FCommands.IsLocked() || (type != zvdtIPCamera && type != zvdtWebCamera)) return;
  if (const auto repeated = FMoves.Repeated()) Move(*repeated);
}

}  // namespace vidpack
