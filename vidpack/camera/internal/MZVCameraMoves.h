// What pan and tilt remember between a move and its stop. Each straight direction and each patrol
// knows whether it moves, whether its command is still on its way, and whether a stop waits for
// that command, so that a stop is never lost and the camera never keeps turning. A diagonal counts
// as its two parts. TCameraPanTilt sends the commands; this only keeps the books. Main thread.
#pragma once

#include <vidpack/foundation/MZVTypeEnums.h>
#include <vidpack/platform/Export.h>

#include <array>
#include <optional>
#include <vector>

namespace vidpack {

class VIDPACK_INTERNAL TCameraMoves {
 public:
  struct TFlags {
    bool Moving = false;
    bool Executing = false;  // its command is on its way
    bool Stopped = false;
    bool NeedStop = false;  // sent when the command that is on its way ends
  };

  // The directions whose flags a move or its end touches: none for the home position.
  static std::vector<TZVCamMovementEx> Parts(TZVCamMovementEx direction);
  static bool IsFlagged(TZVCamMovementEx direction);

  // False when a part still waits for a stop, or, for a `command`, still sends one.
  bool Begin(TZVCamMovementEx direction, bool command);
  // Forgets a move that could not be sent.
  void Forget(TZVCamMovementEx direction);
  // A stop of this direction would count: it moved, and no stop came or waits.
  bool IsStopDue(TZVCamMovementEx direction) const;
  // False when it was not moving.
  bool MarkStopped(TZVCamMovementEx direction);
  // For the stop of everything: the straight directions stop, the patrols are left alone.
  void PrepareStopAll();
  // The repeat timer is off: everything counts as stopped.
  void StopAll();
  // What the repeat timer sends again: a diagonal when two parts move.
  std::optional<TZVCamMovementEx> Repeated() const;

  TFlags& operator[](TZVCamMovementEx direction) { return FFlags.at(direction); }
  const TFlags& operator[](TZVCamMovementEx direction) const { return FFlags.at(direction); }

 private:
  std::array<TFlags, zvdDown + 1> FFlags{};
};

}  // namespace vidpack
