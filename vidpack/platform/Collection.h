// An ordered list of setting objects (cells, accounts, senders) whose owner wants to hear of
// every change.
#pragma once

#include <vidpack/platform/Errors.h>
#include <vidpack/platform/Export.h>
#include <vidpack/platform/Object.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace vidpack {

// Items keep their addresses. It takes no lock.
template <class TItem>
class VIDPACK_EXPORT TCollection : public TPersistent {
 public:
  int Count() const { return static_cast<int>(FItems.size()); }

  // These throw EListError for an index outside the list.
  TItem& Items(int index) { return *FItems[Checked(index)]; }
  const TItem& Items(int index) const { return *FItems[Checked(index)]; }
  TItem& operator[](int index) { return Items(index); }
  const TItem& operator[](int index) const { return Items(index); }

  // -1 when it is not in the list.
  int IndexOf(const TItem* item) const {
    const auto found = std::ranges::find(FItems, item, &std::unique_ptr<TItem>::get);
    return found == FItems.end() ? -1 : static_cast<int>(found - FItems.begin());
  }

  void Delete(int index) {
    const std::unique_ptr<TItem> item = std::move(FItems[Checked(index)]);
    FItems.erase(FItems.begin() + index);
    Removed(*item);
    Changed();
  }

  void Clear() {
    BeginUpdate();
    while (Count() > 0) Delete(Count() - 1);
    EndUpdate();
  }

  // Between the two, Update is held back; it comes once, at the last EndUpdate.
  void BeginUpdate() { ++FUpdateCount; }
  void EndUpdate() {
    --FUpdateCount;
    Changed();
  }
  bool IsUpdating() const { return FUpdateCount > 0; }

  // Items call this when one of their settings changes.
  void Changed() {
    if (!IsUpdating()) Update();
  }

  // Over the items' unique_ptrs.
  auto begin() const { return FItems.begin(); }
  auto end() const { return FItems.end(); }

 protected:
  TItem& Append(std::unique_ptr<TItem> item) {
    TItem& added = *FItems.emplace_back(std::move(item));
    Changed();
    return added;
  }

  // The item has left the list and is about to be destroyed. Not called by the destructor.
  virtual void Removed(TItem& /*item*/) {}
  virtual void Update() {}

 private:
  size_t Checked(int index) const {
    CheckIndex(index, FItems.size());
    return static_cast<size_t>(index);
  }

  std::vector<std::unique_ptr<TItem>> FItems;
  int FUpdateCount = 0;
};

}  // namespace vidpack
