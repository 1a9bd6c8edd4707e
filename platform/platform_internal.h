// Shared between the platform implementations: the installed sink and the test overrides.
#pragma once

#include "platform/platform.h"

namespace Kestrune::Platform::detail {

// The installed sink, or null. Installed before the host's first call and read afterwards.
const Sink* InstalledSink();
// The replacement texts set by the Override* hooks; empty when none.
const std::u16string& LibraryPathOverride();
const std::u16string& HostProgramPathOverride();
const std::u16string& CommandLineOverride();
// Opens a web address through the system (no hook set).
void OpenAddressWithSystem(const std::u16string& address);
// True when `host` cannot be a host name (null, empty, or holding a space, a control character
// or DEL): ResolveIPv4 refuses it without asking the resolver.
bool IsImpossibleHostName(const char* host);
// True while MakeCryptoUnavailableForTesting(true) is in force: every cryptographic call then
// answers Unavailable.
bool CryptoMadeUnavailable();

}  // namespace Kestrune::Platform::detail
