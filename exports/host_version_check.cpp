// The cached host version test. Every export of the editor runs on the host's main thread; the
// kept answer is atomic anyway so that a stray call from another thread reads a whole value.
#include "exports/host_version_check.h"

#include "host/host_numbers.h"

#include <atomic>

namespace Kestrune::Host {
namespace {

enum CachedAnswer : int { NotAsked = 0, Passed = 1, Failed = 2 };
std::atomic<int> cachedAnswer{NotAsked};

}  // namespace

bool HostVersionWordSupported(uint32_t versionWord) {
  return BuildOfWord(versionWord) >= kMinimumHostBuild && VersionOfWord(versionWord) >= kMinimumHostVersion;
}

bool HostVersionSupported(mV* host) {
  if (!host) return false;
  const int known = cachedAnswer.load(std::memory_order_acquire);
  if (known != NotAsked) return known == Passed;
  const bool passes = host->versionQuery && HostVersionWordSupported(host->versionQuery(host));
  int expected = NotAsked;
  // Should two callers race, the first stored answer wins and both report it.
  if (!cachedAnswer.compare_exchange_strong(expected, passes ? Passed : Failed, std::memory_order_acq_rel))
    return expected == Passed;
  return passes;
}

void ResetHostVersionTestForTesting() {
  cachedAnswer.store(NotAsked, std::memory_order_release);
}

}  // namespace Kestrune::Host
