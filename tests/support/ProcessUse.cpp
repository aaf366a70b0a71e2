/*
 * Reads this process's memory, thread and descriptor figures from /proc, or the live heap size
 * from the sanitizer's runtime when there is one.
 */
#include "tests/support/ProcessUse.h"

#include <malloc.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VIDPACK_SANITIZED_HEAP
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

#include <filesystem>
#include <fstream>
#include <string>

namespace vidpack::test {
namespace {

int64_t StatusField(const std::string& name) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    // The colon keeps a name from matching a longer one. stoll skips the blanks and stops at the
    // unit: "VmHWM:  5120 kB" gives 5120.
    if (line.starts_with(name + ":")) return std::stoll(line.substr(name.size() + 1));
  }
  return 0;
}

}  // namespace

int64_t ResidentBytes() {
#ifdef VIDPACK_SANITIZED_HEAP
  return static_cast<int64_t>(__sanitizer_get_current_allocated_bytes());
#else
  malloc_trim(0);
  std::ifstream statm("/proc/self/statm");
  int64_t size = 0;
  int64_t resident = 0;
  // Both figures count pages; only the second, the resident ones, is used.
  statm >> size >> resident;
  return resident * sysconf(_SC_PAGESIZE);
#endif
}

int64_t PeakResidentBytes() { return StatusField("VmHWM") * 1024; }

void ResetPeakResidentBytes() { std::ofstream("/proc/self/clear_refs") << "5"; }

int ThreadCount() { return static_cast<int>(StatusField("Threads")); }

int DescriptorCount() {
  // The iterator's own descriptor is counted too, so compare two counts rather than rely on one.
  const std::filesystem::directory_iterator entries("/proc/self/fd");
  return static_cast<int>(std::distance(begin(entries), end(entries)));
}

}  // namespace vidpack::test
