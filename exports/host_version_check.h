// The host version test of the edit-time exports: whether the host that loaded the library is
// recent enough to be asked about menus, info records and texts and to create objects. The
// host is asked once; its first answer is kept for the life of the process.
//
// Relies on: the version query of `mV` (bits 16-31 the version, bits 0-11 the build).
#pragma once

#include "host/host_interface.h"

#include <cstdint>

namespace Kestrune::Host {

// The oldest host the edit-time exports serve: build 254 of version 2.0.
constexpr uint32_t kMinimumHostBuild = 254;
constexpr uint32_t kMinimumHostVersion = 0x0200;

// True when the version word has a build (bits 0-11) of at least 254 and a version (bits
// 16-31) of at least 0x0200; the edition bits 12-15 do not count.
bool HostVersionWordSupported(uint32_t versionWord);

// True when `host` offers the version query and its word passes HostVersionWordSupported.
// The first answer is kept for the life of the process; a null `host` answers false without
// being remembered (there is no host to ask).
bool HostVersionSupported(mV* host);

// Test hook: forgets the kept answer so that the next call asks the host again.
void ResetHostVersionTestForTesting();

}  // namespace Kestrune::Host
