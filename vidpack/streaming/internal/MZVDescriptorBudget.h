// The descriptors that the connections of every listener in the process hold: the receivers', the
// pulling senders' and the media servers'. They share one budget below the process's limit, so
// that a flood at one listener leaves descriptors for the others and for whatever else the process
// opens, and one address may hold only a quarter of it.
#pragma once

#include <vidpack/platform/Export.h>

#include <cstdint>
#include <utility>

namespace vidpack {

// What all connections hold now.
VIDPACK_INTERNAL int64_t ConnectionDescriptors();

// One connection's share; it goes back with the object.
class VIDPACK_INTERNAL TZVDescriptorShare {
 public:
  TZVDescriptorShare() = default;
  TZVDescriptorShare(TZVDescriptorShare&& other) noexcept
      : FHost(other.FHost), FCount(std::exchange(other.FCount, 0)) {}
  TZVDescriptorShare& operator=(TZVDescriptorShare&& other) noexcept {
    std::swap(FHost, other.FHost);
    std::swap(FCount, other.FCount);
    return *this;
  }
  ~TZVDescriptorShare();

  // `count` descriptors for a connection from `host`; empty when the process, or that address,
  // has no room for them.
  static TZVDescriptorShare Take(uint32_t host, int count);
  explicit operator bool() const { return FCount > 0; }

 private:
  uint32_t FHost = 0;
  int FCount = 0;
};

}  // namespace vidpack
