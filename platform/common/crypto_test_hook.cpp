// The test hook that makes the system's cryptography look missing, shared by both implementations.
#include "platform/crypto.h"
#include "platform/platform_internal.h"

#include <atomic>

namespace Kestrune::Platform {

namespace {
std::atomic<bool> cryptoUnavailable{false};
}  // namespace

void MakeCryptoUnavailableForTesting(bool unavailable) {
  cryptoUnavailable = unavailable;
}

bool detail::CryptoMadeUnavailable() {
  return cryptoUnavailable;
}

}  // namespace Kestrune::Platform
