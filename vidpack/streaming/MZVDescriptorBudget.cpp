/*
 * Limits how many descriptors connections may hold, in total and for each host. A share is taken
 * with Take before use and given back by its destructor, both under the one guarded record.
 */
#include <vidpack/platform/Guarded.h>
#include <vidpack/platform/Sockets.h>
#include <vidpack/streaming/internal/MZVDescriptorBudget.h>

#include <algorithm>
#include <unordered_map>

namespace vidpack {
namespace {

struct THeld {
  int64_t All = 0;
  std::unordered_map<uint32_t, int64_t> ByHost;
};

TGuarded<THeld>& Held() {
  static TGuarded<THeld> held;
  return held;
}

// Kept for the process's files, devices, threads' wake-ups and listeners.
int64_t Budget() {
  const int64_t limit = DescriptorLimit();
  // A limit of 1024 keeps back 128 and leaves 896, of which one host may hold 224; a limit of 256
  // keeps back 64 and leaves 192.
  return limit - std::max<int64_t>(64, limit / 8);
}

}  // namespace

int64_t ConnectionDescriptors() {
  return Held().With([](const THeld& held) { return held.All; });
}

TZVDescriptorShare TZVDescriptorShare::Take(uint32_t host, int count) {
  const int64_t budget = Budget();
  TZVDescriptorShare share;
  Held().With([&](THeld& held) {
    int64_t& byHost = held.ByHost[host];
    if (held.All + count <= budget && byHost + count <= budget / 4) {
      held.All += count;
      byHost += count;
      share.FHost = host;
      share.FCount = count;
    } else if (byHost == 0) {
      // Looking the host up has created its entry, so a refused host with no shares is removed
      // again and the map does not grow.
      held.ByHost.erase(host);
    }
  });
  return share;
}

TZVDescriptorShare::~TZVDescriptorShare() {
  if (FCount == 0) return;
  Held().With([&](THeld& held) {
    held.All -= FCount;
    if (const auto found = held.ByHost.find(FHost);
        found != held.ByHost.end() && (found->second -= FCount) <= 0) {
      held.ByHost.erase(found);
    }
  });
}

}  // namespace vidpack
