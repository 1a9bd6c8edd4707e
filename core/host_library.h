// Finding the host's run-time library routines: those the host descriptor carries, or on
// Windows the exports of mmfs2.dll by ordinal.
#pragma once

#include "host/host_interface.h"

namespace Kestrune {

// The routines for this host; null when neither the descriptor nor the system offers them.
const Host::HostLibrary* ResolveHostLibrary(const Host::mV* mV);

}  // namespace Kestrune
