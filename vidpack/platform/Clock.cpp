#include <vidpack/platform/Clock.h>

#include <atomic>
#include <chrono>

namespace vidpack {
namespace {

constexpr int64_t kRunning = -1;

std::atomic<int64_t> gFrozenAt = kRunning;
std::atomic<int64_t> gOffset = 0;

int64_t SystemTicks() {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
}

}  // namespace

int64_t TickCount() {
  const int64_t frozenAt = gFrozenAt;
  return (frozenAt == kRunning ? SystemTicks() : frozenAt) + gOffset;
}

void AdvanceClock(int64_t milliseconds) { gOffset += milliseconds; }

TFrozenClock::TFrozenClock() { gFrozenAt = SystemTicks(); }

TFrozenClock::~TFrozenClock() { gFrozenAt = kRunning; }

}  // namespace vidpack
