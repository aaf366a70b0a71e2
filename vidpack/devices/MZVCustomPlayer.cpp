/*
 * Sets the request flag before signalling the event, so the woken thread finds it.
 */
#include <vidpack/devices/MZVCustomPlayer.h>

namespace vidpack {

void TZVCustomPlayer::RunVideo() {
  FRunRequest = true;
  Event.SetEvent();
}

void TZVCustomPlayer::StopVideo() {
  FStopRequest = true;
  Event.SetEvent();
}

}  // namespace vidpack
