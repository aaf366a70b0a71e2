// A camera component playing a web camera, with a record of what it did: shared by the tests
// against the fake device and those against the kernel's test driver in the virtual machine.
#pragma once

#include <vidpack/camera/MZVCamera.h>

#include <atomic>
#include <functional>
#include <vector>

#include "tests/support/Wait.h"

namespace vidpack::test {

struct TWatchedWebCam {
  // `isGood`, when given, judges each frame; those it calls false are counted in BadFrames.
  explicit TWatchedWebCam(TZVVideoResolution resolution = zvDefault, double rate = 25,
                          std::function<bool(const TZVMBitmap&)> isGood = nullptr)
      : IsGood(std::move(isGood)) {
    Camera.SetVideoResolution(resolution);
    Camera.SetFramePerSec(rate);
    Camera.OnEndVideoStream = [this](TObject*, int status) { Ends.push_back(status); };
    Camera.OnStartVideoStream = [this](TObject*) { ++Starts; };
    Camera.OnGetImage = [this](TObject*, TZVMBitmap& frame) {
      if (IsGood && !IsGood(frame)) ++BadFrames;
      Last.Set(frame);
      ++Frames;
    };
    Camera.SetDeviceType(zvdtWebCamera);
    Camera.SetVideoDeviceIndex(0);
  }

  [[nodiscard]] bool WaitForFrames(int count) {
    const int wanted = Frames + count;
    return PumpUntil([&] { return Frames >= wanted; });
  }
  TSize LastSize() const { return Last.Get().ClientRect().Size(); }

  // Before the camera, which calls it until it goes.
  const std::function<bool(const TZVMBitmap&)> IsGood;
  std::vector<int> Ends;
  int Starts = 0;
  std::atomic<int> Frames = 0;
  std::atomic<int> BadFrames = 0;
  TGuarded<TZVMBitmap> Last;
  TZVCamera Camera;
};

}  // namespace vidpack::test
