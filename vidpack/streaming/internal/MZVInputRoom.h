// The bytes that wait in the input of the process's connections: packets that have not come whole
// and the payloads inflated from them. Peers choose how many, so those of every receiver, pulling
// sender and media server in the process count against one budget; a connection that would take
// it beyond is refused, and the others go on.
#pragma once

#include <vidpack/platform/Export.h>

#include <atomic>
#include <cstdint>

namespace vidpack {

inline constexpr int64_t kMostInputBytes = int64_t{256} << 20;
// The budget that holds from now on; tests lower it.
VIDPACK_INTERNAL std::atomic<int64_t>& MostInputBytes();
// What all rooms hold now.
VIDPACK_INTERNAL int64_t InputBytes();

// What one buffer keeps of its room once its packet is done, so that small packets allocate
// nothing. This much of each room is not counted: the bounds on connections bound it, and small
// packets pass while big ones hold the budget.
inline constexpr size_t kKeptInputRoom = 8192;

// One buffer's share of the budget. One thread at a time.
class VIDPACK_INTERNAL TZVInputRoom {
 public:
  TZVInputRoom() = default;
  TZVInputRoom(const TZVInputRoom&) = delete;
  TZVInputRoom& operator=(const TZVInputRoom&) = delete;
  ~TZVInputRoom() { (void)Set(0); }

  // Takes or gives back the difference; false, and nothing taken, when the budget lacks it.
  [[nodiscard]] bool Set(int64_t bytes);
  int64_t Get() const { return FBytes; }

 private:
  int64_t FBytes = 0;
};

}  // namespace vidpack
