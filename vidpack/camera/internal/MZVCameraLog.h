// Why a camera's reader, session or command ended in failure, for whoever looks into a camera that
// shows nothing. The lines go to the vidpack.camera log, which the host switches on; the address
// is shown without its login.
#pragma once

#include <vidpack/camera/MZVCamera.h>
#include <vidpack/platform/DebugText.h>

namespace vidpack {

inline void LogCameraFailure(std::string_view address, std::string_view what) {
  if (!IsDebugTextOn("camera")) return;
  DebugText("camera", "camera " + HideSecretsInURL(address) + ": " + std::string(what));
}

}  // namespace vidpack
