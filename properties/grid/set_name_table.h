// The creation parameter of a property set's name list: the names of the set's entries, as the
// grid's combo box takes them.
//
// A block handed in here is the host's edit data with the size the host gave it (HostBlock);
// nothing past that size is read.
#pragma once

#include "properties/block/host_block.h"

#include <cstddef>
#include <cstdint>

namespace Kestrune::Properties {

class PropertyContext;

// For the name list of a set (property `jsonIndex`): a table of entryCount + 2 text pointers,
// null, the names (UTF-16, terminated), null, in one allocation that FreeSetNameTable frees.
// Null for every other property, and after a box when the entries' names cannot all be found.
void* BuildSetNameTable(const PropertyContext& context, const HostBlock& block, size_t jsonIndex);
void FreeSetNameTable(void* table);

}  // namespace Kestrune::Properties
