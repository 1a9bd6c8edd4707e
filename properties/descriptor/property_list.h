// The host-facing property list: every "Properties" entry of the descriptor checked, faults
// reported in boxes, and the accepted entries turned into the grid's PropertyEntry records.
#pragma once

#include "core/json_reader.h"
#include "core/property_data.h"
#include "host/host_numbers.h"
#include "properties/descriptor/property_types.h"

#include <cstdint>
#include <string>

namespace Kestrune::Properties {

class PropertyContext;

// options bits of a PropertyEntry.
enum PropertyOption : uint32_t {
  OptionCheckbox = 0x1,
  OptionBold = 0x2,
  OptionCreateParam = 0x4,
  OptionRemovable = 0x8,
  OptionRenameable = 0x10,
  OptionMoveable = 0x20,
  OptionList = 0x40,
  OptionSingleSelect = 0x80,
  OptionPassword = 0x10000,
  OptionLowerCase = 0x20000,
  OptionUpperCase = 0x40000,
};

// typeCode of a custom entry's placeholder: 1000 + the reserved type id "Custom", so that the
// code modulo 1000 never names a type the framework stores or edits.
constexpr uint32_t kCustomPlaceholderTypeCode = Host::kPropertyTypeCodeBase + TypeCustom;

// Fills data.list (ended by an all-zero entry), its owned texts and parameters, from the
// context's "Properties" (with its type facts and titles), consulting data.sets (read before)
// for set name lists. Titles longer than a record can store are reported once here; the records
// keep their first bytes. The boxes quote the context's language name.
void BuildPropertyList(PropertyData& data, const PropertyContext& context);

}  // namespace Kestrune::Properties
