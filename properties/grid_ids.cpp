/*
 * Maps a host grid id to a descriptor JSON index and reads the type and title of that descriptor
 * entry. GridProperties answers the none value when no state or language block exists, so
 * GridJsonIndex sees a non-array and refuses. DescriptorTypeId and DescriptorTitle index
 * "Properties" with no range check of their own, so they take an index GridJsonIndex answered.
 */
#include "properties/grid_ids.h"

#include "core/framework_state.h"
#include "core/json_reader.h"
#include "platform/platform.h"
#include "properties/property_list.h"
#include "properties/property_types.h"

namespace Kestrune::Properties {

const Json::Value& GridProperties() {
  if (SDK == nullptr || SDK->language == nullptr) return Json::NoneValue();
  return (*SDK->language)["Properties"];
}

std::optional<size_t> GridJsonIndex(uint32_t id) {
  if (id < kFirstPropertyId || SDK == nullptr) return std::nullopt;
  const Json::Value& properties = GridProperties();
  if (properties.type() != Json::Type::Array) return std::nullopt;
  // Example: id kFirstPropertyId + 3 gives JSON index 3; the check against kFirstPropertyId above
  // keeps this unsigned subtraction from wrapping.
  const size_t jsonIndex = id - kFirstPropertyId;
  if (jsonIndex >= properties.length()) return std::nullopt;
  // A left-out entry has no place in the grid: nothing the grid sends can be meant for it.
  if (SDK->properties.EntryOf(jsonIndex) == nullptr) return std::nullopt;
  return jsonIndex;
}

int DescriptorTypeId(size_t jsonIndex) {
  return FindPropertyTypeId(TypeTextOf(GridProperties()[jsonIndex]));
}

std::u16string DescriptorTitle(size_t jsonIndex) {
  const Json::Value& title = GridProperties()[jsonIndex]["Title"];
  if (title.type() != Json::Type::String) return std::u16string();
  return Platform::Utf8ToUtf16(title.asString(), title.stringLength());
}

}  // namespace Kestrune::Properties
