/*
 * Handles a click on a property's button in the host grid. It finds the record for the JSON index
 * in the block and checks that the descriptor entry is an object of the record's type. It then
 * hands image-list records and edit-button records to their editors. Every other outcome answers
 * 0. `block` is passed by reference so an editor that hands the host a resized block leaves the
 * caller holding the new address.
 */
#include "properties/property_button.h"

#include "core/json_reader.h"
#include "platform/platform.h"
#include "properties/edit_data.h"
#include "properties/grid_ids.h"
#include "properties/image_list_editing.h"
#include "properties/property_set_editing.h"
#include "properties/property_types.h"
#include "properties/stored_block.h"
#include "services/messages.h"

#include <string>

namespace Kestrune::Properties {

uint32_t PressPropertyButton(Host::mV* mV, uint8_t*& block, size_t jsonIndex) {
  const Json::Value& properties = GridProperties();
  // A null block is given 0 bytes instead of having its size word read.
  const size_t available = block != nullptr ? ReadU32(block + Layout::kSizeWord) : 0;
  const StoredBlockView view(block, available);
  const RecordLookup lookup = Internal_DataAt(properties, view, jsonIndex, true, WalkForm::Editing);
  if (lookup.status != LookupStatus::Found) return 0;
  const RecordView& record = lookup.search.record;
  // Indexed by the JSON index stored in the record itself, not by `jsonIndex`.
  const Json::Value& entry = properties[static_cast<size_t>(record.jsonIndex)];
  if (entry.type() != Json::Type::Object) {
    const std::u16string name = Platform::Utf8ToUtf16(reinterpret_cast<const char*>(record.name), record.nameLength);
    // The box names the requested index and the record's own name, which is not NUL-terminated and
    // so is converted by length.
    ErrorBox(u"Property error", u"Property ID %u (%s) is not correctly formatted.", static_cast<unsigned>(jsonIndex),
             name.c_str());
    return 0;
  }
  // The record must be the kind of property the descriptor declares: a button click never
  // edits a record the descriptor gives another type.
  if (record.typeId != DescriptorTypeId(jsonIndex)) return 0;
  switch (record.typeId) {
    case TypeImageList:
      return EditImageListProperty(mV, block, jsonIndex, record, entry);
    case TypeEditButton:
      return PropertySetButton(mV, block, jsonIndex);
    default:
      return 0;
  }
}

}  // namespace Kestrune::Properties
