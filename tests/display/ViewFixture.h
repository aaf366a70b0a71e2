// A view on the screen, fed by a real camera that paints its own frames, and the pixels that the
// screen shows of it.
#pragma once

#include <vidpack/camera/MZVCamera.h>
#include <vidpack/display/MZVCamView.h>

#include "tests/support/Wait.h"

namespace vidpack::test {

// A camera of painted frames in one colour, 640 x 480 unless the test asks for another size.
struct TPaintedCamera {
  TPaintedCamera();
  ~TPaintedCamera();

  std::atomic<TColor> Color = clRed;
  TZVCamera Camera;
};

// A frame of one colour.
TZVMBitmap SolidFrame(TColor color, int width = 640, int height = 480);

// Shows the view as a window of its own at the screen's top left.
void ShowAt(TZVCamView& view, const TRect& bounds);

// What the screen shows at a point of the view, 0xRRGGBB.
uint32_t ScreenPixel(const TZVCamView& view, int x, int y);

// Until the view has painted what it took.
[[nodiscard]] bool WaitForPaint(TZVCamView& view);

}  // namespace vidpack::test
