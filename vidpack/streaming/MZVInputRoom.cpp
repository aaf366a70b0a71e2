/*
 * Counts the input buffers of all holders against one process-wide bound, leaving out the first
 * kFreeRoom bytes of each.
 */
#include <vidpack/streaming/internal/MZVInputRoom.h>

#include <algorithm>

namespace vidpack {
namespace {

std::atomic<int64_t> Held = 0;

constexpr int64_t kFreeRoom = kKeptInputRoom;

int64_t Counted(int64_t room) { return std::max<int64_t>(room - kFreeRoom, 0); }

}  // namespace

std::atomic<int64_t>& MostInputBytes() {
  static std::atomic<int64_t> most = kMostInputBytes;
  return most;
}

int64_t InputBytes() { return Held; }

bool TZVInputRoom::Set(int64_t bytes) {
  const int64_t change = Counted(bytes) - Counted(FBytes);
  if (change > 0) {
    int64_t held = Held;
    do {
      // A failed exchange reloads the total, so the bound is checked afresh each time. A refusal
      // leaves FBytes as it was.
      if (held + change > MostInputBytes()) return false;
    } while (!Held.compare_exchange_weak(held, held + change));
  } else {
    Held += change;
  }
  FBytes = bytes;
  return true;
}

}  // namespace vidpack
