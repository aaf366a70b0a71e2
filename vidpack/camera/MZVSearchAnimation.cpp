#include <vidpack/camera/internal/MZVSearchAnimation.h>

namespace vidpack {

TSearchAnimation::TSearchAnimation(bool timed, std::function<void()> advanced)
    : FAdvanced(std::move(advanced)) {
  if (!timed) return;
  FTimer = std::make_unique<TTimer>(kStepMs, [this](TObject*) { Advance(); });
  FTimer->SetEnabled(false);
}

void TSearchAnimation::Start() {
  const IZVSearchAnimation* animation = ZVSearchAnimation();
  if (!FTimer || !animation) return;
  for (const bool modern : {false, true}) {
    auto& counter = modern ? FModern : FClassic;
    if (counter) {
      counter->Reset();
    } else {
      counter = animation->CreateCounter(modern);
    }
  }
  FTimer->SetEnabled(true);
}

void TSearchAnimation::Advance() {
  if (const IZVSearchAnimation* animation = ZVSearchAnimation()) {
    animation->Next(false, FClassic.get());
    animation->Next(true, FModern.get());
  }
  if (FAdvanced) FAdvanced();
}

void TSearchAnimation::Finish() {
  if (FTimer) FTimer->SetEnabled(false);
  FClassic.reset();
  FModern.reset();
}

}  // namespace vidpack
