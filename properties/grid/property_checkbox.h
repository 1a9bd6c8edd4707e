// The checkbox bit of a property in a stored block: one bit per record position, so a property
// inside a property set has one bit per copy and the set's shown copy is the one read or set.
//
// A block handed in here is the host's edit data with the size the host gave it (HostBlock);
// nothing past that size is read.
#pragma once

#include "properties/block/host_block.h"

#include <cstddef>
#include <cstdint>

namespace Kestrune::Properties {

// The bit of property `jsonIndex`: version-1 blocks by position (= the index), version-2 blocks
// through the record the set-aware walk finds. False, after the message, for an index at or
// beyond propCount (an unreadable block counts none) or one no record carries.
bool ReadPropertyCheckbox(const HostBlock& block, size_t jsonIndex);

// Sets or clears the bit of property `jsonIndex` of a version-2 block. False, after a box, when
// the block is no readable version-2 block or no record carries the index; nothing is written.
bool WritePropertyCheckbox(const HostBlock& block, size_t jsonIndex, bool checked);

}  // namespace Kestrune::Properties
