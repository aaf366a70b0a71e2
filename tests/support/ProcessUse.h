// What this process holds, read from /proc: the figures that a hostile peer must not drive up.
#pragma once

#include <cstdint>

namespace vidpack::test {

// Resident bytes, after the allocator has given back what it only keeps for reuse. Under a
// sanitizer, which keeps what is freed for a while, the bytes allocated and not yet freed.
int64_t ResidentBytes();
// The most that the process has ever held resident, or since the last reset.
int64_t PeakResidentBytes();
void ResetPeakResidentBytes();
int ThreadCount();
int DescriptorCount();

}  // namespace vidpack::test
