// Where a running animation stands. Its runner owns the counter (a searching camera its two, a
// view its wait counter), and the animations that draw and advance it live in display/, above the
// sources. A source reaches the search animation through ZVSearchAnimation(). Main thread.
#pragma once

#include <memory>

namespace vidpack {

class TZVCustomCameraAnimationCounter {
 public:
  virtual ~TZVCustomCameraAnimationCounter() = default;
  virtual void Reset() { Counter = 0; }

  int Counter = 0;
};

// The two search looks, as a searching source needs them; `newStyle` picks the modern one.
class IZVSearchAnimation {
 public:
  virtual std::unique_ptr<TZVCustomCameraAnimationCounter> CreateCounter(bool newStyle) const = 0;
  virtual void Next(bool newStyle, TZVCustomCameraAnimationCounter* counter) const = 0;

 protected:
  ~IZVSearchAnimation() = default;
};

// The display unit names its animation here as the library loads; nullptr until then.
using TZVSearchAnimationGetter = const IZVSearchAnimation& (*)();
void SetZVSearchAnimation(TZVSearchAnimationGetter getter);
const IZVSearchAnimation* ZVSearchAnimation();

}  // namespace vidpack
