// Tests wait for a condition, never for a length of time.
#pragma once

#include <functional>

namespace vidpack::test {

// Generous, because it only matters when a test is about to fail.
inline constexpr int kPatienceMs = 20000;

// Runs the Qt loop, as a host does, until `condition` holds. False after the time limit.
[[nodiscard]] bool PumpUntil(const std::function<bool()>& condition, int limitMs = kPatienceMs);

// Runs the Qt loop until what was posted to it before the call has been handled.
[[nodiscard]] bool PumpPosted();

// Runs the Qt loop for a while; only for showing that something does not happen.
void PumpFor(int milliseconds);

}  // namespace vidpack::test
