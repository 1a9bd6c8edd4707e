// The property data of the framework state: the property sets, the host grid's property list
// and the hashes that identify the property layout the stored blocks are built for, and the
// property context the entry points pass down.
#pragma once

#include "core/json_reader.h"
#include "core/property_data.h"

#include <memory>
#include <string>

namespace Kestrune::Properties {

class PropertyContext;

// Fills `data` from `language`'s "Properties" and "PropertySets" (faults shown in boxes that
// quote `languageName`) and answers the context over them, which refers to `data` and `language`
// and so lives no longer than they do.
std::shared_ptr<const PropertyContext> BuildPropertyData(PropertyData& data, const Json::Value& language,
                                                         const std::u16string& languageName);

}  // namespace Kestrune::Properties
