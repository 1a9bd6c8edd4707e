// The object's icon, built once at start-up from resource 101 (or a sibling PNG) through the
// host's image routines, with a box for every step that fails; start-up goes on either way.
#pragma once

#include "core/framework_state.h"

namespace Kestrune {

// Builds the icon into `state` when `mV` offers an image filter manager and the host's surface
// routines are available; otherwise leaves it null.
void BuildIcon(FrameworkState& state, Host::mV* mV);

}  // namespace Kestrune
