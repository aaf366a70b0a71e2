#pragma once

#include <vidpack/camera/MZVCamera.h>

#include "tests/support/MjpegCamera.h"
#include "tests/support/Wait.h"

namespace vidpack::test {

// A camera, without FFmpeg, and a record of its events.
struct TWatchedCamera {
  explicit TWatchedCamera(const std::string& url = "");

  [[nodiscard]] bool WaitForFrames(size_t count) const;
  [[nodiscard]] bool WaitForNumber(int number) const;
  [[nodiscard]] bool WaitForSize(TSize size) const;
  // The status of the stream's or file's end; -1 when none comes.
  int WaitForEnd();

  TStrings Events;
  int Status = -1;
  TGuarded<std::vector<int>> Numbers;  // NumberOf each frame
  TGuarded<TZVMBitmap> LastFrame;
  std::atomic<int> LoginFailures = 0;
  TZVCamera Camera;  // last, so that it goes first
};

}  // namespace vidpack::test
