// Where a running animation stands. Its runner owns the counter (a searching camera its two, a
// view its wait counter), and the animations that draw and advance it live in display/, above the
// sources. A source reaches the search animation through ZVSearchAnimation(). Main thread.
#pragma once

#include <vidpack/platform/Export.h>

#include <memory>

namespace vidpack {

class VIDPACK_EXPORT TZVCustomCameraAnimationCounter {
 public:
  virtual ~TZVCustomCameraAnimationCounter() = default;
  virtual void Reset() { Counter = 0; }

  int Counter = 0;
};

// The two search looks, as a searching source needs them; `newStyle` picks the modern one.
class VIDPACK_EXPORT IZVSearchAnimation {
 public:
  virtual std::unique_ptr<TZVCustomCameraAnimationCounter> CreateCounter(bool newStyle) const = 0;
  virtual void Next(bool newStyle, TZVCustomCameraAnimationCounter* counter) const = 0;

 protected:
  ~IZVSearchAnimation() = default;
};

// The display unit names its animation here as the library loads; nullptr until then.
using TZVSearchAnimationGetter = const IZVSearchAnimation& (*)();
VIDPACK_EXPORT void SetZVSearchAnimation(TZVSearchAnimationGetter getter);
VIDPACK_EXPORT const IZVSearchAnimation* ZVSearchAnimation();

}  // namespace vidpack
