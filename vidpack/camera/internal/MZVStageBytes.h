// The bytes that wait between the stages of a camera. A camera that falls behind, or sends a large
// picture, makes them grow to megabytes for a while. Blocks that large have pages of their own from
// the system and go back to it when freed: from the allocator, freeing one would raise its mapping
// threshold, and every later block of that size would stay in the heap of the thread that freed it.
#pragma once

#include <vidpack/platform/System.h>

#include <cstdint>
#include <new>
#include <vector>

namespace vidpack {

template <class T>
struct TStageAllocator {
  using value_type = T;
  static constexpr size_t kMappedFrom = 128 << 10;

  TStageAllocator() = default;
  template <class U>
  TStageAllocator(const TStageAllocator<U>&) noexcept {}  // NOLINT(google-explicit-constructor)

  T* allocate(size_t count) {
    const size_t bytes = count * sizeof(T);
    return static_cast<T*>(bytes >= kMappedFrom ? MapPages(bytes) : ::operator new(bytes));
  }
  void deallocate(T* block, size_t count) noexcept {
    const size_t bytes = count * sizeof(T);
    if (bytes >= kMappedFrom) {
      UnmapPages(block, bytes);
    } else {
      ::operator delete(block);
    }
  }
  template <class U>
  bool operator==(const TStageAllocator<U>&) const noexcept {
    return true;
  }
};

using TStageBytes = std::vector<uint8_t, TStageAllocator<uint8_t>>;

}  // namespace vidpack
