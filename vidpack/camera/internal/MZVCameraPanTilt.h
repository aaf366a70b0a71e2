// Pan and tilt: the commands of a move and of its stop to an IP camera, the steps of a web camera,
// and the timer that repeats a move while it lasts. TCameraMoves keeps the books, so that a stop
// that comes while its move is on its way goes after it. Main thread.
#pragma once

#include <vidpack/camera/internal/MZVCameraCommands.h>
#include <vidpack/camera/internal/MZVCameraMoves.h>
#include <vidpack/platform/Timer.h>

#include <memory>

namespace vidpack {

class TCameraPanTilt {
 public:
  // Without `timed` (a designing camera) nothing repeats.
  TCameraPanTilt(TZVCamera& camera, TCameraCommands& commands, bool timed);

  bool Move(TZVCamMovementEx direction);
  bool MoveStop(TZVCamMovementEx direction);
  // The straight directions; the patrols go on.
  bool MoveStopAll();
  bool CanMove(TZVCamMovementEx direction) const;

  // Sends the stops that waited for the command lock.
  void SendPendingStops();
  // For the camera's end.
  void StopTimer();

 private:
  static constexpr int kRepeatMs = 100;

  // The direction as the camera sees it, after the picture's mirroring.
  TZVCamMovementEx RealDirection(TZVCamMovementEx direction) const;
  bool MoveIPCamera(TZVCamMovementEx direction);
  bool StopIPCamera(TZVCamMovementEx direction);
  void CommandDone(const TZVCamCommandThread& thread);
  void RaiseMoved(int status) const;
  void EnableTimer();
  void DisableTimer();
  void Repeat();

  TZVCamera& FCamera;
  TCameraCommands& FCommands;
  TCameraMoves FMoves;
  std::unique_ptr<TTimer> FTimer;
};

}  // namespace vidpack
