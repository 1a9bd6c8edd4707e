// The visibility flags of one object's block: one byte per descriptor property, 1 while the
// property is in the host's grid. They live in memory only. The block's 32-bit visibility slot
// holds a small key into a framework-side table rather than an address, so the slot means the
// same on 32- and 64-bit builds; a stored or copied key never reaches another object's flags.
#pragma once

#include "properties/block/host_block.h"

#include <cstddef>
#include <cstdint>

namespace Kestrune::Properties {

// The flags of `block` (a version-2 block, read within the host's size), or null when its slot
// holds no live key. With `create`, a block without flags gets a fresh array of
// `propertyCount` bytes (one per descriptor property), every flag 1, and its slot the new key.
// Null also when the block is not a readable version-2 block.
uint8_t* VisibilityFlags(const HostBlock& block, bool create, size_t propertyCount);
// Number of flags in the array VisibilityFlags answers for `block` (0 when none).
size_t VisibilityFlagCount(const HostBlock& block);
// Frees the flags of `block`, if any, and sets its slot to 0.
void ReleaseVisibilityFlags(const HostBlock& block);

}  // namespace Kestrune::Properties
