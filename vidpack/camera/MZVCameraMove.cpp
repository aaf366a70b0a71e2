// Pan and tilt. Each straight direction remembers whether it moves, whether its command is still
// on its way, and whether a stop waits for that command, so that a stop is never lost and the
// camera never keeps turning. Main thread.
#include <vidpack/camera/MZVCamera.h>
#include <vidpack/camera/control/MZVIPCamAPI.h>
#include <vidpack/camera/internal/MZVCamCommandThread.h>
#include <vidpack/platform/Timer.h>

namespace vidpack {

namespace {

constexpr std::array<TZVCamCommand, zvdDownRight + 1> kDirectionCommands{
    zvcmdNone,        zvcmdMoveHPatrol,  zvcmdMoveVPatrol,  zvcmdMoveLeft,
    zvcmdMoveUp,      zvcmdMoveRight,    zvcmdMoveDown,     zvcmdMoveLeftUp,
    zvcmdMoveRightUp, zvcmdMoveLeftDown, zvcmdMoveRightDown};

// The four straight directions, as the stop of all of them goes.
constexpr std::array kStraight{zvdLeft, zvdUp, zvdRight, zvdDown};

bool IsFlagged(TZVCamMovementEx direction) {
  return direction >= zvdHPatrol && direction <= zvdDown;
}
bool IsDiagonal(TZVCamMovementEx direction) {
  return direction >= zvdUpLeft && direction <= zvdDownRight;
}

// A diagonal as its horizontal and its vertical part.
std::array<TZVCamMovementEx, 2> SplitDirection(TZVCamMovementEx direction) {
  switch (direction) {
    case zvdUpLeft:
      return {zvdLeft, zvdUp};
    case zvdUpRight:
      return {zvdRight, zvdUp};
    case zvdDownLeft:
      return {zvdLeft, zvdDown};
    case zvdDownRight:
      return {zvdRight, zvdDown};
    case zvdUp:
    case zvdDown:
      return {zvdLeft, direction};
    default:
      return {direction, zvdUp};
  }
}

// The directions whose flags a move or its end touches.
std::vector<TZVCamMovementEx> FlaggedParts(TZVCamMovementEx direction) {
  if (IsDiagonal(direction)) {
    const auto parts = SplitDirection(direction);
    return {parts[0], parts[1]};
  }
  if (IsFlagged(direction)) return {direction};
  return {};
}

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

bool TZVCamera::InitMovement(TZVCamMovementEx direction, bool command) {
  const std::vector<TZVCamMovementEx> parts = FlaggedParts(direction);
  for (const TZVCamMovementEx part : parts) {
    const TMoveFlags& flags = FMoves[part];
    if ((command && flags.Executing) || flags.NeedStop) return false;
  }
  for (const TZVCamMovementEx part : parts) {
    TMoveFlags& flags = FMoves[part];
    flags.Executing = command;
    flags.NeedStop = false;
    flags.Moving = true;
    flags.Stopped = false;  // a new move makes the next stop count
  }
  return true;
}

bool TZVCamera::InitStopMovement1(TZVCamMovementEx direction) const {
  return IsFlagged(direction) && !FMoves[direction].Stopped && !FMoves[direction].NeedStop;
}

bool TZVCamera::InitStopMovement2(TZVCamMovementEx direction) {
  TMoveFlags& flags = FMoves[direction];
  if (!flags.Moving) return false;
  flags.NeedStop = false;
  flags.Stopped = true;
  flags.Moving = false;
  return true;
}

bool TZVCamera::Move(TZVCamMovementEx direction) {
  if (DeviceType() == zvdtIPCamera) return MoveIPCamera(direction);
  if (DeviceType() != zvdtWebCamera) return false;
  TZVCustomWebCam* const webCam = WebCamDevice();
  if (!webCam || !InitMovement(direction, false) || !webCam->Move(direction)) return false;
  if (direction >= zvdLeft && direction <= zvdDownRight) EnableTimerMove();
  return true;
}

bool TZVCamera::MoveIPCamera(TZVCamMovementEx direction) {
  if (AreCommandsLocked() || !InitMovement(direction, true)) return false;
  std::string url1;
  std::string url2;
  TZVIPCameraAPI::GetMoveURLs(this, GetRealDirection(direction), url1, url2);
  const bool needsTimer = TZVIPCameraAPI::NeedsMoveTimer(this, direction);
  if (url1.empty()) {
    for (const TZVCamMovementEx part : FlaggedParts(direction)) FMoves[part] = TMoveFlags{};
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
      (InitStopMovement1(direction) || InitStopMovement2(direction)))
    DisableTimerMove();
  return false;
}

bool TZVCamera::StopMoveIPCamera(TZVCamMovementEx direction) {
  if (!InitStopMovement1(direction)) return false;
  TMoveFlags& flags = FMoves[direction];
  if (flags.Executing) {
    flags.NeedStop = true;  // sent when the move's command ends
    if (CommandMode() == zvsmNoWait) return true;
    WaitThreadExecute();
    return FResult;
  }
  if (AreCommandsLocked()) {
    flags.NeedStop = true;  // sent when the command that holds the lock ends
    return true;
  }
  if (!InitStopMovement2(direction)) return false;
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
  for (const TZVCamMovementEx direction : kStraight) FMoves[direction].Moving = true;
  FMoves[zvdHPatrol].Moving = false;
  FMoves[zvdVPatrol].Moving = false;
  for (const TZVCamMovementEx direction : kStraight) MoveStop(direction);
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
  RaiseMoved(FResult ? kStatusSuccess : kStatusFailure);
  const TZVCamCommand command = thread.Command();
  if (command >= zvcmdMoveLeft && command <= zvcmdMoveVPatrol) {
    for (const TZVCamMovementEx part : FlaggedParts(CommandToDirection(command))) {
      TMoveFlags& flags = FMoves[part];
      flags.Executing = false;
      if (std::exchange(flags.NeedStop, false) && FResult) MoveStop(part);
      // The stop above may have met the lock, and then waits; it must not be taken for stale.
      if (!flags.NeedStop) flags.Stopped = false;
    }
  }
  SendPendingStops();
}

void TZVCamera::SendPendingStops() {
  for (int direction = zvdHPatrol; direction <= zvdDown; ++direction) {
    if (AreCommandsLocked() || IsDestroying()) return;
    TMoveFlags& flags = FMoves[direction];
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
  if (FTimerMove && !FTimerMove->Enabled() && (type == zvdtIPCamera || type == zvdtWebCamera)) {
    FTimerMove->SetEnabled(true);
  }
}

void TZVCamera::DisableTimerMove() {
  if (FTimerMove) FTimerMove->SetEnabled(false);
  for (int direction = zvdHPatrol; direction <= zvdDown; ++direction) {
    FMoves[direction] = TMoveFlags{.Stopped = true};
  }
}

void TZVCamera::DoTimerMove() {
  const TZVDeviceType type = DeviceType();
  if (AreCommandsLocked() || (type != zvdtIPCamera && type != zvdtWebCamera)) return;
  const bool up = FMoves[zvdUp].Moving;
  const bool down = FMoves[zvdDown].Moving;
  const bool left = FMoves[zvdLeft].Moving;
  const bool right = FMoves[zvdRight].Moving;
  struct TChoice {
    bool Holds;
    TZVCamMovementEx Direction;
  };
  const std::array<TChoice, 8> choices{{{up && left, zvdUpLeft},
                                        {up && right, zvdUpRight},
                                        {down && left, zvdDownLeft},
                                        {down && right, zvdDownRight},
                                        {up, zvdUp},
                                        {down, zvdDown},
                                        {left, zvdLeft},
                                        {right, zvdRight}}};
  const auto chosen = std::ranges::find(choices, true, &TChoice::Holds);
  if (chosen != choices.end()) Move(chosen->Direction);
}

}  // namespace vidpack
