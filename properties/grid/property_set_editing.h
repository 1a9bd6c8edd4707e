// Editing property sets in the host's grid: the add and delete buttons, which rewrite and resize
// the block, and showing another entry of a set.
//
// A block handed in here is the host's edit data with the size the host gave it (HostBlock);
// nothing past that size is read. Functions that may resize take the block by reference and
// update its address and size.
#pragma once

#include "host/host_interface.h"
#include "properties/block/host_block.h"

#include <cstddef>
#include <cstdint>

namespace Kestrune::Properties {

class PropertyContext;

// The "Edit button" at `jsonIndex` pressed: adds an entry to the set whose add button it is, or
// deletes the shown entry of the set whose delete button it is. 1 when the block changed, else 0.
uint32_t PropertySetButton(const PropertyContext& descriptor, Host::mV* mV, HostBlock& block, size_t jsonIndex);

// Shows entry `entry` of the set whose name-list record starts at byte `nameListOffset` of
// `block`: the set's run leaves the grid and is inserted again with that entry's values.
void SelectSetEntry(const PropertyContext& descriptor, Host::mV* mV, HostBlock& block, size_t nameListOffset,
                    uint16_t entry);

}  // namespace Kestrune::Properties
