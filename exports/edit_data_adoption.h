// What LoadObject and CreateObject both do first with a stored object's edit data.
#pragma once

#include "exports/exports.h"

namespace Kestrune::Host {

// Remembers the host descriptor in the framework state and its window as the owner of message
// boxes; in the editor, sends the host request 18 about `edPtr` (its answer is not used).
void AdoptHostForEditData(mV* host, EDITDATA* edPtr);

}  // namespace Kestrune::Host
