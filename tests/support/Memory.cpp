/*
 * Finds the peak resident size in /proc/self/status, where VmHWM is in kB, hence the 1024.
 */
#include "tests/support/Memory.h"

#include <fstream>
#include <string>

namespace vidpack::test {

int64_t PeakResidentBytes() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("VmHWM:")) return std::stoll(line.substr(6)) * 1024;
  }
  return 0;
}

}  // namespace vidpack::test
