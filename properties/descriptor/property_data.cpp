#include "properties/descriptor/property_data.h"

#include "properties/descriptor/property_context.h"
#include "properties/descriptor/property_list.h"
#include "properties/descriptor/property_sets.h"
#include "properties/descriptor/property_types.h"

#include <memory>

namespace Kestrune::Properties {

std::shared_ptr<const PropertyContext> BuildPropertyData(PropertyData& data, const Json::Value& language,
                                                         const std::u16string& languageName) {
  // The context classifies the types and indexes the titles once for the list and every later
  // request; it reads `data` only when asked, so it can be made before `data` is filled.
  auto context = std::make_shared<const PropertyContext>(language["Properties"], &data, languageName);
  // The list consults the sets (a set's name list takes no "Items"), so they are read first.
  data.sets = ReadPropertySets(language);
  BuildPropertyList(data, *context);
  const PropertyHashes hashes = context->ComputeHashes();
  data.propertyListHash = hashes.propertyListHash;
  data.typeListHash = hashes.typeListHash;
  return context;
}

}  // namespace Kestrune::Properties
