// A click on a property's button in the grid: an "Image List" opens the host's image editor, an
// "Edit button" is a property set's add or delete button.
#pragma once

#include "host/host_interface.h"
#include "properties/block/host_block.h"

#include <cstddef>
#include <cstdint>

namespace Kestrune::Properties {

class PropertyContext;

// Handles the click on property `jsonIndex` of `block` (the host's edit data with the size the
// host gave it), which may move and resize `block`. Answers the image editor's answer, the set button's
// answer, or 0 for any other property, a property whose record is missing or of another type
// than the descriptor's, and (after a box) a descriptor entry that is not an object.
uint32_t PressPropertyButton(const PropertyContext& context, Host::mV* mV, HostBlock& block, size_t jsonIndex);

}  // namespace Kestrune::Properties
