// Changing one stored property value from the grid: rewritten in place when its size stays,
// otherwise the block is rebuilt beside it and the host resizes the block (request 5).
#pragma once

#include "host/host_interface.h"
#include "properties/block/host_block.h"

#include <cstddef>
#include <cstdint>

namespace Kestrune::Properties {

class PropertyContext;

// Stores `size` bytes of `bytes` as the value of property `jsonIndex` of `block` (the host's
// edit data with the size the host gave it). List properties take a 32-bit item index: an item
// of "Items" is stored as "L" + its text; a property set's name list shows that entry instead.
// `block` follows the host's resize. False, after a box, when nothing was stored; the block is
// then exactly as it was (a set entry shown counts as stored).
bool ChangePropertyValue(const PropertyContext& context, Host::mV* mV, HostBlock& block, size_t jsonIndex,
                         const void* bytes, size_t size);

}  // namespace Kestrune::Properties
