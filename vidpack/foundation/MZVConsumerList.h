// Consumers come and go on the main thread while another thread hands frames to them. One lock
// over both means that no call reaches a consumer after it has been removed.
#pragma once

#include <vidpack/foundation/MZVCriticalSection.h>
#include <vidpack/platform/Errors.h>
#include <vidpack/platform/Export.h>

#include <algorithm>
#include <vector>

namespace vidpack {

// Keeps the order of adding, allows duplicates and owns nothing.
template <class TConsumer>
class VIDPACK_EXPORT TConsumerList {
 public:
  explicit TConsumerList(TZVCriticalSection& lock) : FLock(lock) {}

  // Takes no lock.
  int Count() const { return FCount; }

  void Add(TConsumer* consumer) {
    const TSafeLock lock(FLock);
    FEntries.push_back({consumer, FNextSerial++});
    ++FCount;
  }

  // Removes the first occurrence; an assertion failure when there is none.
  void Remove(TConsumer* consumer) {
    const TSafeLock lock(FLock);
    const auto found = std::ranges::find(FEntries, consumer, &TEntry::Consumer);
    Assert(found != FEntries.end());
    FEntries.erase(found);
    --FCount;
  }

  // Calls each under the lock; any thread.
  template <class TCall>
  void ForEach(TCall&& call) const {
    const TSafeLock lock(FLock);
    Notify(call);
  }

  // Calls each without holding the lock, so that the call may wait for a thread that needs it. For
  // the main thread, where consumers are removed. A call may remove any of them.
  template <class TCall>
  void Notify(TCall&& call) const {
    for (TEntry entry; FindAfter(entry);) call(*entry.Consumer);
  }

 private:
  struct TEntry {
    TConsumer* Consumer = nullptr;
    uint64_t Serial = 0;  // finds the place again after the list has changed
  };

  bool FindAfter(TEntry& entry) const {
    if (FCount == 0) return false;
    const TSafeLock lock(FLock);
    const auto next = std::ranges::upper_bound(FEntries, entry.Serial, {}, &TEntry::Serial);
    if (next == FEntries.end()) return false;
    entry = *next;
    return true;
  }

  TZVCriticalSection& FLock;
  std::vector<TEntry> FEntries;
  uint64_t FNextSerial = 1;
  std::atomic<int> FCount = 0;
};

}  // namespace vidpack
