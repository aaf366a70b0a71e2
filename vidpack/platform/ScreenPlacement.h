// Where a control lies on the screen, and what of its own window may cover it: for hosts that
// want to know which part of a control the user can see. Main thread.
#pragma once

#include <vidpack/platform/Export.h>
#include <vidpack/platform/Geometry.h>

#include <vector>

namespace vidpack {

class TControl;

// All in screen coordinates.
struct VIDPACK_EXPORT TScreenPlacement {
  TRect Client;
  // The part of its screen that windows may use (without the desktop's panels).
  TRect WorkArea;
  // The client area of its top-level window.
  TRect TopLevelClient;
  // The visible controls of that window that were placed in it after this one, outside it.
  std::vector<TRect> Later;
};

VIDPACK_EXPORT TScreenPlacement ScreenPlacement(const TControl& control);

}  // namespace vidpack
