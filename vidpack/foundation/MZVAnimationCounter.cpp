#include <vidpack/foundation/MZVAnimationCounter.h>

#include <atomic>

namespace vidpack {

namespace {

// Constant-initialised, so that it is ready whichever unit the loader starts first.
constinit std::atomic<TZVSearchAnimationGetter> gSearchAnimation = nullptr;

}  // namespace

void SetZVSearchAnimation(TZVSearchAnimationGetter getter) { gSearchAnimation = getter; }

const IZVSearchAnimation* ZVSearchAnimation() {
  const TZVSearchAnimationGetter getter = gSearchAnimation;
  return getter ? &getter() : nullptr;
}

}  // namespace vidpack
