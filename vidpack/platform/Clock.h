// The one clock behind every time stamp and time-out. Tests can drive it; sleeps and waits always
// last real time.
#pragma once

#include <vidpack/platform/Export.h>

#include <cstdint>

namespace vidpack {

// As a time-out: no limit.
inline constexpr int64_t kInfinite = -1;

// Monotonic milliseconds since the machine started.
VIDPACK_EXPORT int64_t TickCount();

// Makes the clock jump forward.
VIDPACK_EXPORT void AdvanceClock(int64_t milliseconds);

// While one lives, only AdvanceClock moves the clock.
class VIDPACK_EXPORT TFrozenClock {
 public:
  TFrozenClock();
  ~TFrozenClock();
  TFrozenClock(const TFrozenClock&) = delete;
  TFrozenClock& operator=(const TFrozenClock&) = delete;
};

}  // namespace vidpack
