// The property data of the framework state: the property sets, the host grid's property list
// and the hashes that identify the property layout the stored blocks are built for.
#pragma once

#include "core/framework_state.h"

namespace Kestrune::Properties {

// Fills `state.properties` from the language block's "Properties".
void BuildPropertyData(FrameworkState& state, const Json::Value& language);

}  // namespace Kestrune::Properties
