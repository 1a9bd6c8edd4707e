// Reading the descriptor's "PropertySets" at start-up: each set is checked against the
// "Properties" it names, and the accepted ones become the state's property-set descriptors.
#pragma once

#include "core/json_reader.h"
#include "core/property_data.h"

#include <vector>

namespace Kestrune::Properties {

// The accepted sets of `language`'s "PropertySets", in order; each rejected set was reported
// in one box ("Property set error" or "JSON property error"). A "PropertySets" value that is
// not an array holds no set.
std::vector<PropertySetDescriptor> ReadPropertySets(const Json::Value& language);

}  // namespace Kestrune::Properties
