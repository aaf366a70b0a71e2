// Components point at each other without owning each other, and either may go first. Free
// notifications let the one that stays drop its pointer.
#pragma once

#include <vidpack/platform/Export.h>
#include <vidpack/platform/Object.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace vidpack {

// Lives on the stack, in a unique_ptr, or is given an owner that deletes it. Made, linked and
// destroyed on the main thread; its states may be read on any.
class VIDPACK_EXPORT TComponent : public TPersistent {
 public:
  explicit TComponent(TComponent* owner = nullptr);
  ~TComponent() override;

  TComponent* Owner() const { return FOwner; }

  const std::string& Name() const { return FName; }
  void SetName(std::string value) { FName = std::move(value); }

  // A component in a form designer shows its settings but opens no device and no connection.
  // A new component takes this state from its owner.
  bool IsDesigning() const { return FDesigning; }
  void SetDesigning(bool value) { FDesigning = value; }

  // Between BeginLoading and Loaded a host restores stored properties in any order; those that
  // start something take effect in Loaded.
  bool IsLoading() const { return FLoading; }
  void BeginLoading() { FLoading = true; }
  virtual void Loaded() { FLoading = false; }

  bool IsDestroying() const { return FDestroying; }

  // From now on each of the two gets a Notification when the other is destroyed. The calls are
  // counted, so two properties may name the same component.
  void FreeNotification(TComponent* other);
  void RemoveFreeNotification(TComponent* other);

 protected:
  // Every destructor calls this first. It marks the component, runs StopThreads and sends the free
  // notifications while all members are alive. Only the first call does anything.
  void BeginDestroy();

  // Stops whatever could still call into the component from another thread.
  virtual void StopThreads() {}

  // `component` is being destroyed, but is still whole: unregister from it and forget it.
  virtual void Notification(TComponent* /*component*/) {}

  // Points `link` at `target` and moves the free notification along.
  template <class TTarget>
  void Relink(TTarget*& link, TTarget* target) {
    RemoveFreeNotification(link);
    link = target;
    FreeNotification(target);
  }

 private:
  TComponent* FOwner;
  std::vector<TComponent*> FOwned;
  std::vector<TComponent*> FLinked;
  std::string FName;
  std::atomic<bool> FDesigning;
  std::atomic<bool> FLoading = false;
  std::atomic<bool> FDestroying = false;
};

}  // namespace vidpack
