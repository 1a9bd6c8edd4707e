#include "properties/property_data.h"

#include "properties/property_types.h"

namespace Kestrune::Properties {

void BuildPropertyData(FrameworkState& state, const Json::Value& language) {
  PropertyHashes hashes = ComputePropertyHashes(language["Properties"]);
  state.properties.propertyListHash = hashes.propertyListHash;
  state.properties.typeListHash = hashes.typeListHash;
}

}  // namespace Kestrune::Properties
