#include "properties/property_data.h"

#include "properties/property_list.h"
#include "properties/property_sets.h"
#include "properties/property_types.h"

namespace Kestrune::Properties {

void BuildPropertyData(FrameworkState& state, const Json::Value& language) {
  // The list consults the sets (a set's name list takes no "Items"), so they are read first.
  state.properties.sets = ReadPropertySets(language);
  BuildPropertyList(state.properties, language);
  const PropertyHashes hashes = ComputePropertyHashes(language["Properties"]);
  state.properties.propertyListHash = hashes.propertyListHash;
  state.properties.typeListHash = hashes.typeListHash;
}

}  // namespace Kestrune::Properties
