// What the test process holds, from /proc.
#pragma once

#include <cstdint>

namespace vidpack::test {

// The most memory that the process has held so far.
int64_t PeakResidentBytes();

}  // namespace vidpack::test
