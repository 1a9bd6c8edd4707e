// The property data of the framework state: the hashes that identify the property layout the
// stored blocks are built for.
#include "core/ace_tables.h"
#include "properties/property_types.h"

namespace Kestrune {

void BuildPropertyData(FrameworkState& state, const Json::Value& language) {
  Properties::PropertyHashes hashes = Properties::ComputePropertyHashes(language["Properties"]);
  state.properties.propertyListHash = hashes.propertyListHash;
  state.properties.typeListHash = hashes.typeListHash;
}

}  // namespace Kestrune
