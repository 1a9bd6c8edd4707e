// Turning a stored value into the host's value object and a host value object into record bytes,
// for the grid's GetPropValue and SetPropValue.
//
// A block handed in here is the host's edit data with the size the host gave it (HostBlock);
// nothing past that size is read.
#pragma once

#include "host/prop_value.h"
#include "properties/block/host_block.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Kestrune::Properties {

class PropertyContext;

// The value of property `jsonIndex` as a new value object the host releases; null after a box
// when the header is not ready, the record is missing, damaged or of another type, or a list
// value names no item of "Items". Static properties other than "Text" and "Edit button" and
// checkboxes answer null without a box. The smart-property header is taken at offset 20.
Host::PropValue* GetProperty(const PropertyContext& context, const HostBlock& block, size_t jsonIndex);

// The record bytes of host value `value` handed to property `jsonIndex` (class codes of the
// extension's six classes and the host's "STRA", "DBLE" and "INT2"). False, after a box, when
// the value gives the property nothing to store.
bool RecordBytesOfHostValue(const PropertyContext& context, const Host::PropValue* value, size_t jsonIndex,
                            std::vector<uint8_t>& bytes);

}  // namespace Kestrune::Properties
