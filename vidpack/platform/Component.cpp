#include <vidpack/platform/Application.h>
#include <vidpack/platform/Component.h>

#include <algorithm>

namespace vidpack {
namespace {

void RemoveOnce(std::vector<TComponent*>& list, TComponent* component) {
  if (const auto found = std::ranges::find(list, component); found != list.end()) list.erase(found);
}

}  // namespace

TComponent::TComponent(TComponent* owner)
    : FOwner(owner), FDesigning(owner && owner->IsDesigning()) {
  if (owner) owner->FOwned.push_back(this);
}

TComponent::~TComponent() {
  BeginDestroy();
  while (!FOwned.empty()) delete FOwned.back();
  // Links made after the notifications went out.
  for (TComponent* other : FLinked) std::erase(other->FLinked, this);
  if (FOwner) std::erase(FOwner->FOwned, this);
}

void TComponent::FreeNotification(TComponent* other) {
  if (!other || other == this) return;
  FLinked.push_back(other);
  other->FLinked.push_back(this);
}

void TComponent::RemoveFreeNotification(TComponent* other) {
  if (std::ranges::find(FLinked, other) == FLinked.end()) return;
  RemoveOnce(FLinked, other);
  RemoveOnce(other->FLinked, this);
}

void TComponent::BeginDestroy() {
  if (FDestroying.exchange(true)) return;
  CallAndReport([this] { StopThreads(); });
  // A notification may unlink or destroy others, so the list is read anew each time.
  while (!FLinked.empty()) {
    TComponent* other = FLinked.back();
    std::erase(FLinked, other);
    std::erase(other->FLinked, this);
    CallAndReport([&] { other->Notification(this); });
  }
}

}  // namespace vidpack
