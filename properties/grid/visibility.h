// Conditional visibility: the "ShowIf" and "EnableIf" conditions of descriptor properties, and
// the pass that shows and hides properties in the host's grid after every change. The pass
// indexes the block's records and the context its titles once, so it grows linearly with the
// number of properties and references.
//
// A block handed in here is the host's edit data with the size the host gave it (HostBlock);
// nothing past that size is read.
#pragma once

#include "host/host_interface.h"
#include "properties/block/host_block.h"
#include "properties/block/stored_block.h"

#include <cstddef>
#include <cstdint>

namespace Kestrune::Properties {

class PropertyContext;

// The condition of property `jsonIndex` under `key` ("ShowIf" or "EnableIf") against the values
// stored in `block`: 1 when true or when the property has no condition under that key, 0 when
// false, -1 when it could not be evaluated (an error box has been shown).
int32_t EvaluateCondition(const PropertyContext& context, const HostBlock& block, size_t jsonIndex, const char* key);
// The same against the block `records` indexes (built once for many evaluations).
int32_t EvaluateCondition(const PropertyContext& context, const RecordIndex& records, size_t jsonIndex,
                          const char* key);

// Recomputes "ShowIf" of every property, inserting and removing grid entries through the host's
// requests, then asks the grid to refresh every property that has an "EnableIf". `changedIndex`
// (the property that changed, -1 when the grid was just filled) is not needed: the whole list is
// always recomputed. Does nothing when the block has no visibility flags yet.
void RefreshVisibility(const PropertyContext& context, Host::mV* mV, const HostBlock& block, int32_t changedIndex);

}  // namespace Kestrune::Properties
