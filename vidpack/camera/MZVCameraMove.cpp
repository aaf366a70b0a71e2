// Pan and tilt: the commands of a move and of its stop; TCameraMoves keeps the books. Main thread.
#include <vidpack/camera/control/MZVIPCamAPI.h>
#include <vidpack/camera/internal/MZVCamCommandThread.h>
#include <vidpack/camera/internal/MZVCameraState.h>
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

TZVCamMovementEx TZVCamera::GetRealDirection(TZVCamMovementEx direction) const {
  if (GetFlipHorizontally()) {
    direction = Mirror(direction, zvdLeft, zvdRight);
    direction = Mirror(direction, zvdUpLeft, zvdUpRight);
    direction = Mirror(direction, zvdDownLeft, zvdDownRight);
  }
  if (GetFlipVertically()) {
    direction = Mirror(direction, zvdUp, zvdDown);
    direction = Mirror(direction, zvdUpLeft, zvdDownLeft);
    direction = Mirror(direction, zvdUpRight, zvdDownRight);
  }
  return direction;
}

bool TZVCamera::Move(TZVCamMovementEx direction) {
  if (DeviceType() == zvdtIPCamera) return MoveIPCamera(direction);
  if (DeviceType() != zvdtWebCamera) return false;
  TZVCustomWebCam* const webCam = WebCamDevice();
  if (!webCam || !FState->FMoves.Begin(direction, false) || !webCam->Move(direction)) return false;
  if (direction >= zvdLeft && direction <= zvdDownRight) EnableTimerMove();
  return true;
}

bool TZVCamera::MoveIPCamera(TZVCamMovementEx direction) {
  if (AreCommandsLocked() || !FState->FMoves.Begin(direction, true)) return false;
  std::string url1;
  std::string url2;
  TZVIPCameraAPI::GetMoveURLs(this, GetRealDirection(direction), url1, url2);
  const bool needsTimer = TZVIPCameraAPI::NeedsMoveTimer(this, direction);
  if (url1.empty()) {
    FState->FMoves.Forget(direction);
    return false;
  }
  const auto done = [this](TZVCamCommandThread& thread) { ThreadCallMoveDone(thread); };
  const TZVCamCommand command = DirectionToCommand(direction);
  const bool result = url2.empty() ? MultiExecute(url1, command, done)
                                   : MultiExecutePair(url1, url2, command, done);
  if (needsTimer) EnableTimerMove();
  return result;
}

bool TZVCamera::MoveStop(TZVCamMovementEx direction) {
  if (DeviceType() == zvdtIPCamera) return StopMoveIPCamera(direction);
  // A web camera moves by steps of the repeat timer, which the stop ends.
  if (DeviceType() == zvdtWebCamera &&
      (FState->FMoves.IsStopDue(direction) || FState->FMoves.MarkStopped(direction)))
    DisableTimerMove();
  return false;
}

bool TZVCamera::StopMoveIPCamera(TZVCamMovementEx direction) {
  if (!FState->FMoves.IsStopDue(direction)) return false;
  TCameraMoves::TFlags& flags = FState->FMoves[direction];
  if (flags.Executing) {
    flags.NeedStop = true;  // sent when the move's command ends
    if (CommandMode() == zvsmNoWait) return true;
    WaitThreadExecute();
    return FState->FResult;
  }
  if (AreCommandsLocked()) {
    flags.NeedStop = true;  // sent when the command that holds the lock ends
    return true;
  }
  if (!FState->FMoves.MarkStopped(direction)) return false;
  const std::string url = TZVIPCameraAPI::GetStopURL(this, GetRealDirection(direction));
  const bool needsTimer = TZVIPCameraAPI::NeedsMoveTimer(this, direction);
  bool result = false;
  if (!url.empty()) {
    result = MultiExecute(url, DirectionToCommand(direction),
                          [this](TZVCamCommandThread& thread) { ThreadCallMoveDone(thread); });
  }
  if (needsTimer) {
    result = true;
    DisableTimerMove();
  }
  return result;
}

bool TZVCamera::MoveStop() {
  if (AreCommandsLocked()) return false;
  FState->FMoves.PrepareStopAll();
  for (const TZVCamMovementEx direction : {zvdLeft, zvdUp, zvdRight, zvdDown}) MoveStop(direction);
  return true;
}

bool TZVCamera::CanMove(TZVCamMovementEx direction) const {
  if (!IsVideoPlaying() || !GetAccessibleCamMethods().Contains(zvcm_Move)) return false;
  if (DeviceType() != zvdtWebCamera) return true;
  TZVCustomWebCam* const webCam = WebCamDevice();
  return webCam && webCam->CanMove(direction);
}

void TZVCamera::ThreadCallMoveDone(TZVCamCommandThread& thread) {
  CommandEnded(thread);
  RaiseMoved(FState->FResult ? kStatusSuccess : kStatusFailure);
  const TZVCamCommand command = thread.Command();
  if (command >= zvcmdMoveLeft && command <= zvcmdMoveVPatrol) {
    for (const TZVCamMovementEx part : TCameraMoves::Parts(CommandToDirection(command))) {
      TCameraMoves::TFlags& flags = FState->FMoves[part];
      flags.Executing = false;
      if (std::exchange(flags.NeedStop, false) && FState->FResult) MoveStop(part);
      // The stop above may have met the lock, and then waits; it must not be taken for stale.
      if (!flags.NeedStop) flags.Stopped = false;
    }
  }
  SendPendingStops();
}

void TZVCamera::SendPendingStops() {
  for (int direction = zvdHPatrol; direction <= zvdDown; ++direction) {
    if (AreCommandsLocked() || IsDestroying()) return;
    TCameraMoves::TFlags& flags = FState->FMoves[static_cast<TZVCamMovementEx>(direction)];
    if (!flags.NeedStop || flags.Executing) continue;
    flags.NeedStop = false;
    MoveStop(static_cast<TZVCamMovementEx>(direction));
  }
}

void TZVCamera::RaiseMoved(int status) {
  OnMoved(this, status);
  CtrlDoneControlEvent(this, status);
  CamViews().ForEach([&](IVideoViewer& view) { view.ViewerDoneControl(this, status); });
  CamSenders().ForEach([&](IMediaSender& sender) { sender.SenderDoneControl(this, status); });
}

void TZVCamera::EnableTimerMove() {
  const TZVDeviceType type = DeviceType();
  if (FState->FTimerMove && !FState->FTimerMove->Enabled() &&
      (type == zvdtIPCamera || type == zvdtWebCamera)) {
    FState->FTimerMove->SetEnabled(true);
  }
}

void TZVCamera::DisableTimerMove() {
  if (FState->FTimerMove) FState->FTimerMove->SetEnabled(false);
  FState->FMoves.StopAll();
}

void TZVCamera::DoTimerMove() {
  const TZVDeviceType type = DeviceType();
  if (AreCommandsLocked() || (type != zvdtIPCamera && type != zvdtWebCamera)) return;
  if (const auto repeated = FState->FMoves.Repeated()) Move(*repeated);
}

}  // namespace vidpack
