// The two counters that the views draw while a camera searches, in the classic look and the
// modern one, and the timer that advances them. Without a display there is nothing to advance.
// Main thread.
#pragma once

#include <vidpack/foundation/MZVAnimationCounter.h>
#include <vidpack/platform/Timer.h>

#include <functional>
#include <memory>

namespace vidpack {

class TSearchAnimation {
 public:
  // Without `timed` (a designing camera) it never runs. `advanced` follows each step.
  TSearchAnimation(bool timed, std::function<void()> advanced);

  void Start();
  void Finish();
  // Null while no search runs.
  const TZVCustomCameraAnimationCounter* Counter(bool modern) const {
    return (modern ? FModern : FClassic).get();
  }

 private:
  static constexpr int kStepMs = 250;

  void Advance();

  std::unique_ptr<TZVCustomCameraAnimationCounter> FClassic;
  std::unique_ptr<TZVCustomCameraAnimationCounter> FModern;
  std::function<void()> FAdvanced;
  std::unique_ptr<TTimer> FTimer;
};

}  // namespace vidpack
