#include <vidpack/camera/internal/MZVCameraMoves.h>

#include <algorithm>

namespace vidpack {

namespace {

constexpr std::array kStraight{zvdLeft, zvdUp, zvdRight, zvdDown};

bool IsDiagonal(TZVCamMovementEx direction) {
  return direction >= zvdUpLeft && direction <= zvdDownRight;
}

// A diagonal as its horizontal and its vertical part.
std::array<TZVCamMovementEx, 2> SplitDiagonal(TZVCamMovementEx direction) {
  switch (direction) {
    case zvdUpLeft:
      return {zvdLeft, zvdUp};
    case zvdUpRight:
      return {zvdRight, zvdUp};
    case zvdDownLeft:
      return {zvdLeft, zvdDown};
    default:
      return {zvdRight, zvdDown};
  }
}

}  // namespace

bool TCameraMoves::IsFlagged(TZVCamMovementEx direction) {
  return direction >= zvdHPatrol && direction <= zvdDown;
}

std::vector<TZVCamMovementEx> TCameraMoves::Parts(TZVCamMovementEx direction) {
  if (IsDiagonal(direction)) {
    const auto parts = SplitDiagonal(direction);
    return {parts[0], parts[1]};
  }
  if (IsFlagged(direction)) return {direction};
  return {};
}

bool TCameraMoves::Begin(TZVCamMovementEx direction, bool command) {
  const std::vector<TZVCamMovementEx> parts = Parts(direction);
  for (const TZVCamMovementEx part : parts) {
    const TFlags& flags = FFlags[part];
    if ((command && flags.Executing) || flags.NeedStop) return false;
  }
  for (const TZVCamMovementEx part : parts) {
    TFlags& flags = FFlags[part];
    flags.Executing = command;
    flags.NeedStop = false;
    flags.Moving = true;
    flags.Stopped = false;  // a new move makes the next stop count
  }
  return true;
}

void TCameraMoves::Forget(TZVCamMovementEx direction) {
  for (const TZVCamMovementEx part : Parts(direction)) FFlags[part] = TFlags{};
}

bool TCameraMoves::IsStopDue(TZVCamMovementEx direction) const {
  return IsFlagged(direction) && !FFlags[direction].Stopped && !FFlags[direction].NeedStop;
}

bool TCameraMoves::MarkStopped(TZVCamMovementEx direction) {
  TFlags& flags = FFlags.at(direction);
  if (!flags.Moving) return false;
  flags.NeedStop = false;
  flags.Stopped = true;
  flags.Moving = false;
  return true;
}

void TCameraMoves::PrepareStopAll() {
  for (const TZVCamMovementEx direction : kStraight) FFlags[direction].Moving = true;
  FFlags[zvdHPatrol].Moving = false;
  FFlags[zvdVPatrol].Moving = false;
}

void TCameraMoves::StopAll() {
  for (int direction = zvdHPatrol; direction <= zvdDown; ++direction) {
    FFlags[direction] = TFlags{.Stopped = true};
  }
}

std::optional<TZVCamMovementEx> TCameraMoves::Repeated() const {
  const bool up = FFlags[zvdUp].Moving;
  const bool down = FFlags[zvdDown].Moving;
  const bool left = FFlags[zvdLeft].Moving;
  const bool right = FFlags[zvdRight].Moving;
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
  if (chosen == choices.end()) return std::nullopt;
  return chosen->Direction;
}

}  // namespace vidpack
